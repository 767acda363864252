// SDL input into the engine: keys and their axes, the wheel, the mouse as pointer 0 and
// fingers as touches, fed as SDL events to an offscreen window.
#ifdef CITYBUS_HAVE_DESKTOP

#include "app/hosts/desktop/desktop_input.h"

#include <gtest/gtest.h>

#include "app/hosts/desktop/desktop_window.h"
#include "citybus_paths.h"
#include "engine/fixture.h"
#include "platform/ui.h"

namespace cb::test {
namespace {

// Feeds hand-made SDL events to DesktopInput and reads the outcome through the engine's own input
// and UI. A frame() call opens the input state, translates its events, closes the state and then
// steps the engine once, so the checks after it see that frame's input. Keys and touches carry
// over between calls until a release arrives, while presses and wheel movement last one frame. The
// offscreen window is shared by the suite, but the scene and the input object are new for each
// test.
class DesktopInputTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string error;
        // The pixel positions and distances expected in the tests are worked out for this 640 by
        // 360 size.
        window_ = DesktopWindow::open({640, 360, false, false, true}, error);
    }
    static void TearDownTestSuite() { window_.reset(); }
    void SetUp() override {
        if (!window_) GTEST_FAIL() << "no offscreen window";
        fixture.start();
        // Set before the first event, so that pointer positions and the UI work with the same
        // screen size as the window.
        rt().input_state().screen = {static_cast<float>(window_->width()),
                                     static_cast<float>(window_->height())};
    }
    Runtime& rt() { return *fixture.runtime; }

    // One frame whose events are `events`.
    void frame(std::initializer_list<SDL_Event> events) {
        input.begin_frame(rt().input_state());
        for (const auto& e : events) input.handle(e, rt(), *window_);
        input.end_frame(rt().input_state());
        fixture.frames(1);
    }
    static SDL_Event key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        return e;
    }
    static SDL_Event mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so the coordinates must go into the member that matches the type:
        // motion for a move, button for a press or release.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        // SDL gives finger positions as fractions of the window from 0 to 1, not as pixels like
        // the mouse.
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    float axis(const char* name) { return rt().input().axis(name); }

    static inline std::unique_ptr<DesktopWindow> window_;
    SceneFixture fixture;
    DesktopInput input{read_controls(CITYBUS_CONTENT_DIR "/controls.json")};
};

TEST_F(DesktopInputTest, KeysDriveTheAxesAndWasdCountsAsTheArrows) {
    // One W press has to show up as "w" and, through its alias, as "up", and it drives both
    // Vertical and Throttle.
    frame({key(SDL_SCANCODE_W, true), key(SDL_SCANCODE_LEFT, true)});
    // Taken once and read again after later frames, when it shows the newest state.
    const cb::Input& in = rt().input();
    EXPECT_TRUE(in.key("w"));
    EXPECT_TRUE(in.key("up"));
    EXPECT_TRUE(in.key("left"));
    EXPECT_TRUE(in.key_down("up"));
    EXPECT_FLOAT_EQ(axis("Vertical"), 1);
    EXPECT_FLOAT_EQ(axis("Horizontal"), -1);
    EXPECT_FLOAT_EQ(axis("Throttle"), 1);
    EXPECT_FLOAT_EQ(axis("Brake"), 0);
    // W and Left send nothing in this frame, so their held state has to carry over by itself.
    frame({key(SDL_SCANCODE_SPACE, true), key(SDL_SCANCODE_H, true)});
    EXPECT_FALSE(in.key_down("up")) << "pressed in the frame before";
    EXPECT_TRUE(in.key("up")) << "and still held";
    EXPECT_TRUE(in.key("h"));
    EXPECT_FLOAT_EQ(axis("Brake"), 1);
    frame({key(SDL_SCANCODE_W, false), key(SDL_SCANCODE_LEFT, false),
           key(SDL_SCANCODE_SPACE, false)});
    EXPECT_FALSE(in.key("up"));
    EXPECT_FLOAT_EQ(axis("Vertical"), 0);
    EXPECT_FLOAT_EQ(axis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(axis("Brake"), 0);
}

TEST_F(DesktopInputTest, TheWheelIsTheScrollAxisForOneFrame) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Two notches at 0.1 each give the 0.2 expected on the axis.
    wheel.wheel.preciseY = 2;
    frame({wheel});
    EXPECT_FLOAT_EQ(axis("Mouse ScrollWheel"), 0.2f);
    // The wheel has no release event, so the axis must drop to 0 by itself in a frame without
    // movement.
    frame({});
    EXPECT_FLOAT_EQ(axis("Mouse ScrollWheel"), 0);
}

TEST_F(DesktopInputTest, TheMouseIsPointerZeroForTheUiAndTouchZeroWhileHeld) {
    int clicks = 0;
    auto& canvas = fixture.scene().create_object("canvas");
    fixture.scene().add<Canvas>(canvas);
    auto& o = fixture.scene().create_object("ok", &canvas);
    fixture.scene().add<Rect>(o).size = {200, 200};
    auto& button = fixture.scene().add<Button>(o);
    button.on_click.push_back({nullptr, "test.ok", [&] { ++clicks; }});
    fixture.scene().activate(canvas);

    // The window's centre, in window coordinates (origin top-left).
    frame({mouse(SDL_MOUSEBUTTONDOWN, 320, 180)});
    EXPECT_TRUE(button.pressed());
    ASSERT_EQ(rt().input().touch_count(), 1);
    EXPECT_EQ(rt().input().touch(0).id, 0);
    // The centre reads the same from either edge, 360 - 180 = 180, so this check cannot tell which
    // way y runs. The move below does.
    EXPECT_EQ(rt().input().touch(0).position, (Vec2{320, 180}));
    // From (320, 180) to (330, 170) in the window: x grows by 10, and y counted from the bottom
    // goes from 180 to 360 - 170 = 190, also 10.
    frame({mouse(SDL_MOUSEMOTION, 330, 170)});
    // Screen y runs up: moving the mouse up the window is +y.
    EXPECT_EQ(rt().input().touch(0).delta_position, (Vec2{10, 10}));
    // Only 10 pixels from the press on each axis, so the release still lands on the 200 by 200
    // button and makes the click.
    frame({mouse(SDL_MOUSEBUTTONUP, 330, 170)});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rt().input().touch_count(), 0);
}

TEST_F(DesktopInputTest, FingersAreTouchesOfTheirOwnForAPinch) {
    // On the 640 pixel width the fingers start at x = 256 and x = 384.
    frame({finger(SDL_FINGERDOWN, 7, 0.4f, 0.5f), finger(SDL_FINGERDOWN, 9, 0.6f, 0.5f)});
    ASSERT_EQ(rt().input().touch_count(), 2);
    frame({finger(SDL_FINGERMOTION, 7, 0.3f, 0.5f), finger(SDL_FINGERMOTION, 9, 0.7f, 0.5f)});
    Touch a = rt().input().touch(0), b = rt().input().touch(1);
    EXPECT_NE(a.id, b.id);
    // The mouse takes id 0 while held, so a finger with that id could be mistaken for it.
    EXPECT_NE(a.id, 0) << "pointer 0 is the mouse's";
    // Moving apart: the two deltas point away from each other.
    EXPECT_LT(a.delta_position.x * b.delta_position.x, 0);
    // Each finger moves 0.1 of the width, 0.1 * 640 = 64 pixels. The tolerance covers the float
    // fractions.
    EXPECT_NEAR(std::abs(a.delta_position.x), 64, 0.5);
    // Finger 9 sends no event here and must stay down.
    frame({finger(SDL_FINGERUP, 7, 0.3f, 0.5f)});
    EXPECT_EQ(rt().input().touch_count(), 1);
}

}  // namespace
}  // namespace cb::test

#endif
