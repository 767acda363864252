#include "app/core/field_access.h"

namespace cb {

namespace {

// Reads one declared field of a component by name.
class FieldFinder final : public FieldVisitor {
  public:
    explicit FieldFinder(std::string_view name) : name_(name) {}
    void visit(std::string_view name, FieldRef ref) override {
        if (name == name_ && !found) found = std::move(ref);
    }
    std::optional<FieldRef> found;

  private:
    std::string_view name_;
};

}  // namespace

std::optional<FieldRef> find_field(Component& c, std::string_view name) {
    FieldFinder f(name);
    c.fields(f);
    return std::move(f.found);
}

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
        if (!ref || !ref->get()) {
            error = std::string(dotted.substr(0, end)) + " is not a component";
            return std::nullopt;
        }
        at = ref->get();
        start = end + 1;
    }
}

}  // namespace cb
