/*
 * Counts and notes each pulse on its component, then plays it through one output shared by the
 * whole app.
 */
#include "platform/haptics.h"

#include <algorithm>

#include "platform/context.h"
#include "platform/fields.h"

namespace cb {

namespace {

Haptics::Output& output() {
    static Haptics::Output out;
    return out;
}

}  // namespace

void Haptics::fields(FieldVisitor& v) {
    v("strength", strength_);
}

void Haptics::set_output(Output o) {
    output() = std::move(o);
}

void Haptics::heavy_impact() {
    ++heavy_impacts_;
    pulse(HapticPulse::heavy_impact, "Haptics.heavy_impact");
}

void Haptics::selection() {
    ++selections_;
    pulse(HapticPulse::selection, "Haptics.selection");
}

// The call is noted even when no output is set. Strength is clamped only here, so a field value of
// 1.5 plays as 1.
void Haptics::pulse(HapticPulse p, const char* call) {
    game_object().context().note_call(call);
    if (output()) output()(p, std::clamp(strength_, 0.0f, 1.0f));
}

}  // namespace cb
