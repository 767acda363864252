/*
 * Holds the bus at a toll plaza until a toll or a video pass lets it go. Contact with a plaza
 * volume freezes the body and opens the panel; from there coin takes the toll and load_toolup
 * releases the bus after two seconds, while rewrd runs loadad, which asks for a video. The video's
 * result comes back through the shared r_count: 2 is a pass, which fixed_update uses and sets back
 * to 1.
 */
#include "road/toool.h"

#include "ads/ads_manager.h"
#include "platform/context.h"
#include "state/coins.h"
#include "state/shared_state.h"

namespace cb {

namespace {

constexpr const char* kBarrierNames[toool::kBarriers] = {"tool_ani1", "tool_ani2", "tool_ani3",
                                                         "tool_ani4", "tool_ani5", "tool_ani6",
                                                         "tool_ani7", "tool_ani8", "tool_ani9"};

// Which barrier each pick-and-drop level opens, by animator number (0: none). The first
// four levels' plazas were placed crosswise.
constexpr int kBarrierOfLevel[] = {0, 4, 1, 3, 2, 5, 6, 7, 8, 9, 0};
constexpr int kLevelCount = static_cast<int>(std::size(kBarrierOfLevel));
static_assert(kLevelCount == kLevelsPerMode + 1, "one barrier entry per level, and none for 0");

}  // namespace

void toool::fields(FieldVisitor& v) {
    for (int i = 0; i < kBarriers; ++i) v(kBarrierNames[i], tool_ani[static_cast<std::size_t>(i)]);
    v("cash_txt", cash_txt);
    v("ad_txt", ad_txt);
    v("cash_sound", cash_sound);
    v("door_sound", door_sound);
    v("tool_panel", tool_panel);
    v("ad_loading_panel", ad_loading_panel);
    v("reward_panel", reward_panel);
}

void toool::handlers(HandlerVisitor& h) {
    h("coin", &toool::coin);
    h("reward_panel_on", &toool::reward_panel_on);
    h("reward_panel_off", &toool::reward_panel_off);
    h("rewrd", &toool::rewrd);
}

void toool::awake() {
    body_ = game_object().get_component<RigidBody>();
    if (!body_)
        ctx().device().log_error(
            "toool on " + game_object().path() +
            ": the object has no RigidBody, so the bus cannot be held at a toll plaza");
}

void toool::start() {
    AdsManager_shared::r_count = 1;
}

void toool::fixed_update() {
    if (AdsManager_shared::r_count != 2) return;
    hold_bus(false);
    tool_panel->set_active(false);
    door_sound->play();
    open_barrier();
    // Reset whether or not a barrier moved, so the pass is used exactly once.
    AdsManager_shared::r_count = 1;
}

void toool::on_trigger_enter(Collider& other) {
    GameObject& volume = other.game_object();
    if (!volume.compare_tag("toolcube")) return;
    // Each plaza fires once a level.
    volume.set_active(false);
    hold_bus(true);
    tool_panel->set_active(true);
}

void toool::coin() {
    Store& store = ctx().store();
    // A refused payment only swaps the message: the panel stays up and the bus stays held, so
    // either way to pay remains open.
    if (!spend_coins(store, kToll)) {
        ad_txt->set_active(false);
        cash_txt->set_active(true);
        return;
    }
    tool_panel->set_active(false);
    start_sequence(load_toolup());
}

void toool::reward_panel_on() {
    reward_panel->set_active(true);
}

void toool::reward_panel_off() {
    reward_panel->set_active(false);
}

void toool::rewrd() {
    // Checked before the wait, so a player without a network gets the message at once and the
    // loading panel never appears.
    if (!ctx().device().network_reachable()) {
        ad_txt->set_active(true);
        cash_txt->set_active(false);
        return;
    }
    mainmanu_shared::reward_coins_count = 1;
    ad_loading_panel->set_active(true);
    start_sequence(loadad());
}

Sequence toool::load_toolup() {
    co_await game_seconds(2);
    hold_bus(false);
    door_sound->play();
    open_barrier();
}

Sequence toool::loadad() {
    co_await real_seconds(2);
    reward_panel->set_active(false);
    ad_loading_panel->set_active(false);
    // The toll panel stays up under the video: the bus is held until the pass is used.
    if (AdsManager::instance) AdsManager::instance->ShowAdmobRewardedVideoAd();
}

Animator* toool::barrier_of(int level) const {
    if (level < 0 || level >= kLevelCount || kBarrierOfLevel[level] == 0) return nullptr;
    // Entries count from one and the array from zero: level 1 has entry 4, so it opens
    // tool_ani[3], the field named tool_ani4.
    return tool_ani[static_cast<std::size_t>(kBarrierOfLevel[level] - 1)];
}

void toool::hold_bus(bool held) {
    // A kinematic body ignores forces, so neither drive nor collisions can move the bus while it
    // is held; without a body this does nothing.
    if (body_) body_->set_kinematic(held);
}

void toool::open_barrier() {
    // A level without a barrier just skips this; the callers have released the bus by then all the
    // same.
    if (Animator* a = barrier_of(mainmanu_shared::pk_levelno)) a->set_enabled(true);
}

}  // namespace cb
