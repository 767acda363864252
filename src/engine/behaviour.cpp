/*
 * Forwards a behaviour's sequences and delayed calls to the scheduler of the scene its object is
 * in. The behaviour passes itself along each time, so keys are told apart per behaviour, and
 * nothing is stored here.
 */
#include "platform/behaviour.h"

#include "engine/scene.h"
#include "engine/scheduler.h"

namespace cb {

void Behaviour::start_sequence(Sequence seq) {
    game_object().scene().scheduler().start(*this, std::move(seq));
}

void Behaviour::schedule_invoke(InvokeKey key, std::function<void()> call, double delay) {
    game_object().scene().scheduler().invoke(*this, key, std::move(call), delay);
}

void Behaviour::cancel_invoke_key(InvokeKey key) {
    game_object().scene().scheduler().cancel(*this, key);
}

bool Behaviour::is_invoking_key(InvokeKey key) const {
    return game_object().scene().scheduler().invoking(*this, key);
}

void Behaviour::cancel_all_invokes() {
    game_object().scene().scheduler().cancel_all_invokes(*this);
}

}  // namespace cb
