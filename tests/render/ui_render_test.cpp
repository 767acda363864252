// The scenes' UI as drawn: canvas scaling, button states, rotation, text, icons, order.
#ifdef CITYBUS_HAVE_DESKTOP

#include "render/gl_fixture.h"

namespace cb::test {
namespace {

using UiRender = GlTest;

// Each test builds a small scene, renders it to a bitmap and probes single pixels where a colour
// must or must not appear. Positions count from the parent's centre with y upwards, and at
// 1280x720 one canvas unit is one pixel, so probe points follow directly from the rects. Tests
// that change the scene render it again, and compare the same points before and after.
constexpr Color kPanel{0.2f, 0.3f, 0.8f, 1};
constexpr Color kOrange{0.98f, 0.62f, 0.1f, 1};

// A canvas of reference 1280x720 with no camera: the UI over black.
GameObject& canvas(Scene& s, int sort_order = 0) {
    auto& c = s.create_object("canvas");
    s.add<Canvas>(c).sort_order = sort_order;
    return c;
}

// The anchors keep their defaults, which the tests rely on for placing the image from its parent's
// centre. A sprite is kept by pointer and must outlive the renders.
GameObject& image(Scene& s, GameObject& parent, Vec2 position, Vec2 size, Color color,
                  Sprite* sprite = nullptr) {
    auto& o = s.create_object("image", &parent);
    auto& r = s.add<Rect>(o);
    r.position = position;
    r.size = size;
    auto& img = s.add<Image>(o);
    img.color = color;
    img.sprite = sprite;
    return o;
}

TEST_F(UiRender, TheCanvasScalesFromItsReferenceResolutionToTheScreen) {
    scene([&](Scene& s) { image(s, canvas(s), {-320, 0}, {200, 200}, kPanel); });
    // Half the reference size: the 200-unit square is 100 pixels, centred 160 pixels left.
    auto img = render(640, 360);
    const int cx = 320 - 160, cy = 180;
    EXPECT_TRUE(pixel(img, cx, cy).near(kPanel)) << pixel(img, cx, cy);
    // The square reaches 50 pixels from its centre; 44 and 56 lie clearly on either side of its
    // edge, away from any blending there.
    EXPECT_TRUE(pixel(img, cx + 44, cy).near(kPanel));
    EXPECT_TRUE(pixel(img, cx, cy - 44).near(kPanel));
    EXPECT_FALSE(pixel(img, cx + 56, cy).near(kPanel));
    EXPECT_FALSE(pixel(img, cx, cy + 56).near(kPanel));
}

TEST_F(UiRender, ButtonsShowTheirNormalPressedAndDisabledColours) {
    struct Case {
        const char* name;
        bool interactable;
        bool pressed;
        Color expected;  // the white face tinted
    };
    const Case cases[] = {
        {"normal", true, false, {1, 1, 1, 1}},
        {"pressed", true, true, {0.5f, 0.5f, 0.5f, 1}},
        {"disabled", false, false, {0.3f, 0.3f, 0.3f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* button = nullptr;
        scene([&](Scene& s) {
            auto& o = image(s, canvas(s), {0, 0}, {300, 120}, {1, 1, 1, 1});
            button = &s.add<Button>(o);
            button->interactable = c.interactable;
            // White on a white image leaves the tint as the only thing that can alter the result.
            button->normal_color = {1, 1, 1, 1};
            button->pressed_color = {0.5f, 0.5f, 0.5f, 1};
            // Disabled colours are drawn over the black screen: alpha 1 keeps the test exact.
            button->disabled_color = {0.3f, 0.3f, 0.3f, 1};
        });
        if (c.pressed) {
            // The screen's centre, where the button lies. The press takes effect only once the
            // input is dispatched, so that comes before the render.
            runtime().pointer_down(0, {640, 360});
            runtime().dispatch_input();
            ASSERT_TRUE(button->pressed());
        }
        auto img = render(1280, 720);
        EXPECT_TRUE(pixel(img, 640, 360).near(c.expected, 10)) << pixel(img, 640, 360);
    }
}

TEST_F(UiRender, ARotatedRectTurnsAboutItsPivot) {
    GameObject* bar = nullptr;
    scene([&](Scene& s) { bar = &image(s, canvas(s), {0, 0}, {400, 40}, kOrange); });
    auto flat = render(1280, 720);
    // The bar reaches 200 pixels sideways but only 20 up, so a point 150 away is inside along one
    // axis and outside along the other. A quarter turn must swap the two.
    EXPECT_TRUE(pixel(flat, 640 + 150, 360).near(kOrange));
    EXPECT_FALSE(pixel(flat, 640, 360 + 150).near(kOrange));
    bar->get_component<Rect>()->rotation = 90;
    auto turned = render(1280, 720);
    EXPECT_FALSE(pixel(turned, 640 + 150, 360).near(kOrange));
    EXPECT_TRUE(pixel(turned, 640, 360 + 150).near(kOrange));
    // Checked on both sides, since a bar turning about one of its ends would cover only one of
    // them.
    EXPECT_TRUE(pixel(turned, 640, 360 - 150).near(kOrange));
}

TEST_F(UiRender, ChildrenTurnWithARotatedParent) {
    GameObject* wheel = nullptr;
    scene([&](Scene& s) {
        // Fully transparent, so only the child can colour the probed pixels.
        wheel = &image(s, canvas(s), {0, 0}, {20, 20}, {0, 0, 0, 0});
        image(s, *wheel, {150, 0}, {40, 40}, kOrange);
    });
    EXPECT_TRUE(pixel(render(1280, 720), 640 + 150, 360).near(kOrange));
    wheel->get_component<Rect>()->rotation = 90;
    auto img = render(1280, 720);
    EXPECT_FALSE(pixel(img, 640 + 150, 360).near(kOrange));
    // Turning by 90 is anticlockwise: the child's offset (150, 0) becomes (0, 150).
    EXPECT_TRUE(pixel(img, 640, 360 + 150).near(kOrange)) << pixel(img, 640, 360 + 150);
}

TEST_F(UiRender, LabelsDrawTheirTextInsideTheirRect) {
    scene([&](Scene& s) {
        auto& c = canvas(s);
        auto& o = s.create_object("label", &c);
        s.add<Rect>(o).size = {600, 120};
        auto& l = s.add<Label>(o);
        l.text = "CityBus 300";
        l.font_size = 64;
        l.color = {1, 1, 1, 1};
    });
    auto img = render(1280, 720);
    int inside = 0, outside = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (pixel(img, x, y).near({1, 1, 1, 1}, 30)) {
                // The 600 by 120 rect centred on (640, 360) spans 340 to 940 across and 300 to 420
                // up.
                bool in = x >= 340 && x <= 940 && y >= 300 && y <= 420;
                (in ? inside : outside)++;
            }
    // Without a minimum, a label that draws nothing would pass the check for no text outside.
    EXPECT_GT(inside, 1500);
    EXPECT_EQ(outside, 0);
}

TEST_F(UiRender, SpritesNamingAnIconDrawTheIconAndSpritesWithATextureTheTexture) {
    // The sprites and the texture are declared out here because the scene refers to them by
    // pointer when it is rendered.
    Sprite lock;
    lock.icon = "lock";
    Texture red;
    red.color = {0.9f, 0.1f, 0.1f, 1};
    Sprite textured;
    textured.texture = &red;
    scene([&](Scene& s) {
        auto& c = canvas(s);
        image(s, c, {-200, 0}, {200, 200}, {1, 1, 1, 1}, &lock);
        image(s, c, {200, 0}, {200, 200}, {1, 1, 1, 1}, &textured);
    });
    auto img = render(1280, 720);
    // The lock's body is solid; above its shackle's arch it is hollow.
    EXPECT_TRUE(pixel(img, 440, 330).near({1, 1, 1, 1}, 10)) << pixel(img, 440, 330);
    // The wide tolerance makes this strict: the pixel must be far from white, not merely a little
    // darker.
    EXPECT_FALSE(pixel(img, 440, 390).near({1, 1, 1, 1}, 60)) << pixel(img, 440, 390);
    EXPECT_TRUE(pixel(img, 840, 360).near(red.color, 10));
    // Five pixels short of the corner, so the texture must fill the whole square.
    EXPECT_TRUE(pixel(img, 840 + 95, 360 + 95).near(red.color, 10));
}

TEST_F(UiRender, AHigherSortOrderDrawsOnTop) {
    scene([&](Scene& s) {
        // The canvas with the higher order is created first, so drawing in order of creation would
        // leave the other on top and fail.
        image(s, canvas(s, 5), {0, 0}, {200, 200}, kOrange);
        image(s, canvas(s, 0), {0, 0}, {200, 200}, kPanel);
    });
    EXPECT_TRUE(pixel(render(1280, 720), 640, 360).near(kOrange));
}

TEST_F(UiRender, HiddenPanelsAndTheirChildrenAreNotDrawn) {
    GameObject* panel = nullptr;
    scene([&](Scene& s) {
        panel = &image(s, canvas(s), {0, 0}, {400, 400}, kPanel);
        image(s, *panel, {0, 0}, {100, 100}, kOrange);
    });
    auto shown = render(1280, 720);
    EXPECT_TRUE(pixel(shown, 640, 360).near(kOrange));
    // 150 pixels out is beyond the child's 50 but within the panel's 200.
    EXPECT_TRUE(pixel(shown, 640 + 150, 360).near(kPanel));
    // Only the parent is switched off; the child must vanish with it although its own state is
    // untouched.
    panel->set_active(false);
    auto hidden = render(1280, 720);
    EXPECT_TRUE(pixel(hidden, 640, 360).near({0, 0, 0, 1}, 5));
    EXPECT_TRUE(pixel(hidden, 640 + 150, 360).near({0, 0, 0, 1}, 5));
}

}  // namespace
}  // namespace cb::test

#endif
