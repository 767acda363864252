// The menu's scene file as designers ship it (content/scenes/mainmanu.json with
// content/assets.json): it loads, every handler has its button, the panels start as the
// menu expects, and the layout lets a shown lock take the tap meant for the button under it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "menu/field_binding.h"
#include "menu/mainmanu.h"
#include "menu/menu_fixture.h"
#include "platform/mesh.h"

namespace cb::test {
namespace {

// Runs the checks against the loaded scene file. A load that throws fails in SetUp, so the test
// body does not run on a half-built menu.
class MenuSceneFile : public MenuFixture {
  protected:
    void SetUp() override { ASSERT_NO_THROW(enter_menu()); }

    // Uses the same rectangle and screen size as the fixture's tap(), so positions checked here
    // are the ones taps land on. The path must name an object with a Rect, which is dereferenced
    // unchecked.
    Rect2 screen(const std::string& path) {
        return EventSystem::screen_rect(*at(path).get_component<Rect>(),
                                        app.runtime->input_state().screen);
    }
    // The object a press at the centre of `path` reaches first.
    GameObject* hit_at_centre_of(const std::string& path) {
        // Targets are walked from last to first, since the last one is on top, and the first whose
        // rectangle contains the centre wins. Null means no target lies at that point.
        Vec2 c = screen(path).center();
        auto targets =
            EventSystem::hit_targets(app.runtime->live_scenes(), app.runtime->input_state().screen);
        for (auto it = targets.rbegin(); it != targets.rend(); ++it)
            if (it->screen.contains(c)) return it->object;
        return nullptr;
    }
    // Sets the active flag of the Canvas's direct children only; a name that matches none of them
    // hides them all.
    void show_only(const std::string& panel) {
        for (GameObject* c : at("Canvas").children()) c->set_active(c->name() == panel);
    }
};

// Checks both directions: each binding must name a declared handler, and each declared handler
// must have a button. Names are collected in a set, so several buttons may share one handler.
TEST_F(MenuSceneFile, EveryHandlerHasAButtonAndEveryBindingAHandler) {
    std::vector<std::string> names = handler_names(menu());
    std::set<std::string> handlers(names.begin(), names.end());
    std::set<std::string> bound;
    for (auto& o : app.scene().objects())
        if (auto* b = o->get_component<Button>())
            for (auto& binding : b->on_click) {
                // The settings page's buttons call its own behaviour; every one is bound.
                if (binding.handler.rfind("SettingsPanel.", 0) == 0) {
                    EXPECT_TRUE(binding.call) << o->path() << ": " << binding.handler;
                    continue;
                }
                // rfind at position 0 is a prefix test. It must hold before substr(9), which drops
                // the nine characters of "mainmanu.", so "mainmanu.pk_level1" is looked up as
                // "pk_level1".
                ASSERT_EQ(binding.handler.rfind("mainmanu.", 0), 0u) << o->path();
                EXPECT_TRUE(handlers.count(binding.handler.substr(9))) << o->path();
                bound.insert(binding.handler.substr(9));
            }
    for (const auto& h : handlers) EXPECT_TRUE(bound.count(h)) << "no button calls " << h;
}

TEST_F(MenuSceneFile, OnlyTheMainPanelIsShownAtLoad) {
    std::vector<std::string> panels;
    for (GameObject* c : at("Canvas").children())
        if (c->active_self()) panels.push_back(c->name());
    EXPECT_EQ(panels, std::vector<std::string>{"main"});
    EXPECT_TRUE(shown("Canvas/main/sound_off"));
    // These look at the object's own flag, because the showroom is hidden at load and its children
    // would count as not shown whatever their own setting.
    EXPECT_FALSE(at("Canvas/main/sound_on").active_self());
    EXPECT_FALSE(at("Canvas/showroom/sorry").active_self());
    EXPECT_FALSE(at("Canvas/showroom/purchased").active_self());
}

// Compares material pointers, not looks: all six bodies must hold the very same Material, so that
// one change of its texture repaints whichever body is on show.
TEST_F(MenuSceneFile, TheBusIsDrawnWithTheSharedPaint) {
    for (const char* kind : {"city", "coach", "school", "electric", "retro", "double"})
        EXPECT_EQ(at(std::string("showroom/turntable/bus/bodies/") + kind + "/body")
                      .get_component<MeshRenderer>()
                      ->material,
                  mat1)
            << kind;
    EXPECT_EQ(paint(), &texture(1));
}

TEST_F(MenuSceneFile, EveryShownButtonTakesATapAtItsCentreAndFitsOnTheScreen) {
    const Rect2 canvas{{0, 0}, app.runtime->input_state().screen};
    // Panels are shown one at a time so that they cannot cover each other's buttons. The loop
    // walks a copy of the child list, which stays the same whatever showing a panel sets off.
    for (GameObject* panel : std::vector<GameObject*>(at("Canvas").children())) {
        show_only(panel->name());
        for (auto& o : app.scene().objects()) {
            if (!o->active_in_hierarchy() || !o->get_component<Button>()) continue;
            const std::string path = o->path();
            Rect2 r = screen(path);
            // With both opposite corners inside the canvas, the whole rectangle is.
            EXPECT_TRUE(canvas.contains(r.min) && canvas.contains(r.max))
                << path << " leaves the screen";
            // Locks cover the level buttons and the showroom's next button on purpose.
            bool lockable =
                path.find("/level") != std::string::npos || path == "Canvas/showroom/next";
            if (!lockable) {
                EXPECT_EQ(hit_at_centre_of(path), o.get()) << path << " is covered";
            }
        }
    }
}

// For every level the lock is shown and then hidden by hand, so both outcomes are tested whatever
// state it loaded in. At load, locks 2 to 10 are up and lock 1 is not.
TEST_F(MenuSceneFile, AShownLockTakesTheTapMeantForTheButtonUnderIt) {
    for (const char* panel : {"pick_levels", "parking_levels"}) {
        show_only(panel);
        const std::string p = std::string("Canvas/") + panel;
        for (int i = 1; i <= 10; ++i) {
            const std::string n = std::to_string(i);
            GameObject& lock = at(p + "/lock" + n);
            EXPECT_EQ(lock.active_self(), i != 1) << p << ": only level 1 starts open";
            lock.set_active(true);
            EXPECT_EQ(hit_at_centre_of(p + "/level" + n), &lock) << p << "/lock" << n;
            lock.set_active(false);
            EXPECT_EQ(hit_at_centre_of(p + "/level" + n), &at(p + "/level" + n))
                << p << "/level" << n;
        }
    }
    show_only("showroom");
    at("Canvas/showroom/lock").set_active(true);
    EXPECT_EQ(hit_at_centre_of("Canvas/showroom/next"), &at("Canvas/showroom/lock"));
    at("Canvas/showroom/lock").set_active(false);
    EXPECT_EQ(hit_at_centre_of("Canvas/showroom/next"), &at("Canvas/showroom/next"));
}

// show_only also hides the cover left by the previous round, so each one is tested alone over the
// main panel.
TEST_F(MenuSceneFile, TheLoadingPanelAndTheAdNoticeCoverEverything) {
    for (const char* cover : {"loading", "ad_loading"}) {
        show_only("main");
        at(std::string("Canvas/") + cover).set_active(true);
        for (const char* b : {"play", "exit", "free_coins", "rate", "privacy", "sound_off"}) {
            const std::string path = std::string("Canvas/main/") + b;
            EXPECT_NE(hit_at_centre_of(path), &at(path)) << cover << " lets " << b << " through";
        }
    }
}

// press() only finds buttons that are shown, so the level panel has to be opened first.
TEST_F(MenuSceneFile, TheLoadingBarFillsOverTheLastSevenSecondsOfTheLevelWait) {
    show_only("pick_levels");
    frames(1);
    press("pk_level1");
    // The full bar is 8 narrower than its background, a margin of 4 at each end; the left one is
    // checked below.
    const float full = screen("Canvas/loading/bar_bg").size().x - 8;
    // The bar starts at the ad notice (3 s), runs from 5.5 s and is full as the level loads.
    struct Moment {
        // Times count from the press. Filling starts at 5.5 s and takes 7 s, so at 9.0 s the share
        // is 3.5 / 7, or half, and at 12.0 s it is 6.5 / 7, about 0.93.
        double at;
        float fill;
    } moments[] = {{4.0, 0}, {9.0, 3.5f / 7}, {12.0, 6.5f / 7}};
    double now = 0;
    for (const Moment& m : moments) {
        // run_for takes a duration, so the moments become steps of 4, 5 and 3 seconds.
        run_for(m.at - now);
        now = m.at;
        ASSERT_TRUE(shown("Canvas/loading/bar")) << m.at;
        // A tolerance of 0.02 of the full width is 0.14 s of filling, which leaves room for the
        // frames that press() and run_for add.
        EXPECT_NEAR(screen("Canvas/loading/bar").size().x / full, m.fill, 0.02f) << m.at << " s";
        EXPECT_NEAR(screen("Canvas/loading/bar").min.x, screen("Canvas/loading/bar_bg").min.x + 4,
                    0.5f)
            << "it grows from the left";
    }
}

}  // namespace
}  // namespace cb::test
