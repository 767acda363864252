// Reads a behaviour's field by name through its field declaration, the way scenario scripts
// and tools do, so a test sees exactly what `expect AdsManager.<field>` would see.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/fields.h"
#include "platform/object.h"

namespace cb::test {

class FieldReader final : public FieldVisitor {
  public:
    explicit FieldReader(std::string_view wanted) : wanted_(wanted) {}
    void visit(std::string_view name, FieldRef ref) override {
        names.emplace_back(name);
        if (name != wanted_) return;
        if (auto* b = std::get_if<bool*>(&ref)) value = **b ? 1.0 : 0.0;
        if (auto* i = std::get_if<int*>(&ref)) value = **i;
        if (auto* f = std::get_if<float*>(&ref)) value = **f;
    }
    std::optional<double> value;
    std::vector<std::string> names;

  private:
    std::string_view wanted_;
};

// The numeric value of a flag or number field; nullopt when there is no such field.
inline std::optional<double> read_field(Component& c, std::string_view name) {
    FieldReader r(name);
    c.fields(r);
    return r.value;
}

inline std::vector<std::string> field_names(Component& c) {
    FieldReader r("");
    c.fields(r);
    return r.names;
}

}  // namespace cb::test
