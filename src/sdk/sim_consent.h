// The simulated consent service behind cb::ConsentSdk, for desktop and headless runs.
//
// Timing runs on the engine's real clock. Callbacks (the info update's done, the form's
// dismissed) are queued and run by update(), which the app calls in step 1 of every frame,
// never inside the call that caused them.
//
// The user's choice (accepted or declined) is kept in a small file in the data directory, so
// a later run finds it and needs no form. A missing, unreadable or malformed file means no
// choice: the form is asked again. What the form does is set by the mode:
//   accept / decline  the form opens and, kFormAnswerSeconds later, is answered so;
//   info-error        request_consent_info_update fails;
//   form-error        the form fails to load: dismissed with an error, no choice stored;
//   pending           the form stays open until answer() or set_mode(accept|decline).
// The mode is read when the form is due to answer, so set_mode() at run time counts; on an
// open form, set_mode(accept|decline) answers it at once, set_mode(form-error) makes it fail,
// and info-error, like pending, leaves it open.
// The desktop front-end draws the open form (form_showing()) as a dialog and calls answer().
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/consent_sdk.h"
#include "platform/time.h"
#include "sdk/event_queue.h"

namespace cb {

enum class SimConsentMode { accept, decline, info_error, form_error, pending };
// "accept", "decline", "info-error", "form-error", "pending".
const char* to_string(SimConsentMode mode);
// The names above ('_' taken for '-' too); none for anything else.
std::optional<SimConsentMode> parse_consent_mode(std::string_view text);

enum class ConsentChoice { none, accepted, declined };

namespace sim_consent_error {
inline constexpr int kInfoUpdate = 1;
inline constexpr int kInfoMissing = 2;
inline constexpr int kFormLoad = 3;
inline constexpr int kFormAlreadyShowing = 4;
}  // namespace sim_consent_error

// One call on the service, or one event it delivered, for scripts, tests and the trace.
// Calls: "info_update", "form_request", "answer", "set_mode", "reset". State changes and
// events: "info_updated", "info_update_failed", "form_not_required", "form_shown",
// "form_failed", "form_answered", "form_dismissed".
struct SimConsentRecord {
    double time = 0;  // real seconds
    std::string operation;
    std::string detail;
};

class SimConsent final : public ConsentSdk {
  public:
    static constexpr double kInfoLatency = 0.3;        // info update → done
    static constexpr double kFormLoadLatency = 0.3;    // form request → load error
    static constexpr double kFormAnswerSeconds = 1.0;  // open form → answered (accept/decline)

    // Reads the stored choice from `choice_file` now; writes it there when the user answers.
    SimConsent(const Time& time, std::filesystem::path choice_file,
               SimConsentMode mode = SimConsentMode::accept);

    void request_consent_info_update(const ConsentRequest& request, ConsentCallback done) override;
    void load_and_show_consent_form_if_required(ConsentCallback dismissed) override;
    // True once the user accepted or declined (in this run or an earlier one).
    bool can_request_ads() const override;

    // Ads may be personalised: accepted, and the last request did not tag the user as under
    // the age of consent.
    bool personalised() const;
    ConsentChoice choice() const { return choice_; }

    // Step 1 of the frame: answers an open form whose time has come, then delivers every
    // queued callback that is due.
    void update();

    void set_mode(SimConsentMode mode);
    SimConsentMode mode() const { return mode_; }
    bool form_showing() const { return form_.has_value(); }
    // The user's answer on the open form; false when no form is open.
    bool answer(bool accept);
    // Forgets the stored choice (and deletes its file): the next form request shows the form.
    void reset();

    // Why the choice file could not be read or written, for the error log; empty when fine.
    const std::string& file_error() const { return file_error_; }

    const std::vector<SimConsentRecord>& records() const { return records_; }
    void set_listener(std::function<void(const SimConsentRecord&)> listener);
    std::size_t pending_events() const { return queue_.size(); }

  private:
    struct OpenForm {
        ConsentCallback dismissed;
        double answer_at = 0;
    };

    double now() const { return time_.real_time(); }
    void record(std::string operation, std::string detail = {});
    // Answers, fails or keeps the open form as the mode says.
    void resolve_form();
    void close_form(std::optional<ConsentError> error);
    void store(ConsentChoice choice);
    void read_choice_file();
    void write_choice_file();

    const Time& time_;
    std::filesystem::path choice_file_;
    SimConsentMode mode_;
    ConsentChoice choice_ = ConsentChoice::none;
    bool info_updated_ = false;
    bool under_age_ = false;
    std::optional<OpenForm> form_;
    std::string file_error_;
    EventQueue queue_;
    std::vector<SimConsentRecord> records_;
    std::function<void(const SimConsentRecord&)> listener_;
};

}  // namespace cb
