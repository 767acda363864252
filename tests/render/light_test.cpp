// Light in the 3D renderer: material emission, lamps and headlights, day and night; checked
// by the pixels drawn.
#ifdef CITYBUS_HAVE_DESKTOP

#include "platform/light.h"

#include "render/gl_fixture.h"

namespace cb::test {
namespace {

using Light3D = GlTest;

float brightness(Px p) {
    return static_cast<float>(p.r + p.g + p.b) / 3.0f;
}

SkyMaterial sky_with_daylight(float daylight) {
    SkyMaterial sky;
    sky.top = sky.horizon = sky.ground = {0.02f, 0.02f, 0.05f, 1};
    sky.daylight = daylight;
    sky.sun_strength = daylight * 0.7f;
    return sky;
}

TEST_F(Light3D, EmissionGlowsAsTheMaterialAndTheSkySay) {
    struct Case {
        const char* what;
        float strength;
        bool at_night;
        float daylight;
        bool glows;
    };
    const Case cases[] = {
        {"a brake light, on, by night", 1, false, 0, true},
        {"a brake light, on, by day", 1, false, 1, true},
        {"a brake light, off", 0, false, 0, false},
        {"a lit window by night", 1, true, 0, true},
        {"a lit window by day", 1, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Material& lamp = material({0.2f, 0.2f, 0.2f, 1}, false);
        lamp.emission = {0.9f, 0.1f, 0.05f, 1};
        lamp.emission_at_night = c.at_night;
        lamp.set_emission_strength(c.strength);
        SkyMaterial sky = sky_with_daylight(c.daylight);
        scene([&](Scene& s) {
            camera(s, {0, 0, -6});
            mesh(s, "box", &lamp, {0, 0, 0}, {2, 2, 2});
        });
        runtime().render().set_sky(&sky);
        runtime().render().set_ambient_intensity(0);
        Px centre = pixel(render(), 160, 90);
        // The emission is red: lit by it the face is far redder than it is green.
        EXPECT_EQ(centre.r - centre.g > 120, c.glows) << centre;
    }
}

TEST_F(Light3D, ASpotLightLightsTheRoadAheadOnlyByNight) {
    // A headlight 1 m above a dark road, pointing along +Z and down; the camera looks down.
    auto road_seen = [&](float daylight, bool with_light) {
        Material& road = material({0.5f, 0.5f, 0.5f, 1}, false);
        SkyMaterial sky = sky_with_daylight(daylight);
        scene([&](Scene& s) {
            camera(s, {0, 12, 6}, {90, 0, 0});
            mesh(s, "plane", &road, {0, 0, 6}, {30, 1, 30});
            if (with_light) {
                auto& lamp = s.create_object("headlight");
                lamp.transform().set_local_position({0, 1, 0});
                lamp.transform().set_local_euler({15, 0, 0});
                auto& l = s.add<Light>(lamp);
                l.kind = "spot";
                l.range = 20;
                l.intensity = 2;
                l.spot_angle = 40;
            }
        });
        runtime().render().set_sky(&sky);
        runtime().render().set_ambient_intensity(1);
        return render();
    };
    // The camera at z = 6 looks straight down, +Z up the screen: row 70 is the road 4.5 m
    // ahead of the lamp, row 5 half a metre behind it, column 20 ten metres to its left.
    auto ahead = [](const render::Bitmap& img) { return brightness(pixel(img, 160, 70)); };
    auto behind = [](const render::Bitmap& img) { return brightness(pixel(img, 160, 5)); };
    auto aside = [](const render::Bitmap& img) { return brightness(pixel(img, 20, 70)); };

    auto night_dark = road_seen(0, false), night_lit = road_seen(0, true);
    EXPECT_GT(ahead(night_lit), ahead(night_dark) + 40);
    EXPECT_NEAR(behind(night_lit), behind(night_dark), 3);
    EXPECT_NEAR(aside(night_lit), aside(night_dark), 3);
    auto day_dark = road_seen(1, false), day_lit = road_seen(1, true);
    EXPECT_NEAR(ahead(day_lit), ahead(day_dark), 3);
}

TEST_F(Light3D, APointLightLightsAPoolAroundIt) {
    Material& road = material({0.5f, 0.5f, 0.5f, 1}, false);
    SkyMaterial sky = sky_with_daylight(0);
    GameObject* lamp = nullptr;
    scene([&](Scene& s) {
        camera(s, {0, 20, 0}, {90, 0, 0});
        mesh(s, "plane", &road, {0, 0, 0}, {60, 1, 60});
        lamp = &s.create_object("street lamp");
        lamp->transform().set_local_position({0, 4, 0});
        auto& l = s.add<Light>(*lamp);
        l.range = 8;
        l.intensity = 2;
    });
    runtime().render().set_sky(&sky);
    auto lit = render();
    float under = brightness(pixel(lit, 160, 90)), far = brightness(pixel(lit, 10, 10));
    EXPECT_GT(under, far + 40);
    lamp->get_component<Light>()->set_enabled(false);
    EXPECT_NEAR(brightness(pixel(render(), 160, 90)), far, 3);
}

// Each mesh shades with the lights that reach it only: two paving slabs far apart (of two
// shapes, so that they are not one instanced batch), a red lamp over one and a blue lamp over
// the other, each slab lit by its own lamp's colour.
TEST_F(Light3D, EachMeshIsLitByTheLampsThatReachIt) {
    Material& paving = material({0.6f, 0.6f, 0.6f, 1}, false);
    SkyMaterial sky = sky_with_daylight(0);
    scene([&](Scene& s) {
        camera(s, {0, 30, 0}, {90, 0, 0});
        for (float x : {-14.0f, 14.0f}) {
            mesh(s, x < 0 ? "box" : "cylinder", &paving, {x, 0, 0}, {10, 0.2f, 10});
            auto& lamp = s.create_object("street lamp");
            lamp.transform().set_local_position({x, 3, 0});
            auto& l = s.add<Light>(lamp);
            l.range = 7;
            l.intensity = 2;
            l.color = x < 0 ? Color{1, 0.1f, 0.1f, 1} : Color{0.1f, 0.1f, 1, 1};
        }
    });
    runtime().render().set_sky(&sky);
    auto img = render();
    // 14 m either side of the middle at 5.2 pixels a metre (from 30 m up at 60 degrees).
    Px left = pixel(img, 160 - 53, 90), right = pixel(img, 160 + 53, 90);
    EXPECT_GT(left.r, left.b + 30) << left;
    EXPECT_GT(right.b, right.r + 30) << right;
}

// A glow mask (lit windows on a facade): an opaque surface carries it in its texture's alpha,
// a transparent one samples it apart; both must glow in the same places, and only by night.
TEST_F(Light3D, AGlowMaskLightsTheSamePixelsOpaqueOrNot) {
    Texture facades, windows;
    facades.file = "textures/facades.png";
    windows.file = "textures/facades_night.png";
    auto draw = [&](bool transparent, float daylight) {
        Material& m = material({1, 1, 1, 1}, false);
        m.set_main_texture(&facades);
        m.emission_texture = &windows;
        m.emission = {1, 0.8f, 0.5f, 1};
        m.emission_at_night = true;
        m.transparent = transparent;
        SkyMaterial sky = sky_with_daylight(daylight);
        scene([&](Scene& s) {
            camera(s, {0, 0, -10}, {});
            mesh(s, "box", &m, {0, 0, 0}, {16, 9, 0.1f});
        });
        runtime().render().set_sky(&sky);
        return render();
    };
    auto opaque = draw(false, 0), apart = draw(true, 0), day = draw(false, 1);
    ASSERT_TRUE(errors.empty()) << errors.front();
    int differ = 0, glowing = 0;
    for (int y = 0; y < opaque.height; ++y)
        for (int x = 0; x < opaque.width; ++x) {
            Px a = pixel(opaque, x, y), b = pixel(apart, x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 6) ++differ;
            if (brightness(a) > brightness(pixel(day, x, y)) + 40) ++glowing;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(glowing, opaque.width * opaque.height / 50) << "some windows glow by night";
}

}  // namespace
}  // namespace cb::test

#endif
