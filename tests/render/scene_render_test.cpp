// The 3D renderer through scenes built in code, checked by the pixels it draws.
#ifdef CITYBUS_HAVE_DESKTOP

#include "render/gl_fixture.h"

namespace cb::test {
namespace {

// Builds small scenes, renders them offscreen and judges the result by single pixels, by counts of
// pixels near a colour, and by the renderer's own statistics. The strong, well separated colours
// keep objects distinct from each other and from the sky within the matching tolerance. Materials
// and textures are made before the scene that points to them. Several tests change something
// between two render() calls without rebuilding the scene, which shows that the renderer reads the
// current state each time. Unless a size is given, images are 320 by 180 with pixel (160, 90) at
// the centre.
constexpr Color kRed{0.9f, 0.1f, 0.1f, 1};
constexpr Color kGreen{0.1f, 0.8f, 0.2f, 1};
constexpr Color kBlue{0.1f, 0.2f, 0.9f, 1};

using SceneRender = GlTest;

// Splits the image at width / 2: at 320 wide the left half is columns 0 to 159 and the right half
// 160 to 319.
int count_in_half(const render::Bitmap& img, Color c, bool right) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = right ? img.width / 2 : 0; x < (right ? img.width : img.width / 2); ++x)
            if (pixel(img, x, y).near(c)) ++n;
    return n;
}

TEST_F(SceneRender, MeshInFrontOfTheCameraIsDrawnOverTheSky) {
    Material& red = material(kRed);
    scene([&](Scene& s) {
        // Camera and box share y = 1, so the box covers the centre pixel.
        camera(s, {0, 1, -10});
        mesh(s, "box", &red, {0, 1, 0}, {2, 2, 2});
    });
    auto img = render();
    EXPECT_TRUE(pixel(img, 160, 90).near(kRed)) << pixel(img, 160, 90);
    // Above the horizon the sky is bluer than below it.
    Px sky = pixel(img, 5, 175), ground = pixel(img, 5, 5);
    EXPECT_GT(sky.b, sky.r);
    EXPECT_FALSE(sky.near(kRed));
    EXPECT_NE(sky.b, ground.b);
}

TEST_F(SceneRender, PositiveXIsOnTheRightOfTheScreen) {
    Material& red = material(kRed);
    scene([&](Scene& s) {
        camera(s, {0, 0, -10});
        // Two units across and centred on x = 3, the sphere spans 2 to 4 and never crosses the
        // middle, so the left half can be held to exactly zero.
        mesh(s, "sphere", &red, {3, 0, 0}, {2, 2, 2});
    });
    auto img = render();
    EXPECT_GT(count_in_half(img, kRed, true), 100);
    EXPECT_EQ(count_in_half(img, kRed, false), 0);
}

TEST_F(SceneRender, ANarrowerFieldOfViewMakesThingsLarger) {
    Material& red = material(kRed);
    auto covered = [&](float fov) {
        // Each call builds a new scene, so the field of view is the sole difference between the
        // two counts.
        scene([&](Scene& s) {
            camera(s, {0, 0, -20}, {}, fov);
            mesh(s, "box", &red, {0, 0, 0});
        });
        return count_near(render(), kRed);
    };
    int wide = covered(60), narrow = covered(30);
    // Guards the division below.
    ASSERT_GT(wide, 0);
    // The area grows with the square of tan(60/2) / tan(30/2), about 4.6.
    EXPECT_NEAR(static_cast<double>(narrow) / wide, 4.6, 0.8);
}

TEST_F(SceneRender, ATextureSetOnASharedMaterialShowsOnEveryObjectUsingIt) {
    // White, so that the texture's colour reaches the pixels unchanged.
    Material& shared = material({1, 1, 1, 1});
    Texture& red = texture(kRed);
    Texture& green = texture(kGreen);
    shared.set_main_texture(&red);
    scene([&](Scene& s) {
        camera(s, {0, 0, -10});
        mesh(s, "box", &shared, {-2, 0, 0}, {2, 2, 2});
        mesh(s, "box", &shared, {2, 0, 0}, {2, 2, 2});
    });
    auto before = render();
    EXPECT_GT(count_in_half(before, kRed, false), 100);
    EXPECT_GT(count_in_half(before, kRed, true), 100);
    // The material is changed after it has been drawn once, so a renderer that kept the first
    // texture would fail here.
    shared.set_main_texture(&green);
    auto after = render();
    EXPECT_EQ(count_near(after, kRed), 0);
    EXPECT_GT(count_in_half(after, kGreen, false), 100);
    EXPECT_GT(count_in_half(after, kGreen, true), 100);
}

TEST_F(SceneRender, FogReachesTheHorizonColourAtTheFarClip) {
    Material& red = material(kRed);
    SkyMaterial sky;
    sky.horizon = {0.9f, 0.9f, 0.9f, 1};
    struct Case {
        float z;
        bool red_shows;
        bool drawn;
    };
    // Camera at z = -10 with the far clip at 100: 10 m away, 97 m away, past the clip.
    for (Case c : {Case{0, true, true}, Case{87, false, true}, Case{130, false, false}}) {
        scene([&](Scene& s) {
            camera(s, {0, 0, -10}, {}, 60, 100);
            // The box is large enough to fill the centre and 1 thick, so at z = 87 its near face
            // is 96.5 from the camera, just inside the clip at 100. At z = 130 it is 139.5 away
            // and wholly outside.
            mesh(s, "box", &red, {0, 0, c.z}, {40, 40, 1});
        });
        // Set after scene(), because each call there makes a new runtime that knows nothing of an
        // earlier sky.
        runtime().render().set_sky(&sky);
        auto img = render();
        Px centre = pixel(img, 160, 90);
        SCOPED_TRACE("box at z = " + std::to_string(c.z));
        EXPECT_EQ(centre.near(kRed), c.red_shows) << centre;
        if (c.drawn && !c.red_shows) {
            EXPECT_TRUE(centre.near(sky.horizon, 30)) << centre;
        }
        if (!c.drawn) {
            // A wider tolerance than above, so that even a partly fogged red would be noticed.
            EXPECT_FALSE(centre.near(kRed, 60)) << centre;
        }
    }
}

TEST_F(SceneRender, BoxesOutsideTheViewAreCulledAndTheRestDrawnInstanced) {
    Material& red = material(kRed);
    scene([&](Scene& s) {
        camera(s, {0, 2, 0});
        // 60 by 60 boxes, 4 apart, make the 3600 meshes expected below, spread on all sides of the
        // camera.
        for (int x = -30; x < 30; ++x)
            for (int z = -30; z < 30; ++z) mesh(s, "box", &red, {x * 4.0f, 0, z * 4.0f});
    });
    render();
    const auto& st = renderer().stats();
    // Counts the meshes before culling; drawn counts those left after it.
    EXPECT_EQ(st.meshes, 3600);
    // Looking along +Z with a 60 degree view: well under half the city is in front.
    EXPECT_GT(st.drawn, 100);
    EXPECT_LT(st.drawn, 1800);
    // The boxes share one shape and one material, so a single instanced call covers them all.
    EXPECT_EQ(st.draw_calls, 1);
}

TEST_F(SceneRender, MovingAParentMovesWhatHangsBelowIt) {
    Material& red = material(kRed);
    GameObject* parent = nullptr;
    scene([&](Scene& s) {
        camera(s, {0, 0, -10});
        parent = &s.create_object("parent");
        // The box sits at the parent's origin and is 2 wide, so it spans x -4 to -2, entirely in
        // the left half.
        parent->transform().set_local_position({-3, 0, 0});
        mesh(s, "box", &red, {0, 0, 0}, {2, 2, 2}, parent);
    });
    auto left = render();
    EXPECT_GT(count_in_half(left, kRed, false), 100);
    EXPECT_EQ(count_in_half(left, kRed, true), 0);
    // No frame runs between this and the next render, so the child's world position must follow
    // the parent at once.
    parent->transform().set_local_position({3, 0, 0});
    auto right = render();
    EXPECT_EQ(count_in_half(right, kRed, false), 0);
    EXPECT_GT(count_in_half(right, kRed, true), 100);
}

TEST_F(SceneRender, HiddenObjectsAreNotDrawn) {
    Material& red = material(kRed);
    GameObject* box = nullptr;
    scene([&](Scene& s) {
        camera(s, {0, 0, -10});
        box = &mesh(s, "box", &red, {0, 0, 0}, {2, 2, 2});
    });
    EXPECT_GT(count_near(render(), kRed), 100);
    // The pointer is still good because the scene has not been rebuilt since it was taken.
    box->set_active(false);
    EXPECT_EQ(count_near(render(), kRed), 0);
}

TEST_F(SceneRender, ACameraWithATargetTextureDrawsIntoWhatShowsThatTexture) {
    Material& blue = material(kBlue);
    Texture& mirror = texture({1, 1, 1, 1});
    Sprite view;
    view.texture = &mirror;
    scene([&](Scene& s) {
        // The main camera looks at the empty sky; the mirror camera looks back at a box.
        camera(s, {0, 0, 0});
        auto& back = s.create_object("mirror camera");
        back.transform().set_local_position({0, 0, 0});
        back.transform().set_local_euler({0, 180, 0});
        // Added by hand instead of through camera(), which would tag it as a second MainCamera.
        // Turned 180 degrees, it faces the box at z = -10.
        s.add<Camera>(back).target_texture = &mirror;
        mesh(s, "box", &blue, {0, 0, -10}, {4, 4, 1});
        auto& canvas = s.create_object("canvas");
        s.add<Canvas>(canvas);
        auto& img = s.create_object("mirror", &canvas);
        auto& r = s.add<Rect>(img);
        r.size = {400, 200};
        // The link from camera to screen: the camera draws into the texture, the sprite holds that
        // texture and the image shows the sprite. The main camera faces away from the box, so blue
        // at the centre must have come this way.
        s.add<Image>(img).sprite = &view;
    });
    auto img = render(1280, 720);
    EXPECT_TRUE(pixel(img, 640, 360).near(kBlue)) << pixel(img, 640, 360);
    // Outside the mirror image the main camera's sky shows.
    EXPECT_FALSE(pixel(img, 100, 600).near(kBlue)) << pixel(img, 100, 600);
}

TEST_F(SceneRender, ParticlesShowWhileTheirObjectIsShown) {
    GameObject* burst = nullptr;
    scene([&](Scene& s) {
        camera(s, {0, 0, -12});
        burst = &s.create_object("fireworks");
        auto& p = s.add<ParticleSystem>(*burst);
        p.color = {1, 0.9f, 0.2f, 1};
        p.rate = 200;
        p.size = 0.6f;
    });
    // Observed once before the first frame and again after each one, so the renderer can follow
    // the particles as time passes; render() alone does not step the runtime.
    renderer().observe(runtime());
    // Thirty frames of 1/60 s are half a second, about 100 particles at a rate of 200 a second,
    // well over the 50 asked for.
    for (int i = 0; i < 30; ++i) {
        runtime().frame(1.0 / 60);
        renderer().observe(runtime());
    }
    auto shown = render();
    EXPECT_GT(renderer().stats().particles, 50);
    // The full colour is about (255, 230, 51). The limits are looser, most of all for blue, to
    // accept particles blended with the sky behind them.
    int bright = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (Px p = pixel(shown, x, y); p.r > 230 && p.g > 200 && p.b < 200) ++bright;
    EXPECT_GT(bright, 20);
    burst->set_active(false);
    // The image is not needed; drawing again refreshes the statistics.
    render();
    EXPECT_EQ(renderer().stats().particles, 0);
}

TEST_F(SceneRender, MoreAmbientLightMakesLitSurfacesBrighter) {
    // Lit, unlike the helper's default, since the test is about light reaching the surface.
    Material& grey = material({0.5f, 0.5f, 0.5f, 1}, false);
    auto brightness = [&](float ambient) {
        scene([&](Scene& s) {
            camera(s, {0, 0, -10});
            mesh(s, "box", &grey, {0, 0, 0}, {3, 3, 3});
        });
        runtime().render().set_ambient_intensity(ambient);
        Px p = pixel(render(), 160, 90);
        // The sum of the channels runs from 0 to 765, so the margin of 30 below is a small but
        // visible step.
        return p.r + p.g + p.b;
    };
    EXPECT_GT(brightness(2.3f), brightness(0.5f) + 30);
}

}  // namespace
}  // namespace cb::test

#endif
