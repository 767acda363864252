/*
 * Turns scene JSON into an unwoken Scene and keeps parsed documents for reuse. load() takes a
 * document from the cache, waits for a worker's result or reads the file itself, and then build()
 * runs a SceneBuilder over it. The builder's create() makes the object tree and queues each
 * component with its JSON; bind() then walks that queue, filling fields and button handlers, so
 * create() must finish first. Both passes gather mistakes in one Problems list, which build()
 * raises as a single error. Workers share just the stop flag and promises with the loader, while
 * the two maps belong to the thread that calls preload() and load().
 */
#include "engine/scene_loader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "engine/json_fields.h"
#include "platform/behaviour.h"
#include "platform/light.h"
#include "platform/mesh.h"
#include "platform/ui.h"

namespace cb {

using content::Json;
using content::Problems;
using content::quote;

namespace {

// Deeper than any hand-made or generated scene; guards the recursion against hostile files.
constexpr int kMaxDepth = 100;

// Feeds the "did you mean" hint for a mistyped key. Which keys are accepted is decided by the
// chain of comparisons in create_object(), so a new key has to be added in both places.
constexpr std::array<std::string_view, 8> kObjectKeys = {
    "name", "tag", "active", "position", "rotation", "scale", "components", "children"};
// The accepted values of MeshRenderer::shape. "model" is the one that also needs the model field
// set; see check().
constexpr std::array<std::string_view, 5> kMeshShapes = {"box", "plane", "cylinder", "sphere",
                                                         "model"};
constexpr std::array<std::string_view, 3> kAlignments = {"left", "center", "right"};
constexpr std::array<std::string_view, 2> kLightKinds = {"point", "spot"};

// The match is exact and case-sensitive: "Box" is not "box".
template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// Joins the names for a message: kAlignments gives "left, center, right".
template <std::size_t N>
std::string listed(const std::array<std::string_view, N>& list) {
    std::string out;
    for (auto s : list) {
        if (!out.empty()) out += ", ";
        out += s;
    }
    return out;
}

// Copies the views into strings, the form in which closest() is handed its candidates.
template <std::size_t N>
std::vector<std::string> names_of(const std::array<std::string_view, N>& list) {
    return {list.begin(), list.end()};
}

// Scene names come from game code and scripts; they never become anything but a file name.
bool valid_scene_name(std::string_view name) {
    // The length must be 1 to 100 characters.
    if (name.empty() || name.size() > 100) return false;
    // With neither '/' nor '.' allowed, a name cannot climb out of the scenes folder or bring its
    // own extension. The plain ASCII ranges also keep the answer independent of the locale.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// Why an object name cannot be used, or empty when it can.
std::string bad_name(const std::string& name) {
    // An empty name would make a path such as "Canvas/", and at the root an empty path, which
    // create_list() takes to mean the top level.
    if (name.empty()) return "empty name";
    if (name.find('/') != std::string::npos)
        return "name " + quote(name) + " contains '/', which separates the parts of a path";
    // The cast matters where char is signed: the bytes of a UTF-8 letter are 0x80 and above, would
    // compare as negative, and would be refused as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "name " + quote(name) + " contains a control character";
    return {};
}

// Finds a handler of a behaviour by name, and collects the names for the message when not.
class HandlerFinder final : public HandlerVisitor {
  public:
    // The wanted name is held as a view, so the string behind it must outlive the finder.
    HandlerFinder(Behaviour& owner, std::string_view wanted)
        : HandlerVisitor(&owner), wanted_(wanted) {}
    // The behaviour calls this for each handler it declares. The first match is kept if a name
    // comes twice, and every name is recorded, match or not, for the error message.
    void handler(std::string_view name, std::function<void()> call) override {
        names.emplace_back(name);
        if (!found && name == wanted_) found = std::move(call);
    }
    std::function<void()> found;
    std::vector<std::string> names;

  private:
    std::string_view wanted_;
};

// Builds one scene from one document. It keeps pointers into the JSON and into its own path table,
// so the document must stay alive and unchanged until bind() is done.
class SceneBuilder {
  public:
    SceneBuilder(const Registry& registry, const AssetLibrary& assets, Scene& scene,
                 Problems& problems)
        : registry_(registry), scene_(scene), problems_(problems) {
        // The resolver's callback captures this builder, so a copied or moved builder would still
        // look up paths in the old one.
        resolver_.object = [this](const std::string& path) { return object_at(path); };
        resolver_.asset = [&assets](const std::string& name) { return assets.find(name); };
    }

    // First pass: every object and component, so that the second may refer to any of them.
    void create(const Json& doc) {
        if (!doc.is_object()) {
            skip("", "the top level must be an object {\"objects\": [...]}, found " +
                         content::describe(doc));
            return;
        }
        const Json* objects = nullptr;
        // Unknown keys are reported without marking anything as skipped, so the objects are still
        // created and bound and their mistakes appear in the same report.
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (it.key() == "objects")
                objects = &it.value();
            else if (it.key() == "include")
                problems_.add("", "\"include\" is only read from scene files");
            else
                problems_.add("", "unknown key " + quote(it.key()) + " at the top level");
        }
        if (!objects) {
            skip("", "no \"objects\" list at the top level");
            return;
        }
        if (!objects->is_array()) {
            skip("objects", content::wrong_type("a list of objects", *objects));
            return;
        }
        static const std::string kRoot;
        create_list(*objects, nullptr, kRoot, 0);
    }

    // Whether the first pass left an object or component out: references into the gap would
    // only bury its errors under follow-on ones.
    bool skipped() const { return skipped_; }

    // Second pass: fields, button handlers.
    void bind() {
        // The queue is in creation order: an object's components come before those of its
        // children. By now every path is in by_path_, so a field may point forward or backward in
        // the file.
        for (const Pending& p : pending_) {
            Component& c = *p.component;
            // Passed to the binder so that it can demand the references of behaviours while
            // letting the engine's own components leave theirs out.
            const bool required = dynamic_cast<Behaviour*>(&c) != nullptr;
            const std::string prefix = c.type_name() + ".";
            content::FieldBinder binder(*p.values, resolver_, problems_, *p.path, prefix, required);
            c.fields(binder);
            if (auto* button = dynamic_cast<Button*>(&c)) {
                if (auto it = p.values->find("on_click"); it != p.values->end())
                    bind_on_click(*button, *it, binder);
                // "type" and "enabled" were read in the first pass and are not fields, so they are
                // named here to keep them from being reported as unknown. A Button also has
                // "on_click", handled just above.
                binder.check_unknown({"type", "enabled", "on_click"});
            } else {
                binder.check_unknown({"type", "enabled"});
            }
            // Must follow fields(), because it judges the values that were just bound rather than
            // the JSON.
            check(c, binder);
        }
    }

  private:
    struct Pending {
        Component* component;
        const Json* values;
        const std::string* path;  // the key in by_path_, stable
    };

    // For mistakes that leave an object or component out. The message and the flag go together:
    // build() relies on a set flag meaning there is a problem to raise.
    void skip(std::string_view where, std::string_view what) {
        problems_.add(where, what);
        skipped_ = true;
    }

    // Returns nullptr for an unknown path. The match is on the full path from the root, so "panel"
    // does not find "Canvas/panel".
    GameObject* object_at(const std::string& path) const {
        auto it = by_path_.find(path);
        return it == by_path_.end() ? nullptr : it->second;
    }

    // Creates the objects of one list, each with its whole subtree before the next sibling. An
    // empty parent_path means the top level, and depth is 0 for the roots. A bad entry is left out
    // together with its subtree, and the loop goes on with its siblings.
    void create_list(const Json& list, GameObject* parent, const std::string& parent_path,
                     int depth) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& o = list[i];
            // Made only for a message: most objects never need it.
            auto where = [&] {
                return parent_path.empty() ? "objects[" + std::to_string(i) + "]"
                                           : parent_path + ": children[" + std::to_string(i) + "]";
            };
            if (!o.is_object()) {
                skip(where(), content::wrong_type("an object", o));
                continue;
            }
            auto name_it = o.find("name");
            if (name_it == o.end()) {
                skip(where(), "object has no \"name\"");
                continue;
            }
            if (!name_it->is_string()) {
                skip(where(), "name: " + content::wrong_type("a string", *name_it));
                continue;
            }
            const auto& name = name_it->get_ref<const std::string&>();
            if (auto why = bad_name(name); !why.empty()) {
                skip(where(), why);
                continue;
            }
            // A root's path is its bare name; a child "panel" of "Canvas" gets "Canvas/panel".
            std::string path;
            path.reserve(parent_path.size() + 1 + name.size());
            if (!parent_path.empty()) (path += parent_path) += '/';
            path += name;
            // Claims the path before the object exists, so a duplicate is noticed without creating
            // anything. The first object of that name keeps the path.
            auto [slot, fresh] = by_path_.try_emplace(std::move(path), nullptr);
            if (!fresh) {
                // A path must name one object, or references to it would be ambiguous.
                skip(parent_path.empty() ? std::string_view("objects") : parent_path,
                     "duplicate name " + quote(name) +
                         (parent_path.empty() ? " at the top level" : " among the children"));
                continue;
            }
            // Roots are at depth 0, so levels 0 to 99 are created and a list at depth 100 is
            // refused. It returns rather than continues because the rest of the list is just as
            // deep, and one message is enough.
            if (depth >= kMaxDepth) {
                skip(slot->first, "objects nested deeper than " + std::to_string(kMaxDepth));
                return;
            }
            GameObject& obj = scene_.create_object(name, parent);
            slot->second = &obj;
            // Creating children adds to by_path_ and may rehash it, which invalidates the iterator
            // slot but not references to its key. The key may therefore be passed down, but slot
            // must not be used after this call.
            create_object(o, obj, slot->first, depth);
        }
    }

    void create_object(const Json& o, GameObject& obj, const std::string& path, int depth) {
        // Both lists are only noted in the loop and handled after it. The JSON library hands out
        // keys in sorted order, so "children" arrives before "components" and "position", whatever
        // order the file has.
        const Json* components = nullptr;
        const Json* children = nullptr;
        // Transforms are set before the children exist, so nothing below is touched again.
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = it.value();
            if (key == "name") continue;
            std::string sub;
            std::string err;
            if (key == "tag") {
                std::string tag;
                err = content::bind_value(v, &tag, resolver_, sub);
                // The value is applied only when it was read without error; a bad one leaves the
                // object's default and the remaining keys are still checked. The same holds for
                // the keys below.
                if (err.empty()) obj.set_tag(std::move(tag));
            } else if (key == "active") {
                bool active = true;
                err = content::bind_value(v, &active, resolver_, sub);
                if (err.empty()) obj.set_active(active);
            } else if (key == "position" || key == "rotation" || key == "scale") {
                Vec3 value;
                err = content::bind_value(v, &value, resolver_, sub);
                if (err.empty()) {
                    if (key == "position")
                        obj.transform().set_local_position(value);
                    else if (key == "rotation")
                        obj.transform().set_local_euler(value);
                    else
                        obj.transform().set_local_scale(value);
                }
            } else if (key == "components" || key == "children") {
                if (!v.is_array()) {
                    err = content::wrong_type(
                        key == "components" ? "a list of components" : "a list of objects", v);
                    // A list of the wrong type loses all the objects or components it should have
                    // held, so it counts as skipped. A bad tag or position does not, since the
                    // object itself exists.
                    skipped_ = true;
                } else {
                    (key == "components" ? components : children) = &v;
                }
            } else {
                std::string hint = content::closest(key, names_of(kObjectKeys));
                err = "unknown key" + (hint.empty() ? "" : " (did you mean " + quote(hint) + "?)");
            }
            if (!err.empty())
                problems_.add(path, std::string(key).append(sub).append(": ").append(err));
        }
        // Components come before children, which keeps a parent's behaviours ahead of its
        // children's in load order.
        if (components) create_components(*components, obj, path);
        if (children) create_list(*children, &obj, path, depth + 1);
    }

    // `path` is the key in by_path_, which outlives the pending list.
    void create_components(const Json& list, GameObject& obj, const std::string& path) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& c = list[i];
            auto where = [i] { return "components[" + std::to_string(i) + "]: "; };
            if (!c.is_object()) {
                skip(path, where() + content::wrong_type("a component", c));
                continue;
            }
            auto type_it = c.find("type");
            if (type_it == c.end() || !type_it->is_string()) {
                skip(path, where() + "component has no \"type\"");
                continue;
            }
            const auto& type = type_it->get_ref<const std::string&>();
            // A missing factory means an unregistered type name; the nearest registered name is
            // offered as a hint.
            const Registry::Factory* factory = registry_.find(type);
            if (!factory) {
                std::string hint = content::closest(type, registry_.names());
                skip(path, "unknown component type " + quote(type) +
                               (hint.empty() ? "" : " (did you mean " + quote(hint) + "?)"));
                continue;
            }
            std::unique_ptr<Component> made = (*factory)();
            if (!made) {
                skip(path, "component type " + quote(type) + " could not be made");
                continue;
            }
            // The scene takes ownership here, and the reference is what the second pass works on.
            // The enabled state is set afterwards, on a component that already belongs to its
            // object.
            Component& comp = scene_.add_component(obj, std::move(made), type);
            if (auto en = c.find("enabled"); en != c.end()) {
                // A value that is not a boolean is reported but does not drop the component, so
                // its fields are still bound and checked in the second pass.
                if (en->is_boolean())
                    comp.set_enabled(en->get<bool>());
                else
                    problems_.add(path,
                                  type + ".enabled: " + content::wrong_type("true or false", *en));
            }
            pending_.push_back({&comp, &c, &path});
        }
    }

    // Groups the scene's behaviours by type name on the first call and reuses the result. It must
    // not be called before create() has finished: behaviours added later would be absent from the
    // index.
    const std::vector<Behaviour*>& behaviours_of(const std::string& type) {
        if (!by_type_) {
            by_type_.emplace();
            for (Behaviour* b : scene_.behaviours()) (*by_type_)[b->type_name()].push_back(b);
        }
        static const std::vector<Behaviour*> kNone;
        auto it = by_type_->find(type);
        return it == by_type_->end() ? kNone : it->second;
    }

    void bind_on_click(Button& button, const Json& list, content::FieldBinder& binder) {
        if (!list.is_array()) {
            binder.problem("on_click", content::wrong_type("a list of handlers", list));
            return;
        }
        // Each entry stands alone: a bad one is reported under its index, such as on_click[1], and
        // the others are still bound in list order.
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::string field = "on_click[" + std::to_string(i) + "]";
            std::string err = bind_handler(button, list[i]);
            if (!err.empty()) binder.problem(field, err);
        }
    }

    // One handler entry; returns the problem, or empty when bound.
    std::string bind_handler(Button& button, const Json& entry) {
        // In the short form the entry itself is the handler text. In the object form this is reset
        // to null, so that a missing "handler" key can be told apart.
        const Json* handler_json = &entry;
        const std::string* target = nullptr;
        if (entry.is_object()) {
            handler_json = nullptr;
            for (auto it = entry.begin(); it != entry.end(); ++it) {
                if (it.key() == "handler") {
                    handler_json = &it.value();
                } else if (it.key() == "target") {
                    if (!it->is_string() || it->get_ref<const std::string&>().empty())
                        return "target: " + content::wrong_type("a path to an object", *it);
                    target = &it->get_ref<const std::string&>();
                } else {
                    return "unknown key " + quote(it.key()) +
                           " (a handler names \"target\" and \"handler\")";
                }
            }
            if (!handler_json) return "no \"handler\"";
        } else if (!entry.is_string()) {
            return content::wrong_type(
                "\"behaviour.handler\" or {\"target\": path, \"handler\": \"behaviour.handler\"}",
                entry);
        }
        if (!handler_json->is_string())
            return content::wrong_type("\"behaviour.handler\"", *handler_json);
        const auto& text = handler_json->get_ref<const std::string&>();
        auto dot = text.find('.');
        // Exactly one dot is allowed, with text on both sides. "Menu.open" splits at 4 into "Menu"
        // and "open"; ".open", "Menu." and "Menu.sub.open" are refused.
        if (dot == std::string::npos || dot == 0 || dot + 1 == text.size() ||
            text.find('.', dot + 1) != std::string::npos)
            return "handler " + quote(text) + " is not written \"behaviour.handler\"";
        std::string type = text.substr(0, dot);
        std::string op = text.substr(dot + 1);

        Behaviour* owner = nullptr;
        if (target) {
            GameObject* obj = object_at(*target);
            if (!obj) return "no object at path " + quote(*target);
            // The whole component list is walked even after a match, because a second behaviour of
            // the same type makes the handler ambiguous and is an error.
            for (const auto& c : obj->components()) {
                auto* b = dynamic_cast<Behaviour*>(c.get());
                if (!b || b->type_name() != type) continue;
                if (owner)
                    return "object " + quote(*target) + " has several " + type + " behaviours";
                owner = b;
            }
            if (!owner) return "object " + quote(*target) + " has no " + type + " behaviour";
        } else {
            // Without a target the type must occur exactly once in the whole scene, counting
            // behaviours on inactive objects too, since the index is built from the full behaviour
            // list.
            const auto& found = behaviours_of(type);
            if (found.empty()) return "no " + type + " behaviour in the scene";
            if (found.size() > 1) {
                std::string where;
                // Names at most three of the objects: with five matches the message lists three
                // paths and ends in ", ...".
                for (std::size_t k = 0; k < found.size() && k < 3; ++k)
                    where += (k ? ", " : "") + quote(found[k]->game_object().path());
                if (found.size() > 3) where += ", ...";
                return "several " + type + " behaviours in the scene (on " + where +
                       "): name one with {\"target\": path, \"handler\": " + quote(text) + "}";
            }
            owner = found.front();
        }
        // The behaviour declares its handlers to the finder, which picks out the wanted one. The
        // finder views op, so both stay in this scope.
        HandlerFinder finder(*owner, op);
        owner->handlers(finder);
        if (!finder.found) {
            std::string have;
            for (const auto& n : finder.names) have += (have.empty() ? "" : ", ") + n;
            return "no handler " + quote(op) + " in " + type +
                   (have.empty() ? " (it has none)" : " (it has " + have + ")");
        }
        // The callable is stored along with the object that owns the behaviour and the text as
        // written in the file. A click therefore needs no lookup by name.
        button.on_click.push_back({&owner->game_object(), text, std::move(finder.found)});
        return {};
    }

    // What the engine's own components need beyond types.
    static void check(Component& c, content::FieldBinder& binder) {
        // The checks form one chain and report at most one problem for a component: an unknown
        // shape hides the question of a missing model.
        if (auto* mesh = dynamic_cast<MeshRenderer*>(&c)) {
            if (!one_of(kMeshShapes, mesh->shape))
                binder.problem("shape", "expected one of " + listed(kMeshShapes) + ", found " +
                                            quote(mesh->shape));
            else if (mesh->shape == "model" && !mesh->model)
                binder.problem("model", "missing field: a mesh of shape \"model\" names its model");
        } else if (auto* light = dynamic_cast<Light*>(&c)) {
            // The range test below is written as a negation so that zero, negative values and NaN
            // all fail it.
            if (!one_of(kLightKinds, light->kind))
                binder.problem("kind", "expected one of " + listed(kLightKinds) + ", found " +
                                           quote(light->kind));
            else if (!(light->range > 0))
                binder.problem("range", "expected a range above 0 metres");
        } else if (auto* label = dynamic_cast<Label*>(&c)) {
            if (!one_of(kAlignments, label->align))
                binder.problem("align", "expected one of " + listed(kAlignments) + ", found " +
                                            quote(label->align));
        }
    }

    const Registry& registry_;
    Scene& scene_;
    Problems& problems_;
    content::Resolver resolver_;
    // Maps full paths to objects. The node-based container is required: Pending and the recursion
    // hold pointers and references to keys, which stay valid while entries are added. An entry
    // refused for its depth stays with a null object.
    std::unordered_map<std::string, GameObject*> by_path_;
    std::vector<Pending> pending_;
    // Empty until the first handler without a target asks for it, so scenes with no such handlers
    // never pay for the index.
    std::optional<std::unordered_map<std::string, std::vector<Behaviour*>>> by_type_;
    bool skipped_ = false;
};

}  // namespace

// The registry and the library are kept by reference and must outlive the loader. No file is read
// here.
SceneLoader::SceneLoader(const Registry& registry, AssetLibrary& assets,
                         std::filesystem::path content_dir)
    : registry_(registry), assets_(assets), content_dir_(std::move(content_dir)) {}

// The flag is raised before joining so that a parse in progress can end early. The join is
// required: a worker uses this loader's members, and destroying a thread that is still joinable
// ends the program.
SceneLoader::~SceneLoader() {
    stop_ = true;
    for (auto& w : workers_) w.join();
}

// Works on the path text alone, without touching the disk. With content_dir "game/content", the
// file "game/content/scenes/menu.json" becomes "content/scenes/menu.json".
std::string SceneLoader::label_for(const std::filesystem::path& file) const {
    auto dir = content_dir_.lexically_normal();
    auto f = file.lexically_normal();
    auto rel = f.lexically_relative(dir);
    // An empty result means the two paths cannot be related, such as one absolute and one
    // relative; a leading ".." means the file lies outside the folder. Either way the file's own
    // path is used.
    if (rel.empty() || *rel.begin() == "..") return f.generic_string();
    // A folder written with a trailing slash has an empty last part, so its name is taken from the
    // parent path instead.
    auto base = dir.has_filename() ? dir.filename() : dir.parent_path().filename();
    if (base.empty() || base == ".") return rel.generic_string();
    return (base / rel).generic_string();
}

std::filesystem::path SceneLoader::scene_file(const std::string& name) const {
    return content_dir_ / "scenes" / (name + ".json");
}

// Throws on an unreadable or malformed file. The stop flag is null when load() calls this
// directly, as nothing interrupts that reading.
SceneLoader::Parsed SceneLoader::read_scene(const std::string& name,
                                            const std::atomic<bool>* stop) const {
    const auto file = scene_file(name);
    std::string label = label_for(file);
    Json doc = content::parse_json(content::read_text_file(file, label), label, stop);
    // A scene may take its large generated parts from other files of content/scenes:
    // {"include": ["gameplay_city"], "objects": [...]}; their objects join the scene's
    // roots, after its own.
    if (doc.is_object() && doc.contains("include")) {
        // A copy, since the next line erases the original from the document. The key has to go,
        // because create() reports an "include" it meets.
        const Json includes = doc["include"];
        doc.erase("include");
        if (!includes.is_array())
            throw ContentError(label + ": include: " +
                               content::wrong_type("a list of scene file names", includes));
        // A scene may consist of includes alone; it then starts from an empty list.
        if (!doc.contains("objects")) doc["objects"] = Json::array();
        if (!doc["objects"].is_array())
            throw ContentError(
                label + ": objects: " + content::wrong_type("a list of objects", doc["objects"]));
        // The strict name check also rules out paths, and a scene may not include itself.
        for (const Json& part : includes) {
            if (!part.is_string() || !valid_scene_name(part.get<std::string>()) ||
                part.get<std::string>() == name)
                throw ContentError(label + ": include: " + quote(part.dump()) +
                                   " is not the name of another scene file");
            const auto part_file = scene_file(part.get<std::string>());
            const std::string part_label = label_for(part_file);
            Json part_doc = content::parse_json(content::read_text_file(part_file, part_label),
                                                part_label, stop);
            // Requiring "objects" to be the sole key means an included file cannot include others,
            // so there is no nesting and no cycle to follow.
            if (!part_doc.is_object() || !part_doc.contains("objects") ||
                !part_doc["objects"].is_array() || part_doc.size() != 1)
                throw ContentError(part_label +
                                   ": an included file holds exactly {\"objects\": [...]}");
            for (auto& o : part_doc["objects"]) doc["objects"].push_back(std::move(o));
            // After merging, an object no longer shows which file it came from, so the label lists
            // them all, joined with " + ".
            label += " + " + part_label;
        }
    }
    return Parsed{std::make_shared<const Json>(std::move(doc)), label};
}

// Call it from the same thread as load(), or otherwise never at the same time: both change parsed_
// and reading_ without a lock. A call that finds new names starts one thread, which reads them one
// after another.
void SceneLoader::preload(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::promise<Parsed>>> jobs;
    for (const auto& name : names) {
        if (!valid_scene_name(name)) continue;  // load() says what is wrong with it
        const std::string key = scene_file(name).native();
        // Also drops a name given twice in this list, because its first occurrence is already in
        // reading_.
        if (parsed_.count(key) || reading_.count(key)) continue;
        std::promise<Parsed> promise;
        reading_.emplace(key, promise.get_future());
        jobs.emplace_back(name, std::move(promise));
    }
    if (jobs.empty()) return;
    // Taken now because jobs is moved into the thread's function, and the fallback below still
    // needs to know which entries to remove.
    std::vector<std::string> keys;
    keys.reserve(jobs.size());
    for (const auto& job : jobs) keys.push_back(scene_file(job.first).native());
    try {
        // The worker owns the names and promises and otherwise uses read_scene() and the stop
        // flag, so it never touches the maps. The lambda is mutable because setting a promise
        // changes it.
        workers_.emplace_back([this, jobs = std::move(jobs)]() mutable {
            for (auto& [name, promise] : jobs) {
                try {
                    promise.set_value(read_scene(name, &stop_));
                } catch (...) {
                    // Hands the error to the load() that waits on this scene. An exception
                    // escaping the thread would end the program, and the remaining scenes would
                    // not be read.
                    promise.set_exception(std::current_exception());
                }
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: those scenes are read when they are loaded, as without this.
        for (const auto& key : keys) reading_.erase(key);
    }
}

std::unique_ptr<Scene> SceneLoader::load(Context& ctx, const std::string& name, int build_index) {
    if (!valid_scene_name(name))
        throw ContentError("bad scene name " + quote(name) + ": letters, digits, '_' and '-' only");
    const std::string key = scene_file(name).native();
    auto it = parsed_.find(key);
    if (it == parsed_.end()) {
        Parsed parsed;
        if (auto r = reading_.find(key); r != reading_.end()) {
            // The future is taken out and its entry erased before waiting. Since get() works once
            // and may throw, an entry left behind would be unusable for the next load of this
            // scene.
            std::future<Parsed> reading = std::move(r->second);
            reading_.erase(r);
            parsed =
                reading.get();  // a mistake in the file is thrown here, and read again next time
        } else {
            parsed = read_scene(name, nullptr);
        }
        // Reached only after a successful read, so a failure is never cached and a corrected file
        // can be loaded without restarting.
        it = parsed_.emplace(key, std::move(parsed)).first;
    }
    return build(ctx, *it->second.doc, it->second.label, name, build_index);
}

std::unique_ptr<Scene> SceneLoader::load_text(Context& ctx, std::string_view text,
                                              const std::string& file_label,
                                              const std::string& name, int build_index) {
    // The document lives until build() returns, which is as long as the builder's pointers into it
    // are used.
    Json doc = content::parse_json(text, file_label);
    return build(ctx, doc, file_label, name, build_index);
}

std::unique_ptr<Scene> SceneLoader::build(Context& ctx, const Json& doc, const std::string& label,
                                          const std::string& name, int build_index) {
    // The scene is owned here from the start, so any error thrown below also destroys the partly
    // built tree.
    auto scene = std::make_unique<Scene>(ctx, name, build_index);
    Problems problems(label);
    try {
        SceneBuilder builder(registry_, assets_, *scene, problems);
        builder.create(doc);
        // With something left out, this throws before bind() runs, since every skip also recorded
        // a problem. Lesser mistakes do not stop here and are raised after the second pass
        // together with its own.
        if (builder.skipped()) problems.raise_if_any();
        builder.bind();
    } catch (const Json::exception& e) {
        // Every value is type-checked before use; this keeps a slip from escaping as a crash.
        throw ContentError(label + ": " + e.what());
    }
    problems.raise_if_any();
    return scene;
}

}  // namespace cb
