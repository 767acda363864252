/*
 * Runs a railway crossing once the bus enters a tagged volume: scenery, train and sound at once,
 * the barrier arms later. start and on_trigger_enter both look up the current level in one scenery
 * table, and on_trigger_enter leaves the timed part to the sequence load_train. The scenery
 * changes made here are not undone here.
 */
#include "road/train.h"

#include "state/shared_state.h"

namespace cb {

namespace {

// What the crossing does to the scenery, by pick-and-drop level.
enum class AtStart { keep, hide_env };
enum class AtCrossing { none, show_env, hide_env_show_stp8 };
struct Scenery {
    AtStart at_start;
    AtCrossing at_crossing;
};

// Indexed directly by level number, so the order of the rows matters; the 11 rows cover levels 0
// to 10.
constexpr Scenery kSceneryOfLevel[] = {
    {AtStart::keep, AtCrossing::none},                // 0: a parking level
    {AtStart::keep, AtCrossing::show_env},            // 1
    {AtStart::keep, AtCrossing::none},                // 2
    {AtStart::keep, AtCrossing::none},                // 3
    {AtStart::hide_env, AtCrossing::none},            // 4
    {AtStart::keep, AtCrossing::show_env},            // 5
    {AtStart::hide_env, AtCrossing::none},            // 6
    {AtStart::keep, AtCrossing::show_env},            // 7
    {AtStart::keep, AtCrossing::hide_env_show_stp8},  // 8
    {AtStart::keep, AtCrossing::none},                // 9
    {AtStart::keep, AtCrossing::none},                // 10
};

// A level outside the table, such as -1 or 11, gets row 0, which leaves the scenery alone.
Scenery scenery_of(int level) {
    if (level < 0 || level >= static_cast<int>(std::size(kSceneryOfLevel)))
        return kSceneryOfLevel[0];
    return kSceneryOfLevel[level];
}

}  // namespace

void train::fields(FieldVisitor& v) {
    v("traain", traain);
    v("t_sound", t_sound);
    v("m_env", m_env);
    v("stp_8", stp_8);
    v("b1", b1);
    v("b2", b2);
}

void train::start() {
    if (scenery_of(mainmanu_shared::pk_levelno).at_start == AtStart::hide_env)
        m_env->set_active(false);
}

void train::on_trigger_enter(Collider& other) {
    GameObject& volume = other.game_object();
    if (!volume.compare_tag("traincube")) return;
    t_sound->set_active(true);
    // Each crossing fires once a level.
    volume.set_active(false);
    // Looked up again at the contact, not kept from start, so the level number current now
    // decides.
    switch (scenery_of(mainmanu_shared::pk_levelno).at_crossing) {
        case AtCrossing::none:
            break;
        case AtCrossing::show_env:
            m_env->set_active(true);
            break;
        case AtCrossing::hide_env_show_stp8:
            m_env->set_active(false);
            stp_8->set_active(true);
            break;
    }
    traain->set_active(true);
    // The sequence does its waiting across later frames; this hook does not block for it.
    start_sequence(load_train());
}

Sequence train::load_train() {
    co_await game_seconds(kTrainSeconds);
    traain->set_active(false);
    // Enabling the animators sets the arms moving, in the same step that hides the train.
    b1->set_enabled(true);
    b2->set_enabled(true);
    t_sound->set_active(false);
    co_await game_seconds(kBarrierSeconds);
    // Disabled animators hold their pose: the arms stay where the 2 s took them.
    b1->set_enabled(false);
    b2->set_enabled(false);
}

}  // namespace cb
