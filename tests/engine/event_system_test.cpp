// Pointer input through the one hit-testing event system.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/ui.h"

namespace cb::test {
namespace {

// Pointer presses, moves and releases are fed to the runtime in screen pixels, and the tests check
// which canvas element receives them. The fixture builds a button partly covered by a later
// sibling, plus a separate wheel that records drags. One instance of this behaviour sits off the
// canvas and counts clicks through the button's handler; another sits on the wheel and stores drag
// deltas. Results are read after a frame has run.
struct Clicks : Behaviour {
    static constexpr const char* kTypeName = "Clicks";
    int count = 0;
    std::vector<Vec2> drags;
    void go() { ++count; }
    void on_pointer_drag(const PointerEvent& e) override { drags.push_back(e.delta); }
};

struct EventSystemTest : ::testing::Test {
    // These pointers come before f because members are initialised in order: their null defaults
    // must be in place before the fixture's builder can fill them.
    Clicks* clicks = nullptr;
    Button* button = nullptr;
    GameObject* lock = nullptr;
    Clicks* dragger = nullptr;
    SceneFixture f{
        {{"main", [this](Scene& s) {
              auto& canvas = s.create_object("Canvas");
              s.add<Canvas>(canvas).reference_resolution = {1280, 720};
              auto& b = s.create_object("button", &canvas);
              auto& r = s.add<Rect>(b);
              // Positions are offsets from the canvas centre at (640, 360), so the button is
              // centred on pixel (340, 360) and spans x from 240 to 440. The lock below covers
              // only 280 to 400.
              r.position = {-300, 0};
              r.size = {200, 100};
              s.add<Image>(b);
              button = &s.add<Button>(b);
              clicks = &s.add<Clicks>(s.create_object("controller"));
              button->on_click.push_back({nullptr, "Clicks.go", [this] { clicks->go(); }});
              // A sibling after the button lies over it.
              auto& l = s.create_object("lock", &canvas);
              auto& lr = s.add<Rect>(l);
              lr.position = {-300, 0};
              lr.size = {120, 120};
              s.add<Image>(l);
              lock = &l;
              auto& d = s.create_object("wheel", &canvas);
              auto& dr = s.add<Rect>(d);
              dr.position = {300, 0};
              dr.size = {200, 200};
              s.add<Image>(d);
              dragger = &s.add<Clicks>(d);
          }}}};
    void SetUp() override {
        f.start();
        f.frames(1);
    }
    // Screen pixels of a canvas point (the fixture's screen is the reference size).
    void tap(Vec2 at) {
        f.runtime->pointer_down(0, at);
        f.runtime->pointer_up(0, at);
        f.frames(1);
    }
};

TEST_F(EventSystemTest, ClickRunsTheBoundHandlerUnlessSomethingLiesOverIt) {
    Vec2 centre{640 - 300, 360};
    tap(centre);
    EXPECT_EQ(clicks->count, 0);  // the lock took it
    // x is 425 here: past the lock's edge at 400 but inside the button's at 440.
    tap(centre + Vec2{85, 0});    // the button's edge, outside the lock
    EXPECT_EQ(clicks->count, 1);
    lock->set_active(false);
    tap(centre);
    EXPECT_EQ(clicks->count, 2);
}

TEST_F(EventSystemTest, NonInteractableAndHiddenButtonsDoNotClick) {
    // With the lock gone, only the button's own state can stop the click. Interactable is restored
    // before hiding, so each tap tests one cause.
    lock->set_active(false);
    Vec2 centre{640 - 300, 360};
    button->interactable = false;
    tap(centre);
    button->interactable = true;
    button->game_object().set_active(false);
    tap(centre);
    EXPECT_EQ(clicks->count, 0);
}

TEST_F(EventSystemTest, ReleaseAwayFromTheButtonCancelsTheClick) {
    lock->set_active(false);
    f.runtime->pointer_down(0, {340, 360});
    // Pressed on the button's centre, released at a point that no element covers.
    f.runtime->pointer_up(0, {900, 100});
    f.frames(1);
    EXPECT_EQ(clicks->count, 0);
}

TEST_F(EventSystemTest, DragGoesToThePressedElementInCanvasUnits) {
    f.runtime->input_state().screen = {2560, 1440};  // twice the reference: canvas units halve
    // At twice the size the wheel's centre moves from (940, 360) to (1880, 720). The moves of 20
    // and 40 pixels become 10 and 20 canvas units, and they arrive as two drags although both fall
    // in one frame.
    f.runtime->pointer_down(1, {1880, 720});
    f.runtime->pointer_move(1, {1900, 720});
    f.runtime->pointer_move(1, {1900, 760});
    f.runtime->pointer_up(1, {1900, 760});
    f.frames(1);
    ASSERT_EQ(dragger->drags.size(), 2u);
    EXPECT_EQ(dragger->drags[0], (Vec2{10, 0}));
    EXPECT_EQ(dragger->drags[1], (Vec2{0, 20}));
}

}  // namespace
}  // namespace cb::test
