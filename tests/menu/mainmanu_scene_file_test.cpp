// The menu's scene file as designers ship it (content/scenes/mainmanu.json with
// content/assets.json): every field of the menu's behaviours names something that exists,
// every handler has its button, the panels start as the menu expects, and the layout lets a
// shown lock take the tap meant for the button under it. The UI tree is rebuilt here from
// the file (names, activity, rects, images, button bindings) so the engine's own event
// system does the hit-testing.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/event_system.h"
#include "engine/fixture.h"
#include "menu/cameraaa_rotatee.h"
#include "menu/field_binding.h"
#include "menu/mainmanu.h"
#include "menu/parkinglevelockimg.h"
#include "menu/picklevellockimg.h"
#include "platform/vehicle.h"

namespace cb::test {
namespace {

using Json = nlohmann::json;

Json read_json(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file);
    return Json::parse(in);
}

class MenuSceneFile : public ::testing::Test {
  protected:
    MenuSceneFile()
        : scene_json(read_json(std::string(CITYBUS_CONTENT_DIR) + "/scenes/mainmanu.json")),
          assets(read_json(std::string(CITYBUS_CONTENT_DIR) + "/assets.json")) {
        for (const Json& o : scene_json.at("objects")) index(o, "");
    }

    void index(const Json& o, const std::string& parent) {
        std::string path = parent.empty() ? o.at("name").get<std::string>()
                                          : parent + "/" + o.at("name").get<std::string>();
        objects[path] = &o;
        if (o.contains("children"))
            for (const Json& c : o["children"]) index(c, path);
    }
    const Json* component(const std::string& path, const std::string& type) const {
        auto it = objects.find(path);
        if (it == objects.end()) return nullptr;
        for (const Json& c : it->second->at("components"))
            if (c.at("type") == type) return &c;
        return nullptr;
    }
    bool has_asset(const std::string& kind, const std::string& name) const {
        static const std::map<std::string, std::string> sections{
            {"material", "materials"}, {"texture", "textures"}, {"sprite", "sprites"},
            {"sound", "sounds"},       {"clip", "clips"},       {"sky", "skies"}};
        auto s = sections.find(kind);
        return s != sections.end() && assets.contains(s->second) &&
               assets[s->second].contains(name);
    }

    // Checks the file's values of a component of type T against what T declares.
    template <class T>
    void check_fields(const std::string& path) {
        T declared;
        const Json* json = component(path, T::kTypeName);
        ASSERT_NE(json, nullptr) << "no " << T::kTypeName << " on " << path;
        struct Checker final : FieldVisitor {
            MenuSceneFile& t;
            const Json& j;
            std::string where;
            std::set<std::string> seen;
            Checker(MenuSceneFile& test, const Json& json, std::string w)
                : t(test), j(json), where(std::move(w)) {}
            void check_ref(const std::string& name, const FieldRef& ref, const Json& value) {
                if (std::holds_alternative<GameObject**>(ref)) {
                    EXPECT_TRUE(t.objects.count(value.get<std::string>()))
                        << where << name << ": no object " << value;
                } else if (auto* c = std::get_if<ComponentRef>(&ref)) {
                    EXPECT_NE(t.component(value.get<std::string>(), c->type), nullptr)
                        << where << name << ": no " << c->type << " on " << value;
                } else if (auto* a = std::get_if<AssetRef>(&ref)) {
                    EXPECT_TRUE(t.has_asset(a->kind, value.get<std::string>()))
                        << where << name << ": no " << a->kind << " " << value;
                }
            }
            void visit(std::string_view name, FieldRef ref) override {
                std::string n(name);
                seen.insert(n);
                bool reference = std::holds_alternative<GameObject**>(ref) ||
                                 std::holds_alternative<ComponentRef>(ref) ||
                                 std::holds_alternative<AssetRef>(ref) ||
                                 std::holds_alternative<ListRef>(ref);
                if (!j.contains(n)) {
                    // Behaviours never test their references: the scene must set every one.
                    EXPECT_FALSE(reference) << where << n << " is not set";
                    return;
                }
                if (auto* l = std::get_if<ListRef>(&ref)) {
                    ASSERT_TRUE(j[n].is_array()) << where << n;
                    l->resize(1);
                    for (const Json& e : j[n]) check_ref(n, l->at(0), e);
                } else if (reference) {
                    check_ref(n, ref, j[n]);
                }
            }
        } checker(*this, *json, path + ": " + T::kTypeName + ".");
        declared.fields(checker);
        for (auto& [key, _] : json->items())
            EXPECT_TRUE(key == "type" || checker.seen.count(key))
                << path << ": unknown field " << key;
    }

    Json scene_json;
    Json assets;
    std::map<std::string, const Json*> objects;
};

TEST_F(MenuSceneFile, EveryFieldOfTheMenusBehavioursNamesWhatExists) {
    check_fields<mainmanu>("menu");
    check_fields<picklevellockimg>("Canvas/pick_levels");
    check_fields<parkinglevelockimg>("Canvas/parking_levels");
    check_fields<CameraaaRotatee>("showroom/spot");
    check_fields<ShowroomCamera>("showroom/camera");
    EXPECT_EQ(assets["materials"]["mat1"]["main_texture"], "bus_paint1");
}

TEST_F(MenuSceneFile, EveryHandlerHasAButtonAndEveryBindingAHandler) {
    mainmanu menu;
    std::vector<std::string> names = handler_names(menu);
    std::set<std::string> handlers(names.begin(), names.end());
    std::set<std::string> bound;
    for (auto& [path, o] : objects)
        for (const Json& c : o->at("components"))
            if (c.at("type") == "Button")
                for (const Json& b : c.at("on_click")) {
                    std::string h = b.get<std::string>();
                    ASSERT_EQ(h.rfind("mainmanu.", 0), 0u) << path << ": " << h;
                    EXPECT_TRUE(handlers.count(h.substr(9))) << path << ": no handler " << h;
                    bound.insert(h.substr(9));
                }
    for (const auto& h : handlers) EXPECT_TRUE(bound.count(h)) << "no button calls " << h;
}

TEST_F(MenuSceneFile, OnlyTheMainPanelIsShownAtLoad) {
    std::vector<std::string> shown;
    for (const Json& c : objects.at("Canvas")->at("children"))
        if (c.value("active", true)) shown.push_back(c.at("name"));
    EXPECT_EQ(shown, std::vector<std::string>{"main"});
    EXPECT_TRUE(objects.at("Canvas/main/sound_off")->value("active", true));
    EXPECT_FALSE(objects.at("Canvas/main/sound_on")->value("active", true));
    EXPECT_FALSE(objects.at("Canvas/showroom/sorry")->value("active", true));
    EXPECT_FALSE(objects.at("Canvas/showroom/purchased")->value("active", true));
}

// ---- The layout, hit-tested by the engine

class MenuLayout : public MenuSceneFile {
  protected:
    MenuLayout()
        : app({{"mainmanu", [this](Scene& s) {
                    for (const Json& o : scene_json.at("objects")) build(s, o, nullptr);
                }}}) {
        app.start();
    }

    void build(Scene& s, const Json& j, GameObject* parent) {
        GameObject& o = s.create_object(j.at("name"), parent);
        o.set_active(j.value("active", true));
        for (const Json& c : j.at("components")) {
            const std::string type = c.at("type");
            if (type == "Canvas") {
                Canvas& canvas = s.add<Canvas>(o);
                auto r = c.at("reference_resolution");
                canvas.reference_resolution = {r[0], r[1]};
            } else if (type == "Rect") {
                Rect& r = s.add<Rect>(o);
                auto v2 = [&](const char* k, Vec2& out) {
                    if (c.contains(k)) out = {c[k][0], c[k][1]};
                };
                v2("anchor_min", r.anchor_min);
                v2("anchor_max", r.anchor_max);
                v2("pivot", r.pivot);
                v2("position", r.position);
                v2("size", r.size);
            } else if (type == "Image") {
                s.add<Image>(o).raycast_target = c.value("raycast_target", true);
            } else if (type == "Button") {
                Button& b = s.add<Button>(o);
                for (const Json& h : c.at("on_click")) b.on_click.push_back({nullptr, h, {}});
            }
        }
        if (j.contains("children"))
            for (const Json& c : j["children"]) build(s, c, &o);
    }
    GameObject& at(const std::string& path) { return *app.scene().find(path); }
    Rect2 screen(const std::string& path) {
        return EventSystem::screen_rect(*at(path).get_component<Rect>(),
                                        app.runtime->input_state().screen);
    }
    // The object a press at the centre of `path` reaches first.
    GameObject* hit_at_centre_of(const std::string& path) {
        Vec2 c = screen(path).center();
        auto targets =
            EventSystem::hit_targets(app.runtime->live_scenes(), app.runtime->input_state().screen);
        for (auto it = targets.rbegin(); it != targets.rend(); ++it)
            if (it->screen.contains(c)) return it->object;
        return nullptr;
    }
    void show_only(const std::string& panel) {
        for (GameObject* c : at("Canvas").children()) c->set_active(c->name() == panel);
    }

    SceneFixture app;
};

TEST_F(MenuLayout, EveryShownButtonTakesATapAtItsCentreAndFitsOnTheScreen) {
    const Rect2 canvas{{0, 0}, app.runtime->input_state().screen};
    for (GameObject* panel : std::vector<GameObject*>(at("Canvas").children())) {
        show_only(panel->name());
        for (auto& o : app.scene().objects()) {
            if (!o->active_in_hierarchy() || !o->get_component<Button>()) continue;
            // Of a pair that shares a place (the two sound buttons) only one is shown.
            Rect2 r = screen(o->path());
            EXPECT_TRUE(canvas.contains(r.min) && canvas.contains(r.max))
                << o->path() << " leaves the screen";
            std::string path = o->path();
            bool locked =
                path.find("/level") != std::string::npos || path == "Canvas/showroom/next";
            if (!locked) {
                EXPECT_EQ(hit_at_centre_of(path), o.get()) << path << " is covered";
            }
        }
    }
}

TEST_F(MenuLayout, AShownLockTakesTheTapMeantForTheButtonUnderIt) {
    for (const char* panel : {"pick_levels", "parking_levels"}) {
        show_only(panel);
        const std::string p = std::string("Canvas/") + panel;
        for (int i = 1; i <= 10; ++i) {
            const std::string n = std::to_string(i);
            GameObject& lock = at(p + "/lock" + n);
            EXPECT_EQ(lock.active_self(), i != 1) << p << ": level 1 has no lock shown";
            lock.set_active(true);
            EXPECT_EQ(hit_at_centre_of(p + "/level" + n), &lock) << p << "/lock" << n;
            lock.set_active(false);
            EXPECT_EQ(hit_at_centre_of(p + "/level" + n), &at(p + "/level" + n))
                << p << "/level" << n;
        }
    }
    show_only("showroom");
    EXPECT_EQ(hit_at_centre_of("Canvas/showroom/next"), &at("Canvas/showroom/lock"));
    at("Canvas/showroom/lock").set_active(false);
    EXPECT_EQ(hit_at_centre_of("Canvas/showroom/next"), &at("Canvas/showroom/next"));
}

TEST_F(MenuLayout, TheLoadingPanelAndTheAdNoticeCoverEverything) {
    for (const char* cover : {"loading", "ad_loading"}) {
        show_only("main");
        at(std::string("Canvas/") + cover).set_active(true);
        for (const char* b : {"play", "exit", "free_coins", "rate", "privacy", "sound_off"})
            EXPECT_NE(hit_at_centre_of(std::string("Canvas/main/") + b),
                      &at(std::string("Canvas/main/") + b))
                << cover << " lets " << b << " through";
    }
}

}  // namespace
}  // namespace cb::test
