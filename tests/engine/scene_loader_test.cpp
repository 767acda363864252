/*
 * Checks how JSON scene and asset text becomes live objects, and what is reported when that text
 * is wrong. A fixture registers two small behaviours, Menu and Door, fills the runtime's asset
 * library from one table, and then feeds scene text to the loader, either directly or through the
 * runtime. Tests read the outcome from the built scene, from counters in the behaviours, or from
 * the message of the ContentError thrown. Tests about files, includes and reading ahead use a
 * temporary content folder and loaders of their own, which share the fixture's registry and
 * library but keep their own parsed documents.
 */
#include "engine/scene_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "engine/json_fields.h"
#include "engine/memory_store.h"
#include "engine/runtime.h"
#include "platform/animator.h"
#include "platform/behaviour.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace cb {
namespace {

// A behaviour with one field of every kind a designer sets, and two handlers.
class Menu final : public Behaviour {
  public:
    // Scene texts name the component by this string, and handler strings use it too, as in
    // "Menu.open".
    static constexpr const char* kTypeName = "Menu";
    GameObject* panel = nullptr;
    Label* title = nullptr;
    Material* mat = nullptr;
    std::vector<GameObject*> items;
    // Starts with one element so that loading [0.5, 2] also shows the list being replaced:
    // appending would give three values.
    std::vector<float> speeds{9};
    float speed = 1.5f;
    int count = 7;
    bool flag = false;
    // The big build test leaves this out of its JSON and expects 0.25 afterwards, so the default
    // must differ from zero to prove anything.
    double ratio = 0.25;
    std::string text = "default";
    Vec2 v2{5, 5};
    Vec3 v3;
    Color tint;

    // Counters let a test tell "ran once" from "did not run" and "ran twice"; a plain flag would
    // hide a second awake.
    int opened = 0, closed = 0, awakes = 0, enables = 0;
    // Stays false if awake() ran before the references were filled in, or did not run at all.
    bool bound_at_awake = false;

    // The strings are the JSON keys and also the part after "Menu." in error messages. References
    // and the list of references must be given, or the load fails with "missing field"; the
    // numbers, strings, vectors and color may be left out and keep their initial values.
    void fields(FieldVisitor& v) override {
        v("panel", panel);
        v("title", title);
        v("mat", mat);
        v("items", items);
        v("speeds", speeds);
        v("speed", speed);
        v("count", count);
        v("flag", flag);
        v("ratio", ratio);
        v("text", text);
        v("v2", v2);
        v("v3", v3);
        v("tint", tint);
    }
    // The order here shows up in an error message: an unknown handler is answered with "it has
    // open, close".
    void handlers(HandlerVisitor& h) override {
        h("open", &Menu::open);
        h("close", &Menu::close);
    }
    void awake() override {
        ++awakes;
        // Takes in just the three single references, since an empty items list is a valid value
        // and could not show whether binding had happened.
        bound_at_awake = panel && title && mat;
    }
    void on_enable() override { ++enables; }
    void open() { ++opened; }
    void close() { ++closed; }
};

// A behaviour without fields, so a scene can hold several of them without supplying references.
// Its handler shares the name "open" with Menu's, which makes the part before the dot decide whose
// handler is meant.
class Door final : public Behaviour {
  public:
    static constexpr const char* kTypeName = "Door";
    int opened = 0;
    void handlers(HandlerVisitor& h) override { h("open", &Door::open); }
    void open() { ++opened; }
};

// The table loaded before each test. Entries refer to one another by name (mat1 and lock both use
// tex1), and names are shared across kinds, so tests can ask for "tex1" where a material is due.
// The clip gives no length, which leaves it to be derived from the last key at 1.5.
constexpr const char* kAssets = R"({
  "textures": {"tex1": {"file": "textures/a.png"}, "ground": {"checker": 8, "color": "#808080"}},
  "materials": {"mat1": {"color": [1, 0, 0], "main_texture": "tex1", "tiling": [4, 2]}},
  "sprites": {"lock": {"icon": "lock", "texture": "tex1"}},
  "skies": {"day": {"top": [0, 0, 1]}},
  "sounds": {"horn": {"file": "sounds/horn.wav", "length": 0.5}},
  "models": {"bus": {"file": "models/bus.glb"}},
  "clips": {"door": {"loop": true, "tracks": [
    {"path": "arm", "property": "euler", "keys": [[0, 0, 0, 0], [1.5, 0, 0, 80]]}]}}
})";

// The Menu's references, for scenes that only vary its plain values.
constexpr const char* kMenuRefs = R"("panel": "B", "title": "B", "mat": "mat1", "items": [])";

// A scene of two objects: A carries a Menu with `menu_fields`, B a Label.
std::string with_menu(const std::string& menu_fields) {
    // The text ahead of the inserted part ends in a comma, so menu_fields has to hold at least one
    // key for the result to be valid JSON. B carries the Label that "title": "B" needs.
    return R"({"objects": [
      {"name": "A", "components": [{"type": "Menu", )" +
           menu_fields + R"(}]},
      {"name": "B", "components": [{"type": "Label"}]}]})";
}

// A scene whose object A carries `components` next to a Menu with all its references.
std::string with_components(const std::string& components) {
    // The components argument is one or more JSON objects separated by commas, without an outer
    // bracket. The Menu beside them is complete, so an error in the message comes from the added
    // component.
    return R"({"objects": [
      {"name": "A", "components": [{"type": "Menu", )" +
           std::string(kMenuRefs) + "}, " + components + R"(]},
      {"name": "B", "components": [{"type": "Label"}]}]})";
}

// Each test gets a fresh instance, so changes one test makes to the asset library or the store are
// not seen by the next.
class SceneLoaderTest : public ::testing::Test {
  protected:
    // The order of steps matters: component types are registered first, the runtime is made next
    // because it owns the asset library, and the loader comes after it because it is given that
    // library. The assets go in last, so scenes can refer to them from the first load.
    SceneLoaderTest() {
        register_engine_components(registry);
        registry.add<Menu>();
        registry.add<Door>();
        RuntimeServices services;
        services.store = &store;
        // The loader is still null while this constructor runs. The callback captures the fixture
        // and looks the loader up when called, so it works as soon as the loader has been made,
        // which is before a test calls start().
        runtime = std::make_unique<Runtime>(
            std::vector<std::string>{"main"}, services,
            [this](Runtime& rt, const std::string& name, int index) {
                // Reads scene_text at the time of the call, so a test sets the text first and then
                // starts the runtime. The text stands in for the file whatever scene name is asked
                // for.
                return loader->load_text(rt, scene_text, "main.json", name, index);
            });
        loader = std::make_unique<SceneLoader>(registry, runtime->asset_library(), "content");
        loader->load_assets_text(kAssets, "assets.json");
    }

    // Goes straight to the loader, so the runtime does not adopt the scene: the caller owns it and
    // calls wake() itself where behaviours must run. Messages from here begin with "test.json".
    std::unique_ptr<Scene> load(std::string_view text) {
        return loader->load_text(*runtime, text, "test.json", "test", 0);
    }
    // Turns the outcome into text so a table of cases can compare messages. Just ContentError is
    // caught; another exception type escapes and fails the test, which keeps the kind of error
    // part of the contract.
    std::string error_of(std::string_view text) {
        try {
            load(text);
        } catch (const ContentError& e) {
            return e.what();
        }
        // A text that wrongly loads gives this instead of an empty message, so the failed fragment
        // check prints what happened.
        return "(loaded without error)";
    }
    // The same for an asset table, loaded on top of the one from the constructor. If a table were
    // accepted, its entries would stay in the library for the cases that follow.
    std::string asset_error_of(std::string_view text) {
        try {
            loader->load_assets_text(text, "assets.json");
        } catch (const ContentError& e) {
            return e.what();
        }
        return "(loaded without error)";
    }
    template <class T>
    T* asset(const std::string& name) {
        // Gives null when the library has no such name, which the test of rejected tables relies
        // on.
        return runtime->asset_library().get<T>(name);
    }

    // Members are destroyed in reverse order, and that order is needed: the loader goes before the
    // runtime whose library it was given, and the runtime goes before the store it was handed a
    // pointer to.
    Registry registry;
    MemoryStore store;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<SceneLoader> loader;
    std::string scene_text;
};

// One wrong input and what its message must show. Each fragment has to occur somewhere in the
// message, in no particular order, so the wording around it may change without breaking the case.
struct BadCase {
    const char* what;
    std::string text;
    std::vector<std::string> fragments;
    // The default lets a case end after its fragments; the one case in the scene table that checks
    // for silence supplies it.
    std::vector<std::string> absent = {};  // follow-on errors that must not be reported
};

// Positions count from 1. In the syntax error case the third line is four spaces and then {"name":
// "A",,}, which puts the second comma in column 18, hence "3:18". Mistakes found after parsing
// carry the object path, component and field instead. The fragments ending in a newline show that
// several mistakes are gathered into one message, a line for each. In the last case the second B
// is dropped as a duplicate, and A's unset fields must then go unreported.
TEST_F(SceneLoaderTest, BadScenesAreReportedWithFileObjectComponentAndField) {
    const std::vector<BadCase> cases = {
        {"syntax error",
         "{\n  \"objects\": [\n    {\"name\": \"A\",,}\n  ]\n}",
         {"test.json:3:18: syntax error"}},
        {"number too large",
         R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
         {"test.json:1:", "number overflow parsing '1e400'"}},
        {"top level not an object", "[]", {"test.json: the top level must be an object"}},
        {"no objects", "{}", {"test.json: no \"objects\" list"}},
        {"unknown top-level key",
         R"({"objects": [], "object": []})",
         {"test.json: unknown key \"object\" at the top level"}},
        {"unknown component",
         R"({"objects": [{"name": "A", "components": [{"type": "Buton"}]}]})",
         {"test.json: A: unknown component type \"Buton\" (did you mean \"Button\"?)"}},
        {"component without type",
         R"({"objects": [{"name": "A", "components": [{"size": 1}]}]})",
         {"test.json: A: components[0]: component has no \"type\""}},
        {"unknown field",
         with_menu(std::string(kMenuRefs) + R"(, "sped": 2)"),
         {"test.json: A: Menu.sped: unknown field (did you mean \"speed\"?)"}},
        {"missing reference",
         with_menu(R"("title": "B", "mat": "mat1", "items": [])"),
         {"test.json: A: Menu.panel: missing field"}},
        {"missing list of references",
         with_menu(R"("panel": "B", "title": "B", "mat": "mat1")"),
         {"test.json: A: Menu.items: missing field"}},
        {"bad path",
         with_menu(R"("panel": "B/x", "title": "B", "mat": "mat1", "items": [])"),
         {"test.json: A: Menu.panel: no object at path \"B/x\""}},
        {"path with an empty part",
         with_menu(R"("panel": "B/", "title": "B", "mat": "mat1", "items": [])"),
         {"A: Menu.panel: no object at path \"B/\""}},
        {"component missing on object",
         with_menu(R"("panel": "B", "title": "A", "mat": "mat1", "items": [])"),
         {"test.json: A: Menu.title: object \"A\" has no Label"}},
        {"wrong kind of asset",
         with_menu(R"("panel": "B", "title": "B", "mat": "tex1", "items": [])"),
         {"test.json: A: Menu.mat: asset \"tex1\" is a texture, not a material"}},
        {"unknown asset",
         with_menu(R"("panel": "B", "title": "B", "mat": "nope", "items": [])"),
         {"test.json: A: Menu.mat: no material named \"nope\""}},
        {"null reference",
         with_menu(R"("panel": null, "title": "B", "mat": "mat1", "items": [])"),
         {"A: Menu.panel: wrong type: expected a path to an object, found null"}},
        {"empty reference",
         with_menu(R"("panel": "", "title": "B", "mat": "mat1", "items": [])"),
         {"A: Menu.panel: empty reference"}},
        {"bad list element",
         with_menu(R"("panel": "B", "title": "B", "mat": "mat1", "items": ["B", "Z"])"),
         {"A: Menu.items[1]: no object at path \"Z\""}},
        {"list not an array",
         with_menu(R"("panel": "B", "title": "B", "mat": "mat1", "items": "B")"),
         {"A: Menu.items: wrong type: expected a list (an array), found the string \"B\""}},
        {"number as string",
         with_menu(std::string(kMenuRefs) + R"(, "speed": "fast")"),
         {"A: Menu.speed: wrong type: expected a number, found the string \"fast\""}},
        {"float out of range",
         with_menu(std::string(kMenuRefs) + R"(, "speed": 1e39)"),
         {"A: Menu.speed: out of range"}},
        {"int not integral",
         with_menu(std::string(kMenuRefs) + R"(, "count": 2.5)"),
         {"A: Menu.count: wrong type: expected an integer, found the number 2.5"}},
        {"int out of range",
         with_menu(std::string(kMenuRefs) + R"(, "count": 3000000000)"),
         {"A: Menu.count: out of range"}},
        {"bool as number",
         with_menu(std::string(kMenuRefs) + R"(, "flag": 1)"),
         {"A: Menu.flag: wrong type: expected true or false, found the number 1"}},
        {"string as number",
         with_menu(std::string(kMenuRefs) + R"(, "text": 3)"),
         {"A: Menu.text: wrong type: expected a string, found the number 3"}},
        {"vector too short",
         with_menu(std::string(kMenuRefs) + R"(, "v3": [1, 2])"),
         {"A: Menu.v3: wrong type: expected [x, y, z], found an array of 2 values"}},
        {"vector element",
         with_menu(std::string(kMenuRefs) + R"(, "v2": [1, "a"])"),
         {"A: Menu.v2[1]: wrong type: expected a number, found the string \"a\""}},
        {"list element type",
         with_menu(std::string(kMenuRefs) + R"(, "speeds": [1, true])"),
         {"A: Menu.speeds[1]: wrong type: expected a number, found true"}},
        {"bad hex color",
         with_menu(std::string(kMenuRefs) + R"(, "tint": "#12345")"),
         {"A: Menu.tint: wrong type: expected a color"}},
        {"color out of range",
         with_menu(std::string(kMenuRefs) + R"(, "tint": [255, 0, 0])"),
         {"A: Menu.tint[0]: out of range: color components go from 0 to 1"}},
        {"duplicate root names",
         R"({"objects": [{"name": "B"}, {"name": "B"}]})",
         {"test.json: objects: duplicate name \"B\" at the top level"}},
        {"duplicate sibling names",
         R"({"objects": [{"name": "A", "children": [{"name": "c"}, {"name": "c"}]}]})",
         {"test.json: A: duplicate name \"c\" among the children"}},
        {"name with slash", R"({"objects": [{"name": "a/b"}]})", {"contains '/'"}},
        {"object without name",
         R"({"objects": [{"tag": "x"}]})",
         {"test.json: objects[0]: object has no \"name\""}},
        {"child without name",
         R"({"objects": [{"name": "A", "children": [{}]}]})",
         {"test.json: A: children[0]: object has no \"name\""}},
        {"unknown object key",
         R"({"objects": [{"name": "A", "childs": []}]})",
         {"test.json: A: childs: unknown key (did you mean \"children\"?)"}},
        {"bad position",
         R"({"objects": [{"name": "A", "position": [0, 0]}]})",
         {"test.json: A: position: wrong type: expected [x, y, z]"}},
        {"bad active flag",
         R"({"objects": [{"name": "A", "active": "yes"}]})",
         {"test.json: A: active: wrong type: expected true or false"}},
        {"engine component unknown field",
         with_components(R"({"type": "BoxCollider", "sise": [1, 1, 1]})"),
         {"A: BoxCollider.sise: unknown field (did you mean \"size\"?)"}},
        {"engine component wrong type",
         with_components(R"({"type": "Image", "sprite": "mat1"})"),
         {"A: Image.sprite: asset \"mat1\" is a material, not a sprite"}},
        {"mesh shape",
         with_components(R"({"type": "Mesh", "shape": "cube"})"),
         {"A: Mesh.shape: expected one of box, plane, cylinder, sphere, model, found \"cube\""}},
        {"light kind",
         with_components(R"({"type": "Light", "kind": "area"})"),
         {"A: Light.kind: expected one of point, spot, found \"area\""}},
        {"light without reach",
         with_components(R"({"type": "Light", "kind": "spot", "range": 0})"),
         {"A: Light.range: expected a range above 0 metres"}},
        {"model mesh without model",
         with_components(R"({"type": "Mesh", "shape": "model"})"),
         {"A: Mesh.model: missing field"}},
        {"on_click on a label",
         with_components(R"({"type": "Label", "on_click": []})"),
         {"A: Label.on_click: unknown field"}},
        {"on_click unknown handler",
         with_components(R"({"type": "Button", "on_click": ["Menu.opne"]})"),
         {"test.json: A: Button.on_click[0]: no handler \"opne\" in Menu (it has open, close)"}},
        {"on_click without behaviour",
         with_components(R"({"type": "Button", "on_click": ["Door.open"]})"),
         {"A: Button.on_click[0]: no Door behaviour in the scene"}},
        {"on_click not behaviour.handler",
         with_components(R"({"type": "Button", "on_click": ["open"]})"),
         {"A: Button.on_click[0]: handler \"open\" is not written \"behaviour.handler\""}},
        {"on_click target without behaviour",
         with_components(
             R"({"type": "Button", "on_click": [{"target": "B", "handler": "Menu.open"}]})"),
         {"A: Button.on_click[0]: object \"B\" has no Menu behaviour"}},
        {"on_click ambiguous",
         R"({"objects": [
           {"name": "A", "components": [{"type": "Menu", )" +
             std::string(kMenuRefs) + R"(}]},
           {"name": "B", "components": [{"type": "Label"}, {"type": "Menu", )" +
             std::string(kMenuRefs) + R"(}]},
           {"name": "C", "components": [{"type": "Button", "on_click": ["Menu.open"]}]}]})",
         {"C: Button.on_click[0]: several Menu behaviours in the scene (on \"A\", \"B\")"}},
        {"every mistake of a file at once",
         R"({"objects": [
           {"name": "A", "position": [0], "components": [{"type": "Menu",
             "panel": "X", "title": "B", "mat": "mat1", "items": [], "speed": "x"}]},
           {"name": "B", "components": [{"type": "Label"}]}]})",
         {"test.json: A: position: wrong type: expected [x, y, z], found an array of 1 value\n",
          "test.json: A: Menu.panel: no object at path \"X\"\n",
          "test.json: A: Menu.speed: wrong type"}},
        {"a left-out object stops the second pass",
         R"({"objects": [{"name": "A", "components": [{"type": "Menu", "panel": "B"}]}, {"name": "B"}, {"name": "B"}]})",
         {"duplicate name \"B\""},
         {"missing field"}},
    };
    for (const auto& c : cases) {
        // Adds the case's description to a failure, as the cases share the same check lines.
        SCOPED_TRACE(c.what);
        // The expectations below do not abort, so one run shows the failures of all cases.
        std::string message = error_of(c.text);
        for (const auto& f : c.fragments) EXPECT_NE(message.find(f), std::string::npos) << message;
        for (const auto& f : c.absent) EXPECT_EQ(message.find(f), std::string::npos) << message;
    }
}

// Follows one scene through objects, fields, asset links, engine components and click handlers.
// Because references point forward, they can be resolved only after the objects further down have
// been built.
TEST_F(SceneLoaderTest, BuildsObjectsComponentsAndBindsEveryKindOfField) {
    // The Menu comes first: its references all point further down the file.
    auto scene = load(R"({"objects": [
      {"name": "Menu", "components": [{"type": "Menu",
        "panel": "Canvas/panel", "title": "Canvas/title", "mat": "mat1",
        "items": ["Canvas", "Canvas/play"], "speeds": [0.5, 2], "speed": 3.5, "count": 4,
        "flag": true, "text": "menu", "v3": [1, 2, 3], "tint": "#ff000080"}]},
      {"name": "Canvas", "tag": "UI", "components": [{"type": "Canvas", "reference_resolution": [1920, 1080]}],
       "children": [
        {"name": "panel", "active": false, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
        {"name": "title", "components": [{"type": "Rect"}, {"type": "Label", "text": "Hello"}]},
        {"name": "play", "components": [{"type": "Rect"},
          {"type": "Button", "on_click": ["Menu.open", {"target": "Menu", "handler": "Menu.close"}]}]}]},
      {"name": "Box", "components": [{"type": "Mesh", "material": "mat1"},
                                     {"type": "BoxCollider", "size": [2, 1, 1], "is_trigger": true},
                                     {"type": "Animator", "clip": "door", "enabled": false}]}
    ]})");

    // A path runs from a root object down through child names, joined by slashes, the same form
    // the JSON references use.
    GameObject* panel = scene->find("Canvas/panel");
    GameObject* canvas = scene->find("Canvas");
    // Stops here if either object is absent, since the lines below dereference both.
    ASSERT_TRUE(panel && canvas);
    EXPECT_EQ(panel->transform().local_position(), (Vec3{1, 2, 3}));
    // Compares the angle between the rotations, not the four components: rounding may differ
    // slightly, and a quaternion and its negative mean the same rotation.
    EXPECT_NEAR(angle_between(panel->transform().local_rotation(), Quat::euler(0, 90, 0)), 0, 1e-3);
    EXPECT_EQ(panel->transform().local_scale(), (Vec3{2, 2, 2}));
    EXPECT_EQ(panel->parent(), canvas);
    EXPECT_FALSE(panel->active_self());
    EXPECT_TRUE(canvas->active_self());
    EXPECT_EQ(canvas->tag(), "UI");
    // The JSON gives this object no tag, and it does not take over the "UI" of its parent.
    EXPECT_EQ(panel->tag(), "");
    EXPECT_EQ(canvas->get_component<Canvas>()->reference_resolution, (Vec2{1920, 1080}));

    auto* menu = scene->find("Menu")->get_component<Menu>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->type_name(), "Menu");
    EXPECT_EQ(menu->panel, panel);
    // The JSON names an object, but the field holds a Label, so the loader has to look up the
    // component of the field's type on that object.
    EXPECT_EQ(menu->title, scene->find("Canvas/title")->get_component<Label>());
    EXPECT_EQ(menu->mat, asset<Material>("mat1"));
    // The list keeps the order of the file, and an element may be a root or a child.
    EXPECT_EQ(menu->items, (std::vector<GameObject*>{canvas, scene->find("Canvas/play")}));
    EXPECT_EQ(menu->speeds, (std::vector<float>{0.5f, 2}));
    EXPECT_EQ(menu->speed, 3.5f);
    EXPECT_EQ(menu->count, 4);
    EXPECT_TRUE(menu->flag);
    EXPECT_EQ(menu->text, "menu");
    EXPECT_EQ(menu->v3, (Vec3{1, 2, 3}));
    // The hex pairs are red, green, blue and alpha: ff becomes 1, 00 becomes 0, and 80 is 128, so
    // alpha is 128/255, about 0.5.
    EXPECT_EQ(menu->tint, (Color{1, 0, 0, 128 / 255.0f}));
    // Values not given keep what the constructor set.
    EXPECT_EQ(menu->ratio, 0.25);
    EXPECT_EQ(menu->v2, (Vec2{5, 5}));

    GameObject* box = scene->find("Box");
    EXPECT_EQ(box->get_component<MeshRenderer>()->material, asset<Material>("mat1"));
    // The JSON gives no shape, so this is the default; the material is set in the same entry,
    // showing that the two are independent.
    EXPECT_EQ(box->get_component<MeshRenderer>()->shape, "box");
    EXPECT_EQ(box->get_component<BoxCollider>()->size(), (Vec3{2, 1, 1}));
    EXPECT_TRUE(box->get_component<BoxCollider>()->is_trigger());
    EXPECT_EQ(box->get_component<Animator>()->clip(), asset<AnimationClip>("door"));
    // "enabled" belongs to the component and not to the object: Box itself stays active.
    EXPECT_FALSE(box->get_component<Animator>()->enabled());

    auto* button = scene->find("Canvas/play")->get_component<Button>();
    // The two entries use the two written forms. "Menu.open" leaves the target out and works
    // because the scene has a single Menu; the second names its target object. Stops on a wrong
    // count, as the entries are indexed below.
    ASSERT_EQ(button->on_click.size(), 2u);
    // The target was found during loading, although the JSON string did not name it.
    EXPECT_EQ(button->on_click[0].target, scene->find("Menu"));
    EXPECT_EQ(button->on_click[0].handler, "Menu.open");
    EXPECT_EQ(button->on_click[1].handler, "Menu.close");
    scene->wake();
    // A single click runs the whole list, so both counters go from 0 to 1.
    button->click();
    EXPECT_EQ(menu->opened, 1);
    EXPECT_EQ(menu->closed, 1);
}

// With two Doors in the scene, the short form "Door.open" would be ambiguous and rejected. Naming
// the target settles it, and the check on A shows that the click does not reach the other Door.
TEST_F(SceneLoaderTest, HandlerTargetPicksOneOfSeveralBehaviours) {
    auto scene = load(R"({"objects": [
      {"name": "A", "components": [{"type": "Door"}]},
      {"name": "B", "components": [{"type": "Door"}]},
      {"name": "C", "components": [{"type": "Button", "on_click": [{"target": "B", "handler": "Door.open"}]}]}
    ]})");
    scene->wake();
    scene->find("C")->get_component<Button>()->click();
    EXPECT_EQ(scene->find("A")->get_component<Door>()->opened, 0);
    EXPECT_EQ(scene->find("B")->get_component<Door>()->opened, 1);
}

// Loads through the runtime, which wakes the scene itself. Behaviours under an inactive object
// must not wake with the rest, yet their references are bound at load time.
TEST_F(SceneLoaderTest, HiddenObjectsWakeTheFirstTimeTheyAreShown) {
    scene_text = R"({"objects": [
      {"name": "shown", "components": [{"type": "Menu", "panel": "hidden", "title": "B", "mat": "mat1", "items": []}]},
      {"name": "hidden", "active": false, "components": [{"type": "Menu", )" +
                 std::string(kMenuRefs) + R"(}],
       "children": [{"name": "inner", "components": [{"type": "Menu", )" +
                 std::string(kMenuRefs) + R"(}]}]},
      {"name": "B", "components": [{"type": "Label"}]}
    ]})";
    // Loads "main" through the callback given to the Runtime, so scene_text has to be set by now.
    runtime->start();
    Scene& scene = runtime->scene();
    auto* shown = scene.find("shown")->get_component<Menu>();
    auto* hidden = scene.find("hidden")->get_component<Menu>();
    // This object is active by its own flag and is held back only by its parent, so it tests
    // activity through the hierarchy.
    auto* inner = scene.find("hidden/inner")->get_component<Menu>();
    EXPECT_EQ(shown->awakes, 1);
    EXPECT_EQ(shown->enables, 1);
    EXPECT_TRUE(shown->bound_at_awake);
    EXPECT_EQ(hidden->awakes, 0);
    EXPECT_EQ(inner->awakes, 0);

    // Shows the hidden object through the reference bound at load. The counters are read directly
    // afterwards with no frame in between, so waking has to finish inside set_active().
    shown->panel->set_active(true);
    EXPECT_EQ(hidden->awakes, 1);
    EXPECT_EQ(hidden->enables, 1);
    EXPECT_TRUE(hidden->bound_at_awake);
    // The child wakes in the same call, without being activated itself.
    EXPECT_EQ(inner->awakes, 1);
}

// The same loader and runtime serve both loads, so anything left behind by the failed one would be
// noticed in the second. The count of two is A and B.
TEST_F(SceneLoaderTest, ABadSceneDoesNotStopTheNextLoad) {
    EXPECT_THROW(load(with_menu("")), ContentError);
    auto scene = load(with_menu(kMenuRefs));
    EXPECT_EQ(scene->object_count(), 2u);
}

// A content folder of its own, removed afterwards.
class ContentDir {
  public:
    // The process id and the test's name go into the path, so tests running in parallel processes
    // do not share a folder. It must be constructed inside a running test, because
    // current_test_info() is null outside one.
    ContentDir()
        : root_(std::filesystem::temp_directory_path() /
                ("citybus_loader_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::create_directories(root_ / "content" / "scenes");
    }
    // Uses the overload that reports through an error code, since an exception leaving a
    // destructor would end the program. A folder that cannot be removed is left behind.
    ~ContentDir() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // The last part is named "content" because messages start there: tests expect
    // "content/scenes/nothere.json" without the temporary folder in front.
    std::filesystem::path dir() const { return root_ / "content"; }
    void write(const std::string& relative, const std::string& text) const {
        // Truncating makes a second write replace the file. The stream is a temporary, closed at
        // the end of this statement, so the text is on hand for the load that follows. Folders are
        // not created here; "scenes" exists from the constructor.
        std::ofstream(dir() / relative, std::ios::binary | std::ios::trunc) << text;
    }

  private:
    std::filesystem::path root_;
};

// A loader keeps the parsed document, not the scene, so two loads share no objects.
TEST_F(SceneLoaderTest, SceneFilesAreParsedOnceAndEachLoadBuildsAnIndependentScene) {
    ContentDir content;
    content.write("scenes/level.json", with_menu(kMenuRefs));
    // A separate loader is needed because the fixture's one looks in the relative folder
    // "content", not in the temporary one.
    SceneLoader files(registry, runtime->asset_library(), content.dir());

    // Takes the bare scene name; the loader adds the scenes folder and the extension. The index is
    // passed through to the scene.
    auto first = files.load(*runtime, "level", 3);
    // The second load must come from the kept document, not the (now broken) file.
    content.write("scenes/level.json", "not json");
    auto second = files.load(*runtime, "level", 3);

    EXPECT_EQ(second->name(), "level");
    EXPECT_EQ(second->build_index(), 3);
    GameObject* a1 = first->find("A");
    GameObject* a2 = second->find("A");
    ASSERT_TRUE(a1 && a2);
    EXPECT_NE(a1, a2);
    auto* m1 = a1->get_component<Menu>();
    auto* m2 = a2->get_component<Menu>();
    EXPECT_NE(m1, m2);
    // Each Menu must be bound to the B of its own scene. A pointer kept with the document would
    // make the second Menu refer into the first scene.
    EXPECT_EQ(m1->panel, first->find("B"));
    EXPECT_EQ(m2->panel, second->find("B"));
    first->wake();
    second->wake();
    // Changing one scene after both are awake shows that they share no state either.
    a1->set_active(false);
    EXPECT_TRUE(a2->active_in_hierarchy());

    // A new loader has no kept document and must read the file. Its failure proves that the file
    // really was broken when the second load above succeeded.
    SceneLoader fresh(registry, runtime->asset_library(), content.dir());
    try {
        fresh.load(*runtime, "level", 3);
        ADD_FAILURE() << "the broken file loaded";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("content/scenes/level.json:1:"), std::string::npos)
            << e.what();
    }
}

// "level", whose menu refers to an object of the "city" file it includes.
void write_level_with_city(const ContentDir& content) {
    // Includes are written as scene names, without folder or extension. The path "City/B" exists
    // in the other file alone, so it resolves only if references are bound after both files'
    // objects are in place.
    content.write("scenes/level.json", R"({"include": ["city"], "objects": [
        {"name": "A", "components": [{"type": "Menu", "panel": "City/B", "title": "City/B",
                                      "mat": "mat1", "items": []}]}]})");
    content.write("scenes/city.json", R"({"objects": [{"name": "City", "children": [
        {"name": "B", "components": [{"type": "Label"}]}]}]})");
}
void expect_level_with_city(Scene& scene) {
    // The roots are A from the level and City from the include; B is a child and does not count.
    // An ASSERT in a helper leaves just the helper, and the calling test goes on.
    ASSERT_EQ(scene.roots().size(), 2u);
    EXPECT_EQ(scene.find("A")->get_component<Menu>()->panel, scene.find("City/B"));
}

TEST_F(SceneLoaderTest, IncludedFilesAddTheirObjectsAndReferencesCrossThem) {
    ContentDir content;
    write_level_with_city(content);
    SceneLoader files(registry, runtime->asset_library(), content.dir());
    auto scene = files.load(*runtime, "level", 1);
    expect_level_with_city(*scene);

    // In turn: a file that includes itself, an include that is not a list, and an include without
    // a file. Each must end in a ContentError; the first would otherwise include itself without
    // end.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"include": ["level"], "objects": []})", "is not the name of another scene file"},
        {R"({"include": "city", "objects": []})", "include:"},
        {R"({"include": ["nowhere"], "objects": []})", "nowhere.json"},
    };
    for (auto [text, message] : bad) {
        content.write("scenes/level.json", text);
        // A loader that had already loaded "level" would answer from its kept document, so each
        // text gets a new one.
        SceneLoader again(registry, runtime->asset_library(), content.dir());
        try {
            again.load(*runtime, "level", 1);
            ADD_FAILURE() << text;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// Reading ahead on a worker changes when files are parsed, never what a load gives.
TEST_F(SceneLoaderTest, PreloadedScenesLoadAsTheyWouldHaveAndTheirMistakesWaitForTheLoad) {
    ContentDir content;
    write_level_with_city(content);
    content.write("scenes/broken.json", "{\"objects\": [\n  {\"name\": }]}");
    // Gives the error text of a load, or a fixed word on success, so the two loaders below can be
    // compared by string. The loaded scene is dropped at once.
    auto message_of = [&](SceneLoader& files, const char* name) {
        try {
            files.load(*runtime, name, 0);
        } catch (const ContentError& e) {
            return std::string(e.what());
        }
        return std::string("(loaded)");
    };
    // This loader does not read ahead, and its message serves as the reference for the one that
    // does.
    SceneLoader plain(registry, runtime->asset_library(), content.dir());
    const std::string broken_message = message_of(plain, "broken");
    // Checks the reference itself first; otherwise two equally wrong messages would pass as equal.
    ASSERT_NE(broken_message.find("content/scenes/broken.json:2:"), std::string::npos)
        << broken_message;

    SceneLoader ahead(registry, runtime->asset_library(), content.dir());
    // Mixes a good scene, a broken one, one without a file, a name that is not a valid scene name,
    // and a repeat. The call must not throw for any of them; the mistakes come out when the scene
    // is loaded.
    ahead.preload({"level", "broken", "nothere", "../secret", "level"});
    auto scene = ahead.load(*runtime, "level", 2);
    // The included file has to arrive as well, though "city" is not in the list to preload.
    expect_level_with_city(*scene);
    EXPECT_EQ(message_of(ahead, "broken"), broken_message);
    EXPECT_EQ(message_of(ahead, "nothere"), "content/scenes/nothere.json: no such file");
    // A failed read is not kept: once the file is mended the scene loads.
    content.write("scenes/broken.json", R"({"objects": [{"name": "Fixed"}]})");
    EXPECT_EQ(message_of(ahead, "broken"), "(loaded)");
    // What was loaded already is not read again.
    content.write("scenes/level.json", "not json");
    // The file is broken by now, so reading it again would make the next load throw.
    ahead.preload({"level"});
    EXPECT_EQ(ahead.load(*runtime, "level", 2)->roots().size(), 2u);
}

// Covers both ways a read can be cut short: a loader destroyed while its worker may still be
// parsing, and a parse whose stop flag is set.
TEST_F(SceneLoaderTest, AClosingLoaderStopsItsReadingAndAStoppedParseSaysSo) {
    ContentDir content;
    std::string big = R"({"objects": [)";
    // Builds 20000 objects with a child each, so that parsing takes long enough for the loader to
    // be closed in the middle of it. The conditional leaves out the comma before the first object.
    for (int i = 0; i < 20000; ++i)
        big += (i ? R"(,{"name": "o)" : R"({"name": "o)") + std::to_string(i) +
               R"(", "children": [{"name": "c"}]})";
    big += "]}";
    content.write("scenes/big.json", big);
    {
        SceneLoader ahead(registry, runtime->asset_library(), content.dir());
        ahead.preload({"big"});
    }  // joins its worker, whether it had finished or was stopped
    // Set before parsing begins, so this half does not depend on timing, unlike the block above,
    // which must pass whether or not the worker was done.
    const std::atomic<bool> stop{true};
    try {
        // The file name passed here is used just for the message; the text comes from memory.
        content::parse_json(big, "big.json", &stop);
        ADD_FAILURE() << "a stopped parse finished";
    } catch (const ContentError& e) {
        EXPECT_STREQ(e.what(), "big.json: reading stopped");
    }
}

TEST_F(SceneLoaderTest, SceneNamesAndMissingFiles) {
    ContentDir content;
    SceneLoader files(registry, runtime->asset_library(), content.dir());
    // A scene name is a bare name: a path to a parent folder, a slash or an extension is refused
    // with the same exception type as a bad file.
    for (const char* name : {"../secret", "a/b", "", "x.json"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(files.load(*runtime, name, 0), ContentError);
    }
    try {
        files.load(*runtime, "nothere", 0);
        ADD_FAILURE();
    } catch (const ContentError& e) {
        // Compares the whole message, so the temporary folder's path must not appear in it.
        EXPECT_STREQ(e.what(), "content/scenes/nothere.json: no such file");
    }
}

// Reads back the fixture's table kind by kind, including links between assets and values the table
// leaves out.
TEST_F(SceneLoaderTest, AssetTableMakesEveryKindAndLinksThem) {
    auto* tex = asset<Texture>("tex1");
    auto* mat = asset<Material>("mat1");
    ASSERT_TRUE(tex && mat);
    EXPECT_EQ(tex->file, "textures/a.png");
    EXPECT_EQ(mat->main_texture(), tex);
    // The table gives three numbers, [1, 0, 0]; alpha is filled in as 1.
    EXPECT_EQ(mat->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(mat->tiling, (Vec2{4, 2}));
    EXPECT_EQ(asset<Texture>("ground")->checker, 8);
    // The same pointer as the material's texture: links lead to the one shared asset and do not
    // make copies.
    EXPECT_EQ(asset<Sprite>("lock")->texture, tex);
    EXPECT_EQ(asset<Sprite>("lock")->icon, "lock");
    EXPECT_EQ(asset<SkyMaterial>("day")->top, (Color{0, 0, 1, 1}));
    EXPECT_EQ(asset<SoundClip>("horn")->length, 0.5);
    EXPECT_EQ(asset<Model>("bus")->file, "models/bus.glb");

    auto* clip = asset<AnimationClip>("door");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->loop);
    EXPECT_EQ(clip->length, 1.5);  // no length given: up to the last key
    ASSERT_EQ(clip->tracks.size(), 1u);
    EXPECT_EQ(clip->tracks[0].path, "arm");
    EXPECT_EQ(clip->tracks[0].property, "euler");
    ASSERT_EQ(clip->tracks[0].keys.size(), 2u);
    // A key is written [t, x, y, z], so [1.5, 0, 0, 80] splits into time 1.5 and value (0, 0, 80).
    EXPECT_EQ(clip->tracks[0].keys[1].t, 1.5);
    EXPECT_EQ(clip->tracks[0].keys[1].value, (Vec3{0, 0, 80}));
}

// Scenes and other assets hold plain pointers to assets, so a redefinition has to change the
// existing object and not put a new one in its place.
TEST_F(SceneLoaderTest, LoadingAssetsAgainUpdatesInPlaceAndAdds) {
    auto* tex = asset<Texture>("tex1");
    auto* mat = asset<Material>("mat1");
    // Copied before the reload, since mat points at the very object that is about to change.
    const unsigned version = mat->version();
    std::size_t before = runtime->asset_library().size();
    loader->load_assets_text(R"({"textures": {"tex1": {"file": "textures/b.png"}, "new": {}},
                                 "materials": {"mat1": {"color": "#00ff00"}}})",
                             "more.json");
    EXPECT_EQ(asset<Texture>("tex1"), tex);
    EXPECT_EQ(tex->file, "textures/b.png");
    EXPECT_EQ(asset<Material>("mat1"), mat);
    EXPECT_EQ(mat->color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(mat->main_texture(), nullptr);  // a new definition replaces the whole asset
    EXPECT_GT(mat->version(), version);       // so the renderer sees the change
    // The sprite is not in the second table, and its link still holds because tex1 kept its
    // address.
    EXPECT_EQ(asset<Sprite>("lock")->texture, tex);
    // Three assets are defined, but tex1 and mat1 existed already, so just "new" adds to the size.
    EXPECT_EQ(runtime->asset_library().size(), before + 1);
}

// A table is taken as a whole or not at all. The cases run against the fixture's assets, which is
// why "mat1" can clash with a name already in the library.
TEST_F(SceneLoaderTest, BadAssetTablesChangeNothing) {
    const std::vector<BadCase> cases = {
        {"syntax error", "{\"textures\": {\"t\": {]}}", {"assets.json:1:"}},
        {"not an object", "[1]", {"assets.json: the asset table must be an object"}},
        {"unknown kind",
         R"({"texturs": {}})",
         {"assets.json: unknown asset kind \"texturs\" (did you mean \"textures\"?)"}},
        {"unknown field",
         R"({"textures": {"t": {"fille": "a.png"}}})",
         {"assets.json: textures.t: fille: unknown field (did you mean \"file\"?)"}},
        {"wrong type",
         R"({"textures": {"t": {"checker": "8"}}})",
         {"assets.json: textures.t: checker: wrong type: expected an integer"}},
        {"missing asset",
         R"({"materials": {"m": {"main_texture": "nope"}}})",
         {"assets.json: materials.m: main_texture: no texture named \"nope\""}},
        {"wrong kind",
         R"({"sprites": {"s": {"texture": "mat1"}}})",
         {"assets.json: sprites.s: texture: asset \"mat1\" is a material, not a texture"}},
        {"file outside content",
         R"({"sounds": {"s": {"file": "../../etc/passwd"}}})",
         {"sounds.s: file: expected a path below content/"}},
        {"absolute file",
         R"({"models": {"m": {"file": "/etc/passwd"}}})",
         {"models.m: file: expected a path below content/"}},
        {"name used twice",
         R"({"textures": {"x": {}}, "materials": {"x": {}}})",
         {"the name is also used by materials.x"}},
        {"name already another kind",
         R"({"textures": {"mat1": {}}})",
         {"textures.mat1: the library already has \"mat1\" as a material"}},
        {"track property",
         R"({"clips": {"c": {"tracks": [{"property": "rot", "keys": [[0, 0, 0, 0]]}]}}})",
         {"clips.c: tracks[0].property: expected position, euler or scale, found \"rot\""}},
        {"track times",
         R"({"clips": {"c": {"tracks": [{"property": "scale", "keys": [[1, 0, 0, 0], [0.5, 1, 1, 1]]}]}}})",
         {"clips.c: tracks[0].keys[1]: key times must ascend"}},
        {"track key shape",
         R"({"clips": {"c": {"tracks": [{"property": "scale", "keys": [[1, 0, 0]]}]}}})",
         {"clips.c: tracks[0].keys[0]: wrong type: expected a key [t, x, y, z]"}},
        {"track without keys",
         R"({"clips": {"c": {"tracks": [{"property": "scale"}]}}})",
         {"clips.c: tracks[0].keys: missing field"}},
        // One good new asset next to a bad one: neither goes in.
        {"partly good",
         R"({"textures": {"fine": {}, "bad": {"checker": -1}}, "materials": {"mat1": {"unlit": true}}})",
         {"textures.bad: checker: expected 0 or more squares"}},
    };
    // Measured after the fixture's own table went in and compared once after all cases, so an
    // entry leaking from one of them shows up at the end.
    std::size_t before = runtime->asset_library().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message = asset_error_of(c.text);
        for (const auto& f : c.fragments) EXPECT_NE(message.find(f), std::string::npos) << message;
    }
    EXPECT_EQ(runtime->asset_library().size(), before);
    // The last case defines "fine" correctly beside a texture with checker -1; the valid one must
    // not be added by itself.
    EXPECT_EQ(asset<Texture>("fine"), nullptr);
    // The same case also redefines mat1 with unlit true. The size check cannot see a changed
    // existing asset, so its value is checked here.
    EXPECT_FALSE(asset<Material>("mat1")->unlit);
}

}  // namespace
}  // namespace cb
