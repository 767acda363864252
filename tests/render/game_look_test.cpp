// What can break silently in the shipped game's look, checked on its own levels by the
// pixels drawn: brake lamps, indicators, headlights by night and not by day, the bus's
// shadow, the cockpit's gear display, and no two-colour tiling left in any texture the 3D
// scenes wear.
#ifdef CITYBUS_HAVE_DESKTOP

#include <set>
#include <sstream>

#include "../app/fresh_options.h"
#include "app/core/app.h"
#include "app/hosts/headless/headless.h"
#include "app/script/script.h"
#include "citybus_paths.h"
#include "engine/asset_library.h"
#include "engine/runtime.h"
#include "engine/temp_dir.h"
#include "platform/light.h"
#include "render/gl_fixture.h"
#include "render/texture_image.h"

namespace cb::test {
namespace {

constexpr int kW = 640, kH = 360;

class GameLook : public GlTest {
  protected:
    // Enters `level` as a player comes, starts the engine and runs the script lines `then`;
    // at the end runs `at_end` on the app and returns what each of its shot() calls drew.
    std::vector<render::Bitmap> play(const std::string& level, int quality,
                                     const std::function<void(App&)>& at_end,
                                     const std::string& then = "") {
        TempDir dir;
        Options o = fresh_headless_options(dir.path());
        std::ostringstream out, err;
        Headless h(o, out, err);
        shots_.clear();
        h.at_end = [&](App& app) {
            app.runtime().store().set(graphics_quality::kMeasuredKey, 1);
            app.runtime().store().set(graphics_quality::kKey, quality);
            app_ = &app;
            at_end(app);
            app_ = nullptr;
        };
        auto script = parse_script(
            "store set help_seen 1\nstore set graphics_measured 1\nstore set graphics_quality " +
            std::to_string(quality) +
            "\nconsent accept\nwait 7.1\npress startgamee.play\nwait "
            "7.1\nlevel " +
            level + "\nwait 1\npress gameplay.startbus\nwait 2.5\n" + then);
        int status = h.run(std::get<std::vector<ScriptCommand>>(script));
        EXPECT_EQ(status, 0) << err.str();
        return shots_;
    }
    // The frame as the player sees it (HUD and all), after `frames` more game frames.
    void shot(int frames = 1) {
        for (int i = 0; i < frames; ++i) app_->frame(1.0 / 60);
        render::OffscreenTarget target(kW, kH);
        Runtime& rt = app_->runtime();
        rt.input_state().screen = {kW, kH};
        renderer().forget_scene_objects();
        renderer().render(rt, kW, kH, target.id());
        shots_.push_back(render::read_pixels(target.id(), kW, kH));
        if (const char* dir = std::getenv("CITYBUS_TEST_PNG_DIR")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string ignored;
            render::write_png(std::filesystem::path(dir) / (std::string(info->name()) + "." +
                                                            std::to_string(++saved_) + ".png"),
                              shots_.back(), ignored);
        }
    }
    static GameObject* bus(App& app) {
        for (Scene* s : app.runtime().live_scenes())
            for (GameObject* o : s->roots())
                if (o->name() == "Bus") return o;
        return nullptr;
    }
    template <class T>
    static void each_below(GameObject& o, const std::function<void(T&)>& f) {
        if (auto* c = o.get_component<T>()) f(*c);
        for (GameObject* child : o.children()) each_below<T>(*child, f);
    }

  private:
    App* app_ = nullptr;
    std::vector<render::Bitmap> shots_;
    int saved_ = 0;
};

// Pixels of `b` that `pred(a pixel, b pixel)` picks out.
int count_changed(const render::Bitmap& a, const render::Bitmap& b,
                  const std::function<bool(Px, Px)>& pred) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (pred(pixel(a, x, y), pixel(b, x, y))) ++n;
    return n;
}

bool lit_red(Px before, Px after) {
    return after.r > before.r + 50 && after.r > after.g + 60;
}
bool lit_amber(Px before, Px after) {
    return after.r > before.r + 40 && after.r > 150 && after.g > 70 && after.b < after.g;
}
bool brighter(Px before, Px after, int by) {
    return after.r + after.g + after.b > before.r + before.g + before.b + 3 * by;
}

TEST_F(GameLook, BrakeLampsAreLitWhileBrakingAndNotOtherwise) {
    auto shots = play("pk 1", graphics_quality::kMedium, [&](App& app) {
        shot(2);
        app.runtime().input_state().keys["down"] = true;
        shot(3);
        app.runtime().input_state().keys["down"] = false;
        shot(3);
    });
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_GT(count_changed(shots[0], shots[1], lit_red), 20);
    EXPECT_LT(count_changed(shots[0], shots[2], lit_red), 3);
}

TEST_F(GameLook, AnIndicatorBlinks) {
    auto shots = play("pk 1", graphics_quality::kMedium, [&](App& app) {
        shot(1);
        GameObject* b = bus(app);
        ASSERT_TRUE(b);
        // The game's left indicator object, as its button switches it.
        GameObject* left = b->find("left_ind_light");
        ASSERT_TRUE(left);
        left->set_active(true);
        for (int i = 0; i < 6; ++i) shot(12);  // a fifth of a second apart
    });
    ASSERT_EQ(shots.size(), 7u);
    int lit = 0, dark = 0;
    for (std::size_t i = 1; i < shots.size(); ++i)
        (count_changed(shots[0], shots[i], lit_amber) > 8 ? lit : dark)++;
    EXPECT_GE(lit, 2);
    EXPECT_GE(dark, 2);
}

TEST_F(GameLook, HeadlightsLightTheRoadAtNightAndNotByDay) {
    struct Case {
        const char* level;
        bool lights_road;
    };
    for (Case c : {Case{"pk 2", true}, Case{"pk 1", false}}) {
        SCOPED_TRACE(c.level);
        auto shots = play(
            c.level, graphics_quality::kMedium,
            [&](App& app) {
                shot(1);
                GameObject* b = bus(app);
                ASSERT_TRUE(b);
                each_below<Light>(*b, [](Light& l) { l.set_enabled(false); });
                shot(0);
            },
            "press gameplay.headlights\nframes 2\n");
        ASSERT_EQ(shots.size(), 2u);
        int lit =
            count_changed(shots[1], shots[0], [](Px off, Px on) { return brighter(off, on, 20); });
        if (c.lights_road)
            EXPECT_GT(lit, 200);
        else
            EXPECT_LT(lit, 30);
    }
}

TEST_F(GameLook, TheBusCastsAShadowUnderTheSun) {
    for (int quality : {graphics_quality::kLow, graphics_quality::kMedium}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        auto shots = play("pk 1", quality, [&](App& app) {
            shot(1);
            GameObject* b = bus(app);
            ASSERT_TRUE(b);
            each_below<MeshRenderer>(*b, [](MeshRenderer& m) { m.cast_shadows = false; });
            shot(0);
        });
        ASSERT_EQ(shots.size(), 2u);
        // Where the shadow was, the road is brighter without it.
        int shadow = count_changed(shots[0], shots[1],
                                   [](Px with, Px without) { return brighter(with, without, 15); });
        EXPECT_GT(shadow, 300);
    }
}

// A pixel counted from the image's top row (read_pixels gives them bottom up).
Px from_top(const render::Bitmap& img, int x, int y) {
    return pixel(img, x, img.height - 1 - y);
}

// Pixels in the rectangle [x0, x1) x [y0, y1) of `img`, rows from the top, that `pred`
// picks out.
int count_in(const render::Bitmap& img, int x0, int y0, int x1, int y1,
             const std::function<bool(Px)>& pred) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pred(from_top(img, x, y))) ++n;
    return n;
}

// From the driver's seat, at the low quality and by night: the gear display lights the
// gear the bus is in, and the dashboard reads as more than a black slab.
TEST_F(GameLook, TheCockpitLightsTheGearAndReadsByNight) {
    auto shots = play(
        "pk 2", graphics_quality::kLow,
        [&](App& app) {
            shot(1);
            app.runtime().input_state().keys_pressed_this_frame["q"] = true;
            shot(1);
            app.runtime().input_state().keys_pressed_this_frame.clear();
            shot(1);
        },
        "gear D\npress gameplay.switchcamera\nframes 2\n");
    ASSERT_EQ(shots.size(), 3u);
    // The gear display sits left of the dial, above the HUD's speedometer.
    auto green = [](Px p) { return p.g > 170 && p.g > p.r + 80 && p.g > p.b + 60; };
    auto white = [](Px p) { return p.r > 170 && p.g > 170 && p.b > 170; };
    const int x0 = kW * 41 / 100, x1 = kW * 52 / 100, y0 = kH * 60 / 100, y1 = kH * 72 / 100;
    EXPECT_GT(count_in(shots[0], x0, y0, x1, y1, green), 15) << "D lit in drive";
    EXPECT_LT(count_in(shots[2], x0, y0, x1, y1, green), 3) << "D dark in neutral";
    EXPECT_GT(count_in(shots[2], x0, y0, x1, y1, white),
              count_in(shots[0], x0, y0, x1, y1, white) + 15)
        << "N lit in neutral";
    // The dashboard right of the instruments, left of the HUD's gear lever.
    int sum = 0, n = 0;
    for (int y = kH * 64 / 100; y < kH * 72 / 100; ++y)
        for (int x = kW * 64 / 100; x < kW * 76 / 100; ++x, ++n) {
            Px p = from_top(shots[0], x, y);
            sum += p.r + p.g + p.b;
        }
    EXPECT_GT(sum / (3 * n), 32) << "the dashboard's mean brightness";
}

// The most frequent two colours of an image and how much of it they cover.
double two_colour_share(const render::Bitmap& img) {
    std::map<std::uint32_t, int> counts;
    for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        // Near colours count as one, so noise does not hide a two-tone pattern.
        std::uint32_t key =
            (img.rgba[i] >> 3) << 10 | (img.rgba[i + 1] >> 3) << 5 | (img.rgba[i + 2] >> 3);
        ++counts[key];
    }
    std::vector<int> n;
    n.reserve(counts.size());
    for (auto& [_, k] : counts) n.push_back(k);
    std::sort(n.rbegin(), n.rend());
    int top = n.size() > 0 ? n[0] : 0;
    top += n.size() > 1 ? n[1] : 0;
    return static_cast<double>(top) /
           static_cast<double>(std::max<std::size_t>(1, img.rgba.size() / 4));
}

TEST_F(GameLook, NoTextureA3DSceneWearsIsATwoColourTiling) {
    int checked = 0;
    play("pk 1", graphics_quality::kMedium, [&](App& app) {
        std::set<const Texture*> worn;
        auto& assets = static_cast<const AssetLibrary&>(app.runtime().assets());
        assets.each([&](const Asset& a) {
            if (auto* m = dynamic_cast<const Material*>(&a); m && m->main_texture())
                worn.insert(m->main_texture());
        });
        for (const Texture* t : worn) {
            SCOPED_TRACE(t->name());
            EXPECT_EQ(t->checker, 0);
            if (t->file.empty()) continue;
            std::string error;
            auto img = render::make_texture_image(*t, CITYBUS_CONTENT_DIR, error);
            EXPECT_TRUE(error.empty()) << error;
            EXPECT_LT(two_colour_share(img), 0.9);
            ++checked;
        }
    });
    EXPECT_GT(checked, 5);
}

}  // namespace
}  // namespace cb::test

#endif
