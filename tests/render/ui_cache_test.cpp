// The UI drawn from its cache looks as the UI drawn straight over the scene, frame after
// frame while parts of it change, at every quality (scaled-up scene or full size) and across
// window resizes; and the cache redraws only the tiles that changed.
#ifdef CITYBUS_HAVE_DESKTOP

#include <algorithm>

#include "render/gl_fixture.h"
#include "render/ui_renderer.h"

namespace cb::test {
namespace {

using UiCache = GlTest;

// Two renderers draw the same HUD, one with the UI cache and one without, and each frame is
// compared pixel by pixel while a list of steps changes the scene. The pointers kept here let a
// step reach the objects it alters after the scene is built. Steps build on one another, so their
// order matters, and the changes are undone before the next quality starts. A second test feeds
// shapes straight to the tile tracker and checks which boxes it reports.
struct Hud {
    GameObject* needle = nullptr;
    GameObject* wheel = nullptr;
    GameObject* panel = nullptr;
    Label* speed = nullptr;
    Button* button = nullptr;
};

// Both anchors sit on one point of the parent, so size is absolute and position is the offset from
// that point.
GameObject& element(Scene& s, GameObject& parent, Vec2 anchor, Vec2 position, Vec2 size,
                    Color color, Sprite* sprite = nullptr) {
    auto& o = s.create_object("element", &parent);
    auto& r = s.add<Rect>(o);
    r.anchor_min = r.anchor_max = anchor;
    r.position = position;
    r.size = size;
    auto& img = s.add<Image>(o);
    img.color = color;
    img.sprite = sprite;
    return o;
}

Label& label(Scene& s, GameObject& parent, const char* text, float size) {
    auto& o = s.create_object("label", &parent);
    auto& r = s.add<Rect>(o);
    // Anchors at opposite corners with a zero size stretch the label over its whole parent.
    r.anchor_min = {0, 0};
    r.anchor_max = {1, 1};
    r.size = {0, 0};
    auto& l = s.add<Label>(o);
    l.text = text;
    l.font_size = size;
    return l;
}

struct Diff {
    int most = 0, x = 0, y = 0;
};

// Takes the largest difference in red, green or blue; alpha is left out. (10, 20, 30) against (12,
// 20, 29) gives 2. Both bitmaps must have the same size, since only the first one's bounds are
// used.
Diff compare(const render::Bitmap& a, const render::Bitmap& b) {
    Diff d;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            Px p = pixel(a, x, y), q = pixel(b, x, y);
            int m = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            if (m > d.most) d = {m, x, y};
        }
    return d;
}

TEST_F(UiCache, TheCachedUiLooksAsTheUiDrawnStraight) {
    Hud hud;
    // The image holds a pointer to this sprite, so it lives in the test and not in the lambda that
    // builds the scene.
    Sprite wheel_icon;
    wheel_icon.icon = "wheel";
    scene([&](Scene& s) {
        camera(s, {0, 3, -8}, {15, 0, 0});
        mesh(s, "box", &material({0.9f, 0.7f, 0.1f, 1}), {0, 1, 4}, {3, 2, 8});
        mesh(s, "plane", &material({0.3f, 0.32f, 0.35f, 1}), {0, 0, 0}, {40, 1, 40});
        auto& c = s.create_object("canvas");
        s.add<Canvas>(c);
        label(s, element(s, c, {0.5f, 1}, {0, -60}, {420, 70}, {0.08f, 0.12f, 0.2f, 0.8f}),
              "LEVEL 1", 30);
        auto& button = element(s, c, {1, 1}, {-120, -80}, {160, 80}, {0.98f, 0.62f, 0.1f, 1});
        hud.button = &s.add<Button>(button);
        label(s, button, "HORN", 30);
        hud.wheel = &element(s, c, {0, 0}, {200, 200}, {300, 300}, {1, 1, 1, 0.9f}, &wheel_icon);
        auto& dial = element(s, c, {0.5f, 0}, {0, 110}, {200, 200}, {0.1f, 0.1f, 0.15f, 0.85f});
        hud.needle = &element(s, dial, {0.5f, 0.5f}, {-40, 0}, {90, 8}, {0.9f, 0.1f, 0.1f, 1});
        hud.speed = &label(s, dial, "20", 48);
        hud.panel = &element(s, c, {0.5f, 0.5f}, {0, 0}, {1280, 720}, {0, 0, 0, 0.5f});
        element(s, *hud.panel, {0.5f, 0.5f}, {0, 0}, {500, 300}, {0.95f, 0.95f, 1, 0.95f});
        label(s, *hud.panel, "PAUSED", 60).color = {0.1f, 0.1f, 0.2f, 1};
        // Built with the rest but hidden, so that a later step can open it without creating
        // objects.
        hud.panel->set_active(false);
    });
    render::Renderer straight(CITYBUS_CONTENT_DIR, {});
    straight.set_ui_cache(false);

    // A change runs once per quality, before both renderers draw, and its effect lasts into the
    // following steps.
    struct Step {
        const char* what;
        int width, height;
        std::function<void()> change;
        enum { kNone, kPart, kAll } redrawn;  // of the screen
    };
    const Step steps[] = {
        {"first frame", 320, 180, [] {}, Step::kAll},
        {"nothing changed", 320, 180, [] {}, Step::kNone},
        {"needle and speed", 320, 180,
         [&] {
             hud.needle->get_component<Rect>()->rotation = 35;
             hud.speed->text = "47";
         },
         Step::kPart},
        {"wheel turned", 320, 180, [&] { hud.wheel->get_component<Rect>()->rotation = -60; },
         Step::kPart},
        {"button pressed", 320, 180,
         [&] {
             // The button's centre is (1280 - 120, 720 - 80) = (1160, 640) in canvas units; at a
             // quarter of that size it is (290, 160). The pointer stays down until the steps are
             // over.
             runtime().pointer_down(0, {290, 160});
             runtime().dispatch_input();
             // A fatal failure here leaves only this lambda; the step is still drawn and compared.
             ASSERT_TRUE(hud.button->pressed());
         },
         Step::kPart},
        // The panel's dim covers the screen.
        {"panel opened", 320, 180, [&] { hud.panel->set_active(true); }, Step::kAll},
        {"resized", 240, 320, [] {}, Step::kAll},
        {"panel closed", 240, 320, [&] { hud.panel->set_active(false); }, Step::kPart},
        {"resized back", 320, 180, [] {}, Step::kAll},
    };
    for (int q : {graphics_quality::kLow, graphics_quality::kMedium, graphics_quality::kHigh}) {
        quality(q);
        hud.panel->set_active(false);
        // A new renderer for each quality starts with an empty cache, which is why the first frame
        // must redraw everything.
        render::Renderer cached(CITYBUS_CONTENT_DIR, {});
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.what) + " at quality " + std::to_string(q));
            // Set before the change runs, so that a pointer press is dispatched with this step's
            // screen size.
            runtime().input_state().screen = {static_cast<float>(step.width),
                                              static_cast<float>(step.height)};
            step.change();
            auto draw = [&](render::Renderer& r) {
                // Every draw gets a new target, so the cached renderer cannot rely on pixels left
                // there by the frame before.
                render::OffscreenTarget target(step.width, step.height);
                r.render(runtime(), step.width, step.height, target.id());
                return render::read_pixels(target.id(), step.width, step.height);
            };
            auto want = draw(straight), got = draw(cached);
            // Premultiplied colour rounds to 8 bits once more than blending straight does.
            Diff d = compare(got, want);
            EXPECT_LE(d.most, 2) << "at (" << d.x << ", " << d.y << "): " << pixel(got, d.x, d.y)
                                 << " for " << pixel(want, d.x, d.y);
            // At 320 by 180 this is 57600, so a partial redraw may report anything from 1 to
            // 57599.
            const int all = step.width * step.height;
            if (step.redrawn == Step::kAll)
                EXPECT_EQ(cached.ui_redrawn_pixels(), all);
            else if (step.redrawn == Step::kNone)
                EXPECT_EQ(cached.ui_redrawn_pixels(), 0);
            else
                EXPECT_TRUE(cached.ui_redrawn_pixels() > 0 && cached.ui_redrawn_pixels() < all)
                    << cached.ui_redrawn_pixels();
        }
        // Back to the starting state: with the needle already at 35, the next quality's step would
        // change nothing and fail its check for a partial redraw.
        runtime().pointer_up(0, {290, 160});
        runtime().dispatch_input();
        hud.needle->get_component<Rect>()->rotation = 0;
        hud.wheel->get_component<Rect>()->rotation = 0;
        hud.speed->text = "20";
    }
}

// Tiles, without a GL context: what a moved shape, a texture and a new size redraw.
TEST(UiTiles, RedrawOnlyWhatChanged) {
    using render::UiTiles;
    constexpr int T = UiTiles::kTile;
    // Each call builds a new batch that differs only in where the red square lies and whether a
    // textured picture is added.
    auto batch = [](Vec2 at, unsigned texture) {
        render::UiBatch b;
        b.solid({{0, 0}, {200, 100}}, {0.2f, 0.2f, 0.2f, 0.5f});  // under everything
        b.solid({at, at + Vec2{10, 10}}, {1, 0, 0, 1});
        if (texture) b.image({{150, 150}, {170, 170}}, texture, {1, 1, 1, 1});
        return b;
    };
    UiTiles tiles;
    tiles.update(batch({40, 40}, 0), 256, 256);
    ASSERT_EQ(tiles.dirty().size(), 1u);  // the first time: everything
    EXPECT_EQ(tiles.dirty()[0], (UiTiles::Box{0, 0, 256, 256}));
    ASSERT_EQ(tiles.covered().size(), 1u);
    // A box is x, y, width and height. With T = 32, say, the 200 by 100 background reaches into 7
    // columns and 4 rows, while the first redraw takes in the whole screen.
    EXPECT_EQ(tiles.covered()[0], (UiTiles::Box{0, 0, 7 * T, 4 * T}));

    // An equal batch built anew must count as unchanged, so the comparison goes by content.
    tiles.update(batch({40, 40}, 0), 256, 256);
    EXPECT_TRUE(tiles.dirty().empty());

    // A square moved within its tile, then into the next one (with a pixel's margin).
    tiles.update(batch({42, 40}, 0), 256, 256);
    ASSERT_EQ(tiles.dirty().size(), 1u);
    EXPECT_EQ(tiles.dirty()[0], (UiTiles::Box{T, T, T, T}));
    tiles.update(batch({70, 40}, 0), 256, 256);
    ASSERT_EQ(tiles.dirty().size(), 1u);
    // The tile the square left must be redrawn to erase it and the one it entered to show it; the
    // two neighbours come back as one box.
    EXPECT_EQ(tiles.dirty()[0], (UiTiles::Box{T, T, 2 * T, T}));

    // A picture of its own (a camera's target) is drawn again every frame.
    tiles.update(batch({70, 40}, 7), 256, 256);
    // The first update adds the picture, which is a change in itself; only this identical second
    // one shows that the texture alone forces a redraw.
    tiles.update(batch({70, 40}, 7), 256, 256);
    ASSERT_EQ(tiles.dirty().size(), 1u);
    EXPECT_EQ(tiles.dirty()[0], (UiTiles::Box{4 * T, 4 * T, 2 * T, 2 * T}));

    // A new size: everything, cut at the screen's edge.
    tiles.update(batch({70, 40}, 0), 250, 100);
    ASSERT_EQ(tiles.dirty().size(), 1u);
    // With T = 32, 8 by 4 tiles would span 256 by 128, so the box is cut to 250 by 100.
    EXPECT_EQ(tiles.dirty()[0], (UiTiles::Box{0, 0, 250, 100}));
}

}  // namespace
}  // namespace cb::test

#endif
