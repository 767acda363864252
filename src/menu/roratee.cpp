/*
 * Turns the object by a fixed step each frame; at the default 2 degrees, 60 frames make 120
 * degrees. With no switch set it stays still.
 */
#include "menu/roratee.h"

namespace cb {

void roratee::fields(FieldVisitor& v) {
    v("rotateSpeed", rotateSpeed);
    v("rotateX", rotateX);
    v("rotateY", rotateY);
    v("rotateZ", rotateZ);
}

void roratee::update() {
    if (rotateX)
        transform().rotate_local(Vec3::right(), rotateSpeed);
    else if (rotateY)
        transform().rotate_local(Vec3::up(), rotateSpeed);
    else if (rotateZ)
        transform().rotate_local(Vec3::forward(), rotateSpeed);
}

}  // namespace cb
