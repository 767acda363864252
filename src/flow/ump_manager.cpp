/*
 * Requests a consent update, shows the form if one is required, and initialises advertising once
 * consent allows it. Each step starts from the previous one's callback, while a separate timer
 * moves on to the next scene.
 */
#include "flow/ump_manager.h"

#include "ads/ads_manager.h"

namespace cb {

namespace {

void OnConsentInfoUpdated(Context& ctx, const std::optional<ConsentError>& error) {
    if (error) {
        ctx.device().log_error("consent information update failed: " + error->message);
        // Stopping here skips the form as well, so this path never reaches InitializeAdmob().
        return;
    }
    ctx.consent().load_and_show_consent_form_if_required(
        [&ctx](std::optional<ConsentError> form_error) {
            if (form_error) {
                ctx.device().log_error("consent form failed: " + form_error->message);
                return;
            }
            // Checked when the form closes, because the player's answer and the advertising
            // service may both have changed since the request.
            if (ctx.consent().can_request_ads() && AdsManager::instance)
                AdsManager::instance->InitializeAdmob();
        });
}

}  // namespace

void UmpManager::start() {
    invoke(&UmpManager::FuncStart, 0.25);
    start_sequence(loadnxt());
}

void UmpManager::FuncStart() {
    ConsentRequest request;
    request.tag_for_under_age_of_consent = false;
    // The context outlives every scene, and the SDK lives as long as the context.
    Context& c = ctx();
    c.note_call("consent.request_consent_info_update");
    c.consent().request_consent_info_update(
        request,
        [&c](const std::optional<ConsentError>& error) { OnConsentInfoUpdated(c, error); });
}

Sequence UmpManager::loadnxt() {
    co_await game_seconds(7);
    ctx().scenes().load("start");
}

}  // namespace cb
