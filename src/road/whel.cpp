/*
 * Filters trigger contacts by tag, so sb and v_sound must be set before the first match.
 */
#include "road/whel.h"

namespace cb {

void whel::fields(FieldVisitor& v) {
    v("v_sound", v_sound);
    v("sb", sb);
}

void whel::on_trigger_enter(Collider& other) {
    if (!other.game_object().compare_tag("rock")) return;
    sb->selection();
    v_sound->play();
}

}  // namespace cb
