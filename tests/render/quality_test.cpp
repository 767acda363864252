// The graphics quality: what each level draws, and the choice made on the first start.
#ifdef CITYBUS_HAVE_DESKTOP

#include "render/gl_fixture.h"

namespace cb::test {
namespace {

using Quality = GlTest;

constexpr Color kRed{0.9f, 0.1f, 0.1f, 1};

TEST_F(Quality, TheDrawDistanceEndsAtTheNearerOfTheQualityAndTheFarClip) {
    Material& red = material(kRed);
    struct Case {
        int quality;
        float far_clip;
        float z;
        bool shows;
    };
    // A wall 300 m ahead: beyond low's 250 m, inside medium's 400 m (fogged at its edge
    // but not gone), and beyond a 200 m far clip at any quality.
    const Case cases[] = {
        {graphics_quality::kLow, 1000, 300, false},
        {graphics_quality::kHigh, 1000, 300, true},
        {graphics_quality::kHigh, 200, 300, false},
        {graphics_quality::kLow, 1000, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.quality) + ", far clip " +
                     std::to_string(c.far_clip) + ", wall at " + std::to_string(c.z));
        SkyMaterial sky;
        sky.top = sky.horizon = sky.ground = {0.1f, 0.3f, 0.9f, 1};
        scene([&](Scene& s) {
            camera(s, {0, 0, 0}, {}, 60, c.far_clip);
            mesh(s, "box", &red, {0, 0, c.z}, {400, 400, 1});
        });
        runtime().render().set_sky(&sky);
        quality(c.quality);
        Px centre = pixel(render(), 160, 90);
        EXPECT_EQ(centre.r > centre.b, c.shows) << centre;
    }
}

TEST_F(Quality, EachDrawsTheSceneAtItsScaleAndFillsTheScreen) {
    Material& red = material(kRed);
    struct Case {
        int quality;
        int width, height;
    };
    for (Case c : {Case{graphics_quality::kLow, 160, 90}, Case{graphics_quality::kMedium, 240, 135},
                   Case{graphics_quality::kHigh, 320, 180}}) {
        SCOPED_TRACE("quality " + std::to_string(c.quality));
        scene([&](Scene& s) {
            camera(s, {0, 0, -10});
            // The left half of the view.
            mesh(s, "box", &red, {-10, 0, 0}, {20, 20, 1});
        });
        quality(c.quality);
        auto img = render();
        EXPECT_EQ(renderer().stats().width, c.width);
        EXPECT_EQ(renderer().stats().height, c.height);
        // Scaled up to the whole screen: red up to the middle, sky beyond.
        EXPECT_TRUE(pixel(img, 150, 170).near(kRed)) << pixel(img, 150, 170);
        EXPECT_TRUE(pixel(img, 5, 5).near(kRed)) << pixel(img, 5, 5);
        EXPECT_FALSE(pixel(img, 170, 170).near(kRed)) << pixel(img, 170, 170);
        EXPECT_FALSE(pixel(img, 314, 5).near(kRed)) << pixel(img, 314, 5);
    }
}

TEST_F(Quality, TheFirstFramesOfA3DSceneChooseAndStoreOne) {
    choose_quality = true;
    Material& red = material(kRed);
    scene([&](Scene& s) { camera(s, {0, 0, -10}); });
    for (int i = 0; i < 60; ++i) render(64, 36);
    // Nothing but the sky: nothing to judge the machine by.
    EXPECT_EQ(runtime().store().get(graphics_quality::kMeasuredKey), 0);
    scene([&](Scene& s) {
        camera(s, {0, 0, -10});
        mesh(s, "box", &red, {0, 0, 0});
    });
    // A player's choice made before the measuring is drawn only once it is done.
    runtime().store().set(graphics_quality::kKey, graphics_quality::kHigh);
    for (int i = 0; i < 44; ++i) render(64, 36);
    EXPECT_EQ(runtime().store().get(graphics_quality::kMeasuredKey), 0);
    EXPECT_EQ(renderer().quality(), graphics_quality::kMedium);
    render(64, 36);
    EXPECT_EQ(runtime().store().get(graphics_quality::kMeasuredKey), 1);
    int chosen = runtime().store().get(graphics_quality::kKey);
    EXPECT_GE(chosen, graphics_quality::kMedium);
    EXPECT_LE(chosen, graphics_quality::kHigh);
    // The stored choice holds from then on.
    runtime().store().set(graphics_quality::kKey, graphics_quality::kLow);
    render(64, 36);
    EXPECT_EQ(renderer().quality(), graphics_quality::kLow);
}

}  // namespace
}  // namespace cb::test

#endif
