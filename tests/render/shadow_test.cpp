// Sun shadows: the shadow map around the camera and the blob shadows of the lowest quality.
#ifdef CITYBUS_HAVE_DESKTOP

#include <algorithm>
#include <cmath>

#include "platform/physics.h"
#include "render/gl_fixture.h"

namespace cb::test {
namespace {

using Shadow3D = GlTest;

float brightness(Px p) {
    return static_cast<float>(p.r + p.g + p.b) / 3.0f;
}

TEST_F(Shadow3D, AVehicleCastsAShadowOnTheRoadUnderTheSun) {
    struct Case {
        int quality;
        bool casts;
        float sun_strength;
        bool shadowed;
    };
    const Case cases[] = {
        {graphics_quality::kMedium, true, 0.7f, true},  // the shadow map
        {graphics_quality::kHigh, true, 0.7f, true},
        {graphics_quality::kLow, true, 0.7f, true},  // a blob
        {graphics_quality::kMedium, false, 0.7f, false},
        {graphics_quality::kMedium, true, 0.1f, false},  // a moonlit night: no sun shadow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.quality) + (c.casts ? "" : ", not casting") +
                     ", sun " + std::to_string(c.sun_strength));
        Material& road = material({0.6f, 0.6f, 0.6f, 1}, false);
        Material& paint = material({0.9f, 0.7f, 0.1f, 1}, false);
        SkyMaterial sky;
        sky.sun_direction = {0.4f, -1, 0};  // high, a little from the left
        sky.sun_strength = c.sun_strength;
        scene([&](Scene& s) {
            // Looking straight down on a 2.5 m x 10 m body whose wheels stand on the road.
            camera(s, {0, 30, 0}, {90, 0, 0});
            mesh(s, "plane", &road, {0, 0, 0}, {80, 1, 80});
            auto& bus = s.create_object("bus");
            s.add<RigidBody>(bus);
            auto& body = mesh(s, "box", &paint, {0, 2.2f, 0}, {2.5f, 2, 10}, &bus);
            body.get_component<MeshRenderer>()->cast_shadows = c.casts;
            for (float z : {-3.5f, 3.5f}) {
                auto& wheel = mesh(s, "cylinder", &paint, {0, 0.6f, z}, {2.4f, 1.2f, 1.2f}, &bus);
                wheel.get_component<MeshRenderer>()->cast_shadows = c.casts;
            }
        });
        runtime().render().set_sky(&sky);
        quality(c.quality);
        auto img = render();
        // The road 1.5 m right of the middle, just beside the body, where a sun a little off
        // the vertical or a blob wider than the body darkens it (5.2 pixels a metre), against
        // the open road far to the side.
        float beside = brightness(pixel(img, 168, 90)), open = brightness(pixel(img, 300, 90));
        EXPECT_EQ(beside < open - 20, c.shadowed) << beside << " vs " << open;
    }
}

// The city bus's body seen from behind, as the follow camera sees it: its sunlit rear must be
// one even shade, without the rows of dark specks a surface shadowing itself leaves (acne),
// while the body's shadow still lies on the road beside it.
TEST_F(Shadow3D, TheSunlitBusRearIsEvenAndItsShadowStays) {
    Model body;
    body.file = "models/bus_city_body.glb";
    for (int q : {graphics_quality::kMedium, graphics_quality::kHigh})
        for (Vec3 sun : {Vec3{0.35f, -0.8f, 0.45f}, Vec3{0.6f, -0.5f, 0.3f}}) {
            SCOPED_TRACE("quality " + std::to_string(q) + ", sun x " + std::to_string(sun.x));
            Material& road = material({0.6f, 0.6f, 0.6f, 1}, false);
            Material& paint = material({0.9f, 0.7f, 0.1f, 1}, false);
            SkyMaterial sky;
            sky.sun_direction = sun;
            scene([&](Scene& s) {
                camera(s, {0, 4.5f, -12}, {12, 0, 0});
                mesh(s, "plane", &road, {0, 0, 0}, {80, 1, 80});
                auto& bus = s.create_object("bus");
                s.add<RigidBody>(bus);
                mesh(s, "model", &paint, {0, 0, 0}, {1, 1, 1}, &bus)
                    .get_component<MeshRenderer>()
                    ->model = &body;
            });
            runtime().render().set_sky(&sky);
            quality(q);
            auto img = render(640, 360);
            ASSERT_TRUE(errors.empty()) << errors.front();
            // The flat band of the rear between its rounded top edge and the back window (the
            // paint is open behind the window's glass), where the specks showed.
            float lo = 255, hi = 0;
            for (int y = 150; y < 168; ++y)
                for (int x = 265; x < 375; ++x) {
                    float b = brightness(pixel(img, x, y));
                    lo = std::min(lo, b);
                    hi = std::max(hi, b);
                }
            EXPECT_LE(hi - lo, 3) << "from " << lo << " to " << hi;
            // The road right of the bus, in its shadow, against open road.
            float shade = brightness(pixel(img, 395, 93)), open = brightness(pixel(img, 550, 93));
            EXPECT_LT(shade, open - 20) << shade << " vs " << open;
        }
}

}  // namespace
}  // namespace cb::test

#endif
