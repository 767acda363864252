// Reads a behaviour's field by name with the reader scenario scripts use, so a test sees
// exactly what `expect AdsManager.<field>` would see.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/core/field_access.h"

namespace cb::test {

// The numeric value of a flag or number field; nullopt when there is no such field.
inline std::optional<double> read_field(Component& c, std::string_view name) {
    return field_number(c, name);
}

}  // namespace cb::test
