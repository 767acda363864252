// How scripts and tools reach a behaviour's declared fields by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/fields.h"
#include "platform/object.h"

namespace cb {

// One declared field of a component, by name.
std::optional<FieldRef> find_field(Component& c, std::string_view name);

// A field reached through component references: "stp.waiting" is the field `waiting` of the
// component that the field `stp` names (a follower), "m.visible" a minimap marker's flag.
// `error` says where the way breaks off.
std::optional<FieldRef> find_field_path(Component& c, std::string_view dotted, std::string& error);

}  // namespace cb
