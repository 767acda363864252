// The showroom's camera at every window shape: the whole bus, turning on its turntable, stays
// on screen between the previous and next arrows; landscape screens keep the view designed
// for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "menu/menu_fixture.h"
#include "platform/camera.h"

namespace cb::test {
namespace {

struct Shape {
    int w, h;
    bool designed_view;  // a landscape screen the showroom was laid out for: the camera at 14 m
};
inline std::ostream& operator<<(std::ostream& os, const Shape& s) {
    return os << s.w << "x" << s.h;
}

// The largest of the six bodies, mirrors and bumpers included, in the bus's own frame.
constexpr Vec3 kBusMin{-1.64f, 0.3f, -6.13f}, kBusMax{1.64f, 4.4f, 6.13f};

class ShowroomFraming : public MenuFixture, public ::testing::WithParamInterface<Shape> {};

TEST_P(ShowroomFraming, TheWholeBusStaysBetweenTheArrowsAsItTurns) {
    const Shape& s = GetParam();
    const Vec2 screen{static_cast<float>(s.w), static_cast<float>(s.h)};
    app.runtime->input_state().screen = screen;
    enter_menu();
    press("maintocar");
    frames(1);
    GameObject& cam = at("showroom/camera");
    GameObject& bus = at("showroom/turntable/bus");
    GameObject& turntable = at("showroom/turntable");
    const float tan_half = std::tan(cam.get_component<Camera>()->field_of_view * 3.14159265f / 360);
    const float aspect = screen.x / screen.y;
    // The arrows' inner edges, in pixels from the left (the origin is the bottom-left).
    const float left_edge =
        EventSystem::screen_rect(*at("Canvas/showroom/left").get_component<Rect>(), screen).max.x;
    const float right_edge =
        EventSystem::screen_rect(*at("Canvas/showroom/right").get_component<Rect>(), screen).min.x;
    ASSERT_LT(left_edge, right_edge);

    float min_x = screen.x, max_x = 0, min_y = screen.y, max_y = 0;
    for (int degrees = 0; degrees < 360; degrees += 5) {
        turntable.transform().set_local_euler({0, static_cast<float>(degrees), 0});
        const Vec3 eye = cam.transform().position();
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 local{corner & 1 ? kBusMax.x : kBusMin.x, corner & 2 ? kBusMax.y : kBusMin.y,
                             corner & 4 ? kBusMax.z : kBusMin.z};
            const Vec3 d = bus.transform().transform_point(local) - eye;
            const float depth = dot(d, cam.transform().forward());
            ASSERT_GT(depth, 0.5f) << "the camera stands inside the bus at " << degrees << " deg";
            const float x = dot(d, cam.transform().right()) / depth / (tan_half * aspect);
            const float y = dot(d, cam.transform().up()) / depth / tan_half;
            min_x = std::min(min_x, (0.5f + 0.5f * x) * screen.x);
            max_x = std::max(max_x, (0.5f + 0.5f * x) * screen.x);
            min_y = std::min(min_y, (0.5f + 0.5f * y) * screen.y);
            max_y = std::max(max_y, (0.5f + 0.5f * y) * screen.y);
        }
    }
    EXPECT_GT(min_x, left_edge) << "the bus reaches under the previous arrow";
    EXPECT_LT(max_x, right_edge) << "the bus reaches under the next arrow";
    EXPECT_GT(min_y, 0) << "the bus is cut off at the bottom";
    EXPECT_LT(max_y, screen.y) << "the bus is cut off at the top";
    if (s.designed_view) {
        const Vec3 centre = bus.transform().position() + Vec3{0, 1.5f, 0};
        EXPECT_NEAR((cam.transform().position() - centre).length(), 14, 1e-3f)
            << "the landscape view moved";
    }
}

INSTANTIATE_TEST_SUITE_P(Menu, ShowroomFraming,
                         ::testing::Values(Shape{1280, 720, true}, Shape{1920, 1080, true},
                                           Shape{2400, 1080, true}, Shape{1024, 768, false},
                                           Shape{720, 1280, false}, Shape{1080, 2400, false},
                                           Shape{800, 1280, false}, Shape{1080, 1080, false}));

}  // namespace
}  // namespace cb::test
