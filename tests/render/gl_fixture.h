// Renders scenes built in code with the real renderer into an offscreen framebuffer and
// reads the pixels back. One offscreen GL context per test process (SDL's offscreen video
// driver through Mesa's EGL), so the tests run without a display.
//
// Set CITYBUS_TEST_PNG_DIR to a directory to keep every rendered frame as a PNG there.
#pragma once

#ifdef CITYBUS_HAVE_DESKTOP

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/hosts/desktop/desktop_window.h"
#include "citybus_paths.h"
#include "engine/fixture.h"
#include "platform/camera.h"
#include "platform/graphics_quality.h"
#include "platform/mesh.h"
#include "platform/ui.h"
#include "render/offscreen_target.h"
#include "render/renderer.h"
#include "render/screenshot.h"

namespace cb::test {

// RGBA 0..255 of one pixel, counted from the bottom left.
struct Px {
    int r = 0, g = 0, b = 0, a = 0;
    // Alpha is ignored; each of the other channels must lie within `tolerance` of the wanted value
    // scaled to 0..255 and rounded. A channel of 0.5 becomes 128, so by default 104 to 152 passes.
    bool near(Color c, int tolerance = 24) const {
        auto d = [&](int v, float want) {
            return std::abs(v - static_cast<int>(want * 255 + 0.5f)) <= tolerance;
        };
        return d(r, c.r) && d(g, c.g) && d(b, c.b);
    }
};

// There is no bounds check: x must be below the width and y below the height. In a 320-pixel-wide
// image, (160, 90) starts at byte (90 * 320 + 160) * 4 = 115840.
inline Px pixel(const render::Bitmap& img, int x, int y) {
    const auto* p = &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                               static_cast<std::size_t>(x)) *
                              4];
    return {p[0], p[1], p[2], p[3]};
}

// Lets a failed expectation print the colour it saw; alpha is left out, as in near().
inline std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "rgb(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// How many pixels of a region are near a colour.
inline int count_near(const render::Bitmap& img, Color c, int tolerance = 24) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (pixel(img, x, y).near(c, tolerance)) ++n;
    return n;
}

// A test first calls scene(), then render() as often as it likes; runtime() and quality() also
// need a scene, since both go through fixture_. The window is shared by the tests of a suite,
// while the renderer and the scene are made anew for each test.
class GlTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string error;
        window_ = DesktopWindow::open({64, 64, false, false, true}, error);
        // The failure is only kept here, so that SetUp() can report the reason in each test.
        if (!window_) error_ = error;
    }
    static void TearDownTestSuite() { window_.reset(); }

    void SetUp() override {
        // GTEST_FAIL returns from SetUp(), so no renderer is made without a context, and
        // googletest then skips the test body.
        if (!window_) GTEST_FAIL() << "no offscreen OpenGL context: " << error_;
        renderer_ = std::make_unique<render::Renderer>(
            content_dir(), [this](const std::string& m) { errors.push_back(m); });
    }
    void TearDown() override {
        // The renderer goes first, while the scene it drew and the window's context still exist.
        // Materials and textures are members, destroyed after TearDown(), so they outlive the
        // scene that points to them.
        renderer_.reset();
        fixture_.reset();
    }

    // Called from SetUp() rather than a constructor, so an override in a derived fixture takes
    // effect.
    virtual std::filesystem::path content_dir() const { return CITYBUS_CONTENT_DIR; }

    // The scene that `build` makes, loaded and run for `frames` frames.
    SceneFixture& scene(SceneFixture::Builder build, int frames = 1) {
        // A second call in the same test replaces the scene, and references into the earlier one,
        // or to its runtime, dangle. The renderer, materials and textures carry on.
        fixture_ = std::make_unique<SceneFixture>(
            std::vector<std::pair<std::string, SceneFixture::Builder>>{{"main", build}});
        fixture_->start();
        fixture_->frames(frames);
        return *fixture_;
    }
    Runtime& runtime() { return *fixture_->runtime; }

    // At high graphics quality (full resolution) unless the test set one with quality() or
    // asked for the renderer to choose (`choose_quality`).
    render::Bitmap render(int w = 320, int h = 180) {
        Store& store = runtime().store();
        // A zero measured key means that nothing has picked a quality yet. quality() sets it to 1,
        // so a test's own choice survives this block, as does the one made here when render() is
        // called again.
        if (!choose_quality && store.get(graphics_quality::kMeasuredKey) == 0) {
            store.set(graphics_quality::kMeasuredKey, 1);
            store.set(graphics_quality::kKey, graphics_quality::kHigh);
        }
        render::OffscreenTarget target(w, h);
        EXPECT_TRUE(target.complete());
        // The screen size has to match the target before the draw, or the runtime would hold a
        // size other than the one being rendered.
        runtime().input_state().screen = {static_cast<float>(w), static_cast<float>(h)};
        renderer_->render(runtime(), w, h, target.id());
        render::Bitmap img = render::read_pixels(target.id(), w, h);
        if (const char* dir = std::getenv("CITYBUS_TEST_PNG_DIR")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // shots_ starts at 0 in each test, so the first frame of a test is numbered 1, as in
            // "Light3D.APointLightLightsAPoolAroundIt.1.png".
            std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." +
                               std::to_string(++shots_) + ".png";
            for (auto& ch : name)
                if (ch == '/') ch = '_';
            // A PNG that can't be written doesn't fail the test; the pixels are returned either
            // way.
            std::string ignored;
            render::write_png(std::filesystem::path(dir) / name, img, ignored);
        }
        return img;
    }
    render::Renderer& renderer() { return *renderer_; }

    // Objects of a scene under construction.
    static GameObject& camera(Scene& s, Vec3 at, Vec3 euler = {}, float fov = 60,
                              float far_clip = 1000) {
        auto& o = s.create_object("camera");
        o.set_tag("MainCamera");
        o.transform().set_local_position(at);
        o.transform().set_local_euler(euler);
        auto& c = s.add<Camera>(o);
        c.field_of_view = fov;
        c.far_clip = far_clip;
        return o;
    }
    // The shape's name also names the object. Position and scale are local, so with a parent they
    // are relative to it.
    static GameObject& mesh(Scene& s, const char* shape, Material* m, Vec3 at,
                            Vec3 scale = {1, 1, 1}, GameObject* parent = nullptr) {
        auto& o = s.create_object(shape, parent);
        o.transform().set_local_position(at);
        o.transform().set_local_scale(scale);
        auto& r = s.add<MeshRenderer>(o);
        r.shape = shape;
        r.material = m;
        return o;
    }
    Material& material(Color c, bool unlit = true) {
        auto m = std::make_unique<Material>();
        m->color = c;
        m->unlit = unlit;
        // The vector holds pointers, so references handed out earlier stay valid as it grows,
        // until the test ends.
        materials_.push_back(std::move(m));
        return *materials_.back();
    }
    Texture& texture(Color c) {
        auto t = std::make_unique<Texture>();
        t->color = c;
        t->set_name("test texture");
        textures_.push_back(std::move(t));
        return *textures_.back();
    }

    void quality(int q) {
        // Marking the quality as measured keeps render() from replacing `q` with high.
        runtime().store().set(graphics_quality::kMeasuredKey, 1);
        runtime().store().set(graphics_quality::kKey, q);
    }

    std::vector<std::string> errors;
    // When true, render() leaves both quality keys as they are.
    bool choose_quality = false;

  private:
    static inline std::unique_ptr<DesktopWindow> window_;
    static inline std::string error_;
    std::unique_ptr<SceneFixture> fixture_;
    std::unique_ptr<render::Renderer> renderer_;
    std::vector<std::unique_ptr<Material>> materials_;
    std::vector<std::unique_ptr<Texture>> textures_;
    int shots_ = 0;
};

}  // namespace cb::test

#endif
