// `citybus --screenshot` end to end: the binary draws a scripted run offscreen and writes a
// PNG; the same script run in-process says where the scene put its UI, and the picture must
// show it there. Each case ends on another screen of the game.
#ifdef CITYBUS_HAVE_DESKTOP

#include <gtest/gtest.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "../app/fresh_options.h"
#include "app/hosts/desktop/desktop_overlay.h"
#include "app/hosts/headless/headless.h"
#include "app/script/script.h"
#include "citybus_paths.h"
#include "engine/event_system.h"
#include "engine/temp_dir.h"
#include "render/canvas_drawer.h"
#include "render/icons.h"

extern char** environ;

namespace cb::test {
namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top, as in the file
    // At screen pixels with the origin bottom-left, as the engine counts.
    Color at(Vec2 p) const {
        int x = std::clamp(static_cast<int>(p.x), 0, width - 1);
        int y = std::clamp(height - 1 - static_cast<int>(p.y), 0, height - 1);
        const auto* q = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) *
                              4];
        return {q[0] / 255.0f, q[1] / 255.0f, q[2] / 255.0f, 1};
    }
};

bool close_to(Color a, Color b, float tolerance = 0.1f) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string describe(Color c) {
    std::ostringstream s;
    s << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    return s.str();
}

// An image the scene draws in a plain colour (a panel, a button face, an icon), and where
// that colour must show.
struct Face {
    std::string path;
    Rect2 rect;
    Color colour;
    std::vector<Vec2> samples;
};

// What the in-process run of the script found at its end.
struct Expected {
    std::string scene;
    Vec2 screen;
    std::vector<Face> faces;
    std::vector<Rect2> banners;
    DesktopOverlay::Layout overlay;
};

bool descends_from(const GameObject& o, const GameObject& ancestor) {
    for (const GameObject* p = o.parent(); p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// Drawn UI in drawing order (canvases by sort order, then hierarchy).
struct Drawn {
    const GameObject* object;
    Rect2 rect;
};
void collect_drawn(const GameObject& o, Vec2 screen, std::vector<Drawn>& out) {
    if (!o.active_in_hierarchy()) return;
    auto* r = o.get_component<Rect>();
    auto* img = o.get_component<Image>();
    auto* label = o.get_component<Label>();
    if (r && ((img && img->enabled() && img->color.a > 0) ||
              (label && label->enabled() && !label->text.empty())))
        out.push_back({&o, EventSystem::screen_rect(*r, screen)});
    for (auto* c : o.children()) collect_drawn(*c, screen, out);
}

Expected expected_from(App& app) {
    Runtime& rt = app.runtime();
    Expected e;
    e.scene = rt.active_name();
    e.screen = rt.input_state().screen;
    DesktopOverlay overlay(app.ad_sdk(), app.consent());
    e.banners = overlay.banner_rects(e.screen);
    e.overlay = overlay.layout(e.screen);

    std::vector<std::pair<int, const GameObject*>> canvases;
    for (Scene* s : rt.live_scenes())
        for (const auto& o : s->objects())
            if (o->active_in_hierarchy())
                if (auto* c = o->get_component<Canvas>(); c && c->enabled())
                    canvases.push_back({c->sort_order, o.get()});
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<Drawn> drawn;
    for (auto& [_, c] : canvases)
        for (auto* child : c->children()) collect_drawn(*child, e.screen, drawn);

    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const GameObject& o = *drawn[i].object;
        auto* b = o.get_component<Button>();
        if (b && !b->enabled()) b = nullptr;
        auto* img = o.get_component<Image>();
        if (!img || !img->enabled()) continue;
        const Sprite* sprite = img->sprite;
        if (sprite && sprite->texture) continue;
        bool icon = sprite && !sprite->icon.empty() &&
                    !std::isnan(render::icon_distance(sprite->icon, 0, 0));
        if (sprite && !sprite->icon.empty() && !icon) continue;
        Rect2 r = drawn[i].rect;
        if (r.size().x < 30 || r.size().y < 30 || r.size().x >= e.screen.x * 0.98f) continue;
        if (o.get_component<Rect>()->rotation != 0) continue;
        Color colour = render::multiply(img->color, sprite ? sprite->color : Color{});
        if (b) colour = render::multiply(colour, render::button_tint(*b));
        // What shows through a translucent one depends on what lies under it.
        if (colour.a < 0.99f) continue;
        Face f{o.path(), r, colour, {}};
        auto covered = [&](Vec2 p) {
            for (std::size_t j = i + 1; j < drawn.size(); ++j) {
                const GameObject& other = *drawn[j].object;
                // The element's own text sits on it; anything else drawn later covers it.
                if (descends_from(other, o) && !other.get_component<Image>()) continue;
                if (drawn[j].rect.contains(p)) return true;
            }
            for (const Rect2& banner : e.banners)
                if (banner.contains(p)) return true;
            return false;
        };
        std::vector<Vec2> candidates;
        if (icon) {
            // Well inside the symbol, away from the middle where a label would sit.
            float half = std::min(r.size().x, r.size().y) / 2;
            for (Vec2 u :
                 {Vec2{-0.55f, 0}, Vec2{0.55f, 0}, Vec2{0, -0.5f}, Vec2{0, 0.5f}, Vec2{0, 0}})
                if (render::icon_distance(sprite->icon, u.x, u.y) < -0.12f) {
                    candidates.push_back(r.center() + u * half);
                    break;
                }
        } else {
            // Near the left and right ends, clear of centred text and of a button's ledge.
            for (float fx : {0.1f, 0.9f})
                candidates.push_back({r.min.x + r.size().x * fx, r.min.y + r.size().y * 0.6f});
        }
        for (Vec2 p : candidates)
            if (!covered(p)) f.samples.push_back(p);
        if (!f.samples.empty()) e.faces.push_back(f);
    }
    return e;
}

// Runs the script in-process on the headless front-end and reports what was on screen.
Expected run_in_process(const std::string& script, const std::filesystem::path& data_dir) {
    Options o = fresh_headless_options(data_dir);
    std::ostringstream out, err;
    Headless h(o, out, err);
    Expected e;
    h.environment().ads.screen_width_dp = 1280;  // as the desktop sets it for 1280x720
    h.at_end = [&](App& app) { e = expected_from(app); };
    auto parsed = parse_script(script);
    EXPECT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(parsed));
    int status = h.run(std::get<std::vector<ScriptCommand>>(parsed));
    EXPECT_EQ(status, 0) << err.str();
    return e;
}

// Runs the citybus binary with --screenshot and reads the picture back.
Picture screenshot(const std::string& script, const TempDir& dir) {
    auto script_file = dir / "run.cbs";
    std::ofstream(script_file) << script;
    auto png = dir / "shot.png";
    std::vector<std::string> args = {
        CITYBUS_BINARY, "--screenshot",          png.string(), "--script", script_file.string(),
        "--data-dir",   (dir / "data").string(), "--fresh"};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Picture pic;
    if (posix_spawn(&pid, CITYBUS_BINARY, nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot run " << CITYBUS_BINARY;
        return pic;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "citybus --screenshot exited with " << status;
    int n = 0;
    unsigned char* px = stbi_load(png.string().c_str(), &pic.width, &pic.height, &n, 4);
    if (!px) {
        ADD_FAILURE() << "no PNG at " << png;
        return pic;
    }
    pic.rgba.assign(
        px, px + static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height) * 4);
    stbi_image_free(px);
    return pic;
}

// Not blank: many colours, none covering nearly everything.
void expect_not_blank(const Picture& pic) {
    std::map<std::uint32_t, int> colours;
    for (std::size_t i = 0; i + 3 < pic.rgba.size(); i += 4)
        ++colours[(pic.rgba[i] >> 4) | ((pic.rgba[i + 1] >> 4) << 4) |
                  ((pic.rgba[i + 2] >> 4) << 8)];
    int most = 0;
    for (auto& [_, n] : colours) most = std::max(most, n);
    EXPECT_GT(colours.size(), 8u);
    EXPECT_LT(most, pic.width * pic.height * 95 / 100);
}

void expect_faces_drawn(const Picture& pic, const Expected& e) {
    for (const Face& f : e.faces)
        for (Vec2 p : f.samples)
            EXPECT_TRUE(close_to(pic.at(p), f.colour))
                << f.path << " at (" << p.x << ", " << p.y << "): drawn " << describe(pic.at(p))
                << ", scene says " << describe(f.colour);
}

class Screenshot : public ::testing::Test {
  protected:
    Picture shoot(const std::string& script) {
        expected = run_in_process(script, dir / "in-process");
        return screenshot(script, dir);
    }
    TempDir dir;
    Expected expected;
};

TEST_F(Screenshot, StartScreenShowsItsButtonsWhereTheSceneHasThem) {
    Picture pic = shoot("consent accept\nwait 7.5\nexpect scene == start\n");
    ASSERT_EQ(pic.width, 1280);
    ASSERT_EQ(pic.height, 720);
    expect_not_blank(pic);
    ASSERT_FALSE(expected.faces.empty()) << "the start screen has a play button";
    expect_faces_drawn(pic, expected);
    // Just outside the play button the backdrop shows, not the button.
    const Face& play = expected.faces.front();
    Vec2 left_of{play.rect.min.x - 10, play.rect.center().y};
    EXPECT_FALSE(close_to(pic.at(left_of), play.colour)) << describe(pic.at(left_of));
}

TEST_F(Screenshot, TheConsentFormIsADialogWithAcceptAndDecline) {
    Picture pic = shoot("consent pending\nwait 1\n");
    expect_not_blank(pic);
    ASSERT_TRUE(expected.overlay.dialog && expected.overlay.accept && expected.overlay.decline);
    Vec2 accept = expected.overlay.accept->center(), decline = expected.overlay.decline->center();
    // Sample the faces beside their words.
    Color green = pic.at({expected.overlay.accept->min.x + 12, accept.y + 4});
    Color grey = pic.at({expected.overlay.decline->min.x + 12, decline.y + 4});
    EXPECT_GT(green.g, green.r + 0.3f) << describe(green);
    EXPECT_NEAR(grey.r, grey.g, 0.08f) << describe(grey);
    Color card = pic.at({expected.overlay.dialog->center().x, expected.overlay.dialog->max.y - 20});
    EXPECT_GT(card.r + card.g + card.b, 2.7f) << describe(card);
}

TEST_F(Screenshot, BannersAreDrawnAtTheirAnchorsOnceLoaded) {
    Picture pic =
        shoot("consent accept\nwait 7.5\npress startgamee.play\nwait 6.5\nexpect scene == start\n");
    ASSERT_EQ(expected.banners.size(), 2u)
        << "the start screen asks for the top and the rectangle banner";
    for (const Rect2& b : expected.banners) {
        // Beside the label, which is centred.
        Color inside = pic.at({b.min.x + b.size().x * 0.95f, b.min.y + b.size().y * 0.25f});
        EXPECT_GT(inside.r + inside.g + inside.b, 2.7f) << describe(inside);
    }
    // The adaptive banner spans the top, the rectangle sits bottom left.
    EXPECT_FLOAT_EQ(expected.banners[0].max.y, 720);
    EXPECT_FLOAT_EQ(expected.banners[0].size().x, 1280);
    EXPECT_FLOAT_EQ(expected.banners[1].min.x, 0);
    EXPECT_FLOAT_EQ(expected.banners[1].min.y, 0);
}

TEST_F(Screenshot, AFullScreenAdCoversTheGameWithItsCountdown) {
    // Coming back from the background shows the app-open ad once one has loaded.
    Picture pic = shoot(
        "consent accept\nwait 7.5\npress startgamee.play\nwait 3\napp pause\nframes 2\n"
        "app resume\nwait 1\n");
    ASSERT_TRUE(expected.overlay.ad_card) << "the app-open ad is on screen";
    Color backdrop = pic.at({10, 360});
    EXPECT_LT(backdrop.r + backdrop.g + backdrop.b, 0.4f) << describe(backdrop);
    Color card =
        pic.at({expected.overlay.ad_card->min.x + 20, expected.overlay.ad_card->center().y});
    EXPECT_NEAR(card.b, 0.34f, 0.08f) << describe(card);
}

TEST_F(Screenshot, TheMenuShowsItsButtonsUnderTheBanners) {
    Picture pic = shoot(
        "consent accept\nwait 7.1\npress startgamee.play\nwait 7.2\nexpect scene == mainmanu\nwait "
        "1\n");
    expect_not_blank(pic);
    EXPECT_GE(expected.faces.size(), 3u) << "play, free coins, privacy and the corner buttons";
    expect_faces_drawn(pic, expected);
}

TEST_F(Screenshot, TheShowroomShowsTheBusOverTheFloorWithItsButtons) {
    Picture pic = shoot(
        "consent accept\nwait 7.1\npress startgamee.play\nwait 7.2\nexpect scene == mainmanu\n"
        "wait 1\npress mainmanu.maintocar\nwait 1\nexpect active mainmanu.bus_selection_panel\n");
    expect_not_blank(pic);
    ASSERT_FALSE(expected.faces.empty());
    expect_faces_drawn(pic, expected);
    // The 3D view shows between the panels: sky above the middle, floor below it.
    Color sky = pic.at({640, 600}), floor = pic.at({60, 150});
    EXPECT_GT(sky.b, sky.r + 0.1f) << describe(sky);
    EXPECT_FALSE(close_to(sky, floor)) << describe(sky) << " " << describe(floor);
}

TEST_F(Screenshot, ALevelShowsTheCityAndTheCockpitControls) {
    Picture pic = shoot(
        "consent accept\nwait 7.1\npress startgamee.play\nwait 7.1\nlevel pk 1\n"
        "expect scene == gameplay\nwait 1\npress gameplay.startbus\nwait 2.5\n");
    expect_not_blank(pic);
    ASSERT_FALSE(expected.faces.empty()) << "the level has its cockpit buttons";
    expect_faces_drawn(pic, expected);
}

}  // namespace
}  // namespace cb::test
#endif
