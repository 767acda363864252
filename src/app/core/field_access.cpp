/*
 * Looks up a component's fields by name: the component declares its fields to a visitor, which
 * keeps the first match and the list of names. The other functions build on that pass to read a
 * value as a number, list the names, or follow a dotted path from one component to the next.
 */
#include "app/core/field_access.h"

namespace cb {

namespace {

// Reads one declared field of a component by name, and the names on the way.
class FieldFinder final : public FieldVisitor {
  public:
    explicit FieldFinder(std::string_view name) : name_(name) {}
    void visit(std::string_view name, FieldRef ref) override {
        names.emplace_back(name);
        if (name == name_ && !found) found = std::move(ref);
    }
    std::optional<FieldRef> found;
    std::vector<std::string> names;

  private:
    std::string_view name_;
};

}  // namespace

std::optional<FieldRef> find_field(Component& c, std::string_view name) {
    FieldFinder f(name);
    c.fields(f);
    return std::move(f.found);
}

std::optional<double> field_number(const FieldRef& ref) {
    if (auto* i = std::get_if<int*>(&ref)) return **i;
    if (auto* f = std::get_if<float*>(&ref)) return **f;
    if (auto* d = std::get_if<double*>(&ref)) return **d;
    if (auto* b = std::get_if<bool*>(&ref)) return **b ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<double> field_number(Component& c, std::string_view name) {
    auto f = find_field(c, name);
    return f ? field_number(*f) : std::nullopt;
}

std::vector<std::string> field_names(Component& c) {
    FieldFinder f("");
    c.fields(f);
    return std::move(f.names);
}

// For "stp.waiting" the first pass looks up "stp" (start 0, end 3) and steps into the component it
// refers to; the second looks up "waiting" (start 4, end 11) and returns it, since end is then the
// length of the path. `error` is written only on failure.
std::optional<FieldRef> find_field_path(Component& c, std::string_view dotted, std::string& error) {
    Component* at = &c;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = dotted.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? dotted.size() : dot;
        std::optional<FieldRef> f = find_field(*at, dotted.substr(start, end - start));
        if (!f) {
            error = "has no field " + std::string(dotted.substr(0, end));
            return std::nullopt;
        }
        if (end == dotted.size()) return f;
        auto* ref = std::get_if<ComponentRef>(&*f);
        // The last part may be any kind of field, but each part before it has to be a component
        // reference that is set.
        if (!ref || !ref->get()) {
            error = std::string(dotted.substr(0, end)) + " is not a component";
            return std::nullopt;
        }
        at = ref->get();
        start = end + 1;
    }
}

}  // namespace cb
