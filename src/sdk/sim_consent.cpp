/*
 * Simulates a consent service: it keeps the user's choice in a small file and answers requests
 * through a queue that update() delivers. The stored choice is read at construction; without one,
 * an info update must succeed before a form can open. An open form is ended by update(),
 * set_mode() or answer(), which store the choice if there is one and queue the dismissal callback.
 * Ads may be requested once any choice exists.
 */
#include "sdk/sim_consent.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

namespace cb {

namespace {

// Both words are the file's content as well as record details, so changing one makes files already
// stored count as malformed.
constexpr const char* kAccepted = "accepted";
constexpr const char* kDeclined = "declined";
// Far more than a valid file holds; a bigger file is not ours.
constexpr std::size_t kMaxChoiceFile = 64;

// Returns a view into the same characters, so the source text must outlive it. Text of blanks
// alone gives an empty view.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Writes all of `text` to a new file and syncs it; 0, or the errno of the failure.
int write_file(const std::filesystem::path& path, std::string_view text) {
    // O_TRUNC empties a leftover from an interrupted write, so its old bytes cannot follow the new
    // ones.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int err = 0;
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        // A signal may interrupt the call before anything is written, in which case it is simply
        // repeated. A partial write goes on with the rest of the text.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is reported as EIO and ends the loop.
            err = n < 0 ? errno : EIO;
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    // The content must reach the disk before the caller renames the file; otherwise a crash could
    // leave the new name on an empty file.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // Runs after a failed write too, so the descriptor is released, and the first error is the one
    // kept.
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

}  // namespace

const char* to_string(SimConsentMode mode) {
    switch (mode) {
        case SimConsentMode::accept:
            return "accept";
        case SimConsentMode::decline:
            return "decline";
        case SimConsentMode::info_error:
            return "info-error";
        case SimConsentMode::form_error:
            return "form-error";
        case SimConsentMode::pending:
            return "pending";
    }
    return "unknown";
}

std::optional<SimConsentMode> parse_consent_mode(std::string_view text) {
    constexpr SimConsentMode kModes[] = {SimConsentMode::accept, SimConsentMode::decline,
                                         SimConsentMode::info_error, SimConsentMode::form_error,
                                         SimConsentMode::pending};
    // Underscores count as hyphens, so "info_error" and "info-error" both match. Case must match,
    // and a mode missing from kModes cannot be parsed.
    std::string name(text);
    for (char& c : name) {
        if (c == '_') c = '-';
    }
    for (SimConsentMode m : kModes) {
        if (name == to_string(m)) return m;
    }
    return std::nullopt;
}

SimConsent::SimConsent(const Time& time, std::filesystem::path choice_file, SimConsentMode mode)
    : time_(time), choice_file_(std::move(choice_file)), mode_(mode) {
    // Makes a choice from an earlier run count at once, before any info update.
    read_choice_file();
}

void SimConsent::request_consent_info_update(const ConsentRequest& request, ConsentCallback done) {
    record("info_update", request.tag_for_under_age_of_consent ? "under-age" : "");
    // Takes effect with the call, so personalised() follows it even if the update later fails.
    under_age_ = request.tag_for_under_age_of_consent;
    // Fixed now; a mode change during the latency does not alter this answer.
    const bool fail = mode_ == SimConsentMode::info_error;
    queue_.post(now() + kInfoLatency, [this, fail, done = std::move(done)] {
        std::optional<ConsentError> error;
        if (fail) {
            error = ConsentError{sim_consent_error::kInfoUpdate,
                                 "Consent information could not be updated"};
            // Leaves info_updated_ alone, so an earlier success still allows a form.
            record("info_update_failed", error->message);
        } else {
            info_updated_ = true;
            record("info_updated");
        }
        if (done) done(error);
    });
}

void SimConsent::load_and_show_consent_form_if_required(ConsentCallback dismissed) {
    record("form_request");
    // The early exits report through the queue, so the callback does not run inside this call.
    auto dismiss_later = [this](double due, ConsentCallback cb, std::optional<ConsentError> e) {
        queue_.post(due, [this, cb = std::move(cb), e = std::move(e)] {
            record("form_dismissed", e ? e->message : "");
            if (cb) cb(e);
        });
    };
    // Only the second caller gets this error; the open form keeps its own callback.
    if (form_) {
        dismiss_later(now(), std::move(dismissed),
                      ConsentError{sim_consent_error::kFormAlreadyShowing,
                                   "A consent form is already showing"});
        return;
    }
    if (!info_updated_) {
        dismiss_later(now(), std::move(dismissed),
                      ConsentError{sim_consent_error::kInfoMissing,
                                   "Consent information has not been updated"});
        return;
    }
    if (choice_ != ConsentChoice::none) {
        record("form_not_required");
        dismiss_later(now(), std::move(dismissed), std::nullopt);
        return;
    }
    if (mode_ == SimConsentMode::form_error) {
        record("form_failed");
        dismiss_later(
            now() + kFormLoadLatency, std::move(dismissed),
            ConsentError{sim_consent_error::kFormLoad, "The consent form could not be loaded"});
        return;
    }
    // The callback waits with the form, since the time of the answer is not known yet. The time
    // given is the earliest at which update() tries to resolve it.
    form_ = OpenForm{std::move(dismissed), now() + kFormAnswerSeconds};
    record("form_shown");
}

bool SimConsent::can_request_ads() const {
    // Declining counts too: it rules out personalised ads, not ads.
    return choice_ != ConsentChoice::none;
}

bool SimConsent::personalised() const {
    return choice_ == ConsentChoice::accepted && !under_age_;
}

void SimConsent::update() {
    // Comes first, so a dismissal posted as due now is delivered by the next line. In pending mode
    // the form stays open and is tried again on each update.
    if (form_ && now() >= form_->answer_at) resolve_form();
    queue_.deliver(now());
}

void SimConsent::set_mode(SimConsentMode mode) {
    record("set_mode", to_string(mode));
    mode_ = mode;
    // An open form takes the new mode at once, without waiting for its answer time; its dismissal
    // still waits for update().
    if (form_) resolve_form();
}

// Needs an open form, because close_form() reads it; both callers check first.
void SimConsent::resolve_form() {
    switch (mode_) {
        case SimConsentMode::accept:
        case SimConsentMode::decline:
            // Stored before the dismissal is queued, so the callback already sees the new choice.
            store(mode_ == SimConsentMode::accept ? ConsentChoice::accepted
                                                  : ConsentChoice::declined);
            record("form_answered", mode_ == SimConsentMode::accept ? kAccepted : kDeclined);
            close_form(std::nullopt);
            break;
        case SimConsentMode::form_error:
            record("form_failed");
            close_form(ConsentError{sim_consent_error::kFormLoad, "The consent form failed"});
            break;
        case SimConsentMode::info_error:
        case SimConsentMode::pending:
            break;  // the user has not answered yet
    }
}

// Ignores the mode, so it can end a form that pending mode keeps open.
bool SimConsent::answer(bool accept) {
    record("answer", accept ? "accept" : "decline");
    if (!form_) return false;
    store(accept ? ConsentChoice::accepted : ConsentChoice::declined);
    record("form_answered", accept ? kAccepted : kDeclined);
    close_form(std::nullopt);
    return true;
}

void SimConsent::reset() {
    record("reset");
    // An open form and the info-updated flag are left as they are, so the form can be requested
    // again without a new info update.
    choice_ = ConsentChoice::none;
    std::error_code ec;
    std::filesystem::remove(choice_file_, ec);
    // A file that does not exist is no error for remove, so resetting twice reports nothing.
    if (ec)
        file_error_ =
            "Cannot remove consent choice file " + choice_file_.string() + ": " + ec.message();
}

void SimConsent::set_listener(std::function<void(const SimConsentRecord&)> listener) {
    listener_ = std::move(listener);
}

void SimConsent::record(std::string operation, std::string detail) {
    records_.push_back({now(), std::move(operation), std::move(detail)});
    if (listener_) listener_(records_.back());
}

void SimConsent::close_form(std::optional<ConsentError> error) {
    // Taken out before the form is cleared, which would destroy it. The form is gone when the
    // callback runs, so the callback may request another.
    ConsentCallback dismissed = std::move(form_->dismissed);
    form_.reset();
    queue_.post(now(), [this, dismissed = std::move(dismissed), error = std::move(error)] {
        record("form_dismissed", error ? error->message : "");
        if (dismissed) dismissed(error);
    });
}

void SimConsent::store(ConsentChoice choice) {
    // Set before writing, so the choice holds for this run even if the file cannot be stored; that
    // failure shows only in file_error_.
    choice_ = choice;
    write_choice_file();
}

void SimConsent::read_choice_file() {
    std::error_code ec;
    const auto status = std::filesystem::status(choice_file_, ec);
    // A missing file only means no choice yet. It is tested before ec, which may be set in this
    // case too.
    if (status.type() == std::filesystem::file_type::not_found) return;
    const std::string bad = "Consent choice file " + choice_file_.string();
    if (ec || status.type() != std::filesystem::file_type::regular) {
        file_error_ = bad + " is not a readable file; asking again";
        return;
    }
    std::ifstream in(choice_file_, std::ios::binary);
    // One byte over the limit, so 65 bytes read prove the file too long without reading the rest.
    std::string text(kMaxChoiceFile + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short file sets the end and fail flags, which is normal here; only bad() means a read
    // error.
    if (in.bad()) {
        file_error_ = bad + " cannot be read; asking again";
        return;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    const std::string_view word = trim(text);
    // The size is that of the untrimmed text, so a valid word followed by a long run of blanks is
    // refused.
    if (text.size() <= kMaxChoiceFile && word == kAccepted) {
        choice_ = ConsentChoice::accepted;
    } else if (text.size() <= kMaxChoiceFile && word == kDeclined) {
        choice_ = ConsentChoice::declined;
    } else {
        file_error_ = bad + " is malformed; asking again";
    }
}

void SimConsent::write_choice_file() {
    // A new file renamed over the old one: a crash mid-write leaves the old choice or the new,
    // never half of one.
    std::filesystem::path tmp = choice_file_;
    // Placed beside the target, so the rename stays within one directory.
    tmp += ".tmp";
    // Called only from store(), which is given accepted or declined, so anything but accepted
    // means declined.
    const std::string text =
        std::string(choice_ == ConsentChoice::accepted ? kAccepted : kDeclined) + "\n";
    const std::string bad = "Cannot store consent choice in " + choice_file_.string() + ": ";
    if (const int err = write_file(tmp, text); err != 0) {
        file_error_ = bad + std::generic_category().message(err);
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, choice_file_, ec);
    if (ec) {
        // The message must be built first, because the cleanup reuses ec.
        file_error_ = bad + ec.message();
        std::filesystem::remove(tmp, ec);
        return;
    }
    // Also clears an older read or removal error, since the file now holds a valid choice.
    file_error_.clear();
}

}  // namespace cb
