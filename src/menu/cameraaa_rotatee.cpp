/*
 * Steps the orbit by elapsed frame time, so its speed does not depend on the frame rate.
 */
#include "menu/cameraaa_rotatee.h"

namespace cb {

namespace {
constexpr float kDegreesPerSecond = 20.0f;
}  // namespace

void CameraaaRotatee::fields(FieldVisitor& v) {
    v("target", target);
    v("speedMod", speedMod);
    v("point", point);
}

void CameraaaRotatee::start() {
    // Replaces any value the scene gave this field, so the target alone decides the centre.
    point = target->transform().position();
    transform().look_at(point);
}

void CameraaaRotatee::update() {
    float degrees = static_cast<float>(ctx().time().delta()) * kDegreesPerSecond * speedMod;
    transform().rotate_around(point, Vec3::up(), degrees);
}

}  // namespace cb
