/*
 * Hides the minimap marker m when a "Player" collider enters the volume.
 */
#include "road/path.h"

namespace cb {

void path::fields(FieldVisitor& v) {
    v("m", m);
}

void path::on_trigger_enter(Collider& other) {
    if (other.game_object().compare_tag("Player")) m->set_visible(false);
}

}  // namespace cb
