// How scripts, tools and tests reach a component's declared fields by name: the one reader,
// through the component's own field declaration, so a test sees what a script's `expect`
// sees.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fields.h"
#include "platform/object.h"

namespace cb {

// One declared field of a component, by name.
std::optional<FieldRef> find_field(Component& c, std::string_view name);

// The value of a number or flag field (true 1, false 0); nullopt for any other kind.
std::optional<double> field_number(const FieldRef& ref);
std::optional<double> field_number(Component& c, std::string_view name);

// The names the component declares, in declaration order.
std::vector<std::string> field_names(Component& c);

// A field reached through component references: "stp.waiting" is the field `waiting` of the
// component that the field `stp` names (a follower), "m.visible" a minimap marker's flag.
// `error` says where the way breaks off.
std::optional<FieldRef> find_field_path(Component& c, std::string_view dotted, std::string& error);

}  // namespace cb
