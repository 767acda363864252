// Sun shadows: the shadow map around the camera and the blob shadows of the lowest quality.
#ifdef CITYBUS_HAVE_DESKTOP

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

}  // namespace
}  // namespace cb::test

#endif
