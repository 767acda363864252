// Camera zoom: two-finger pinch and the scroll wheel change the main camera's field of view
// within the limits, every frame.
#include "road/camzoom.h"

#include <gtest/gtest.h>

#include "platform/camera.h"
#include "road/road_fixture.h"

namespace cb::test {
namespace {

constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "field_of_view": FOV}]},
  {"name": "zoom", "components": [{"type": "camzoom"}]}]})";

// Owns a complete running app, so every Zoom starts with its own camera and input state. The text
// that sets the starting field of view has to be ready before f is constructed, which is why
// with_fov is static.
struct Zoom {
    explicit Zoom(float fov) : f(with_fov(fov)) {}
    static std::string with_fov(float fov) {
        std::string s = kScene;
        // The search is case-sensitive, so "field_of_view" does not match. The number goes in
        // unquoted: 0.2 becomes 0.200000.
        s.replace(s.find("FOV"), 3, std::to_string(fov));
        return s;
    }
    float fov() { return f.get<Camera>("Main Camera").field_of_view; }
    InputState& input() { return f.runtime->input_state(); }
    // `fingers` touches, the first two moving apart by `spread` pixels of span in one frame.
    void touch(int fingers, float spread) {
        std::vector<Touch> t;
        for (int i = 0; i < fingers; ++i) {
            // Half of the spread goes to either finger. With 200 the touches land at x = 0 and x =
            // 1200, having come from 100 and 1100, so the span grows from 1000 to 1200. A third
            // finger stays still.
            float d = i == 0 ? -spread / 2 : i == 1 ? spread / 2 : 0;
            t.push_back(
                Touch{i, Vec2{100.0f + 1000.0f * static_cast<float>(i) + d, 300}, Vec2{d, 0}});
        }
        input().touches = t;
        f.frames(1);
        // Without this the same pinch would count again in every later frame.
        input().touches.clear();
    }
    void scroll(float v) {
        input().axes["Mouse ScrollWheel"] = v;
        f.frames(1);
        input().axes["Mouse ScrollWheel"] = 0;
    }
    RoadFixture f;
};

TEST(CameraZoom, PinchAndScrollWithinTheLimits) {
    struct Case {
        const char* what;
        int fingers;
        float spread;  // pixels of added span
        float scroll;
        float fov_after;
    };
    // From a field of view of 5 within the default limits 1..8.
    const Case cases[] = {
        {"spreading two fingers zooms in", 2, 200, 0, 3},
        {"pinching widens", 2, -150, 0, 6.5f},
        {"pinching far stops at the widest", 2, -900, 0, 8},
        {"spreading far stops at the narrowest", 2, 900, 0, 1},
        {"three touches give no pinch", 3, 200, 0, 5},
        {"one touch does nothing", 1, 0, 0, 5},
        {"scrolling up narrows by the axis value", 0, 0, 0.5f, 4.5f},
        {"scrolling down widens, within the limit", 0, 0, -10, 8},
        {"three touches and a scroll: only the scroll", 3, 200, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Zoom z(5);
        z.f.enter();
        ASSERT_FLOAT_EQ(z.fov(), 5);
        // Set before touch(), which leaves the axis alone, so that a scroll and touches can arrive
        // in the same frame.
        if (c.scroll != 0) z.input().axes["Mouse ScrollWheel"] = c.scroll;
        if (c.fingers > 0)
            z.touch(c.fingers, c.spread);
        else
            z.scroll(c.scroll);
        z.input().axes["Mouse ScrollWheel"] = 0;
        EXPECT_NEAR(z.fov(), c.fov_after, 1e-4);
        z.f.frames(5);
        EXPECT_NEAR(z.fov(), c.fov_after, 1e-4);  // nothing touched: it stays
    }
}

TEST(CameraZoom, AFieldOfViewOutsideTheLimitsGoesToTheNearerOneOnTheFirstFrame) {
    // The first element names std::pair to give the list its type; the plain braces after it
    // convert to that.
    for (auto [start, want] : {std::pair{60.0f, 8.0f}, {0.2f, 1.0f}, {4.0f, 4.0f}}) {
        SCOPED_TRACE(testing::Message() << "from " << start);
        Zoom z(start);
        z.f.enter();
        EXPECT_FLOAT_EQ(z.fov(), want);
    }
}

TEST(CameraZoom, WithoutAMainCameraNothingHappens) {
    RoadFixture f(R"({"objects": [{"name": "zoom", "components": [{"type": "camzoom"}]}]})");
    f.enter();
    // Gives the behaviour a zoom to apply, so the empty error log covers more than idle frames.
    f.runtime->input_state().axes["Mouse ScrollWheel"] = 1;
    f.frames(3);
    EXPECT_TRUE(f.device().error_log().empty());
}

}  // namespace
}  // namespace cb::test
