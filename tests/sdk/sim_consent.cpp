/*
 * Tests the simulated consent flow: an info update, then a form if no choice is stored, then an
 * answer kept in a file for the next run. The fixture owns a temporary directory and a hand-moved
 * clock, and opening a new consent object over the same file stands for restarting the app.
 * Completions are expected from update() and not inside the call that caused them, while the
 * choice itself takes effect at once. The tests go through the modes, broken or unwritable files,
 * mode changes while the form is open, and reset.
 */
#include "sdk/sim_consent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "engine/temp_dir.h"
#include "sdk/fake_time.h"

namespace cb {
namespace {

using test::FakeTime;

// Gives an empty string for a file that doesn't exist, which the tests use as "nothing stored".
// Binary mode keeps line endings exactly as written.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& p, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the consent object reads the file. Old contents are replaced.
    std::ofstream(p, std::ios::binary) << text;
}

class SimConsentTest : public ::testing::Test {
  protected:
    // What the launch gate saw: each optional is set once its callback ran.
    struct Flow {
        // The outer optional says whether the callback ran, the inner one whether it brought an
        // error. Checking only the outer one doesn't prove success.
        std::optional<std::optional<ConsentError>> info;
        std::optional<std::optional<ConsentError>> dismissed;
    };

    std::filesystem::path file() const { return dir.path() / "consent"; }

    // Replaces the object but keeps clock and file, so what the new one knows of earlier answers
    // comes from disk.
    void open(SimConsentMode mode) { consent = std::make_unique<SimConsent>(time, file(), mode); }

    void frame(double seconds = 0) {
        time.advance(seconds);
        consent->update();
    }

    // The launch gate's calls: the info update, and from its completion the form request.
    std::shared_ptr<Flow> start(bool under_age = false) {
        auto flow = std::make_shared<Flow>();
        ConsentRequest request;
        request.tag_for_under_age_of_consent = under_age;
        // A raw pointer is enough, because the callback runs from this object's own update. The
        // flow is shared since it is filled in after start() has returned.
        SimConsent* c = consent.get();
        c->request_consent_info_update(request, [flow, c](const std::optional<ConsentError>& e) {
            // An empty `e` still sets the outer optional, so success is recorded as "ran, no
            // error".
            flow->info = e;
            // After a failed info update no form is requested, so `dismissed` stays unset for
            // good.
            if (e) return;
            c->load_and_show_consent_form_if_required(
                [flow](const std::optional<ConsentError>& d) { flow->dismissed = d; });
        });
        return flow;
    }

    test::TempDir dir;
    FakeTime time;
    std::unique_ptr<SimConsent> consent;
};

// Takes each mode from the request to the stored file. A pending form stays open until the case
// resolves it, either by changing the mode or by answering as the dialog would.
TEST_F(SimConsentTest, ModesFromRequestToAnswer) {
    constexpr int kNever = -1;  // dismissed never ran
    struct Case {
        const char* name;
        SimConsentMode mode;
        bool under_age;
        // Run on the still-open form, when set.
        std::function<void(SimConsent&)> resolve;
        int info_error;    // 0: none
        int dismiss_code;  // 0: dismissed without error
        ConsentChoice choice;
        bool personalised;
    };
    const Case cases[] = {
        {"accept", SimConsentMode::accept, false, nullptr, 0, 0, ConsentChoice::accepted, true},
        {"accept under age", SimConsentMode::accept, true, nullptr, 0, 0, ConsentChoice::accepted,
         false},
        {"decline", SimConsentMode::decline, false, nullptr, 0, 0, ConsentChoice::declined, false},
        {"info error", SimConsentMode::info_error, false, nullptr, sim_consent_error::kInfoUpdate,
         kNever, ConsentChoice::none, false},
        {"form error", SimConsentMode::form_error, false, nullptr, 0, sim_consent_error::kFormLoad,
         ConsentChoice::none, false},
        {"pending, then mode accept", SimConsentMode::pending, false,
         [](SimConsent& c) { c.set_mode(SimConsentMode::accept); }, 0, 0, ConsentChoice::accepted,
         true},
        {"pending, then mode decline", SimConsentMode::pending, false,
         [](SimConsent& c) { c.set_mode(SimConsentMode::decline); }, 0, 0, ConsentChoice::declined,
         false},
        {"pending, then mode form error", SimConsentMode::pending, false,
         [](SimConsent& c) { c.set_mode(SimConsentMode::form_error); }, 0,
         sim_consent_error::kFormLoad, ConsentChoice::none, false},
        {"pending, then the dialog accepts", SimConsentMode::pending, false,
         [](SimConsent& c) { EXPECT_TRUE(c.answer(true)); }, 0, 0, ConsentChoice::accepted, true},
        {"pending, then the dialog declines", SimConsentMode::pending, false,
         [](SimConsent& c) { EXPECT_TRUE(c.answer(false)); }, 0, 0, ConsentChoice::declined, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the choice stored by the previous case would make the form unnecessary in
        // the next.
        std::filesystem::remove(file());
        open(c.mode);
        auto flow = start(c.under_age);
        EXPECT_FALSE(flow->info);
        // The info answer must not come after a quarter second but has to be there after half a
        // second.
        frame(0.25);
        EXPECT_FALSE(flow->info);
        frame(0.25);
        ASSERT_TRUE(flow->info);
        EXPECT_EQ(flow->info->has_value() ? flow->info->value().code : 0, c.info_error);
        // The two error modes are left out, as the check for an open form applies only where one
        // is expected.
        if (c.mode == SimConsentMode::accept || c.mode == SimConsentMode::decline ||
            c.mode == SimConsentMode::pending) {
            EXPECT_TRUE(consent->form_showing());
        }
        EXPECT_FALSE(consent->can_request_ads());  // nothing answered yet

        // Long enough for a form that answers by itself to finish; a pending one is still open
        // afterwards.
        frame(10);
        if (c.resolve) {
            EXPECT_TRUE(consent->form_showing());
            EXPECT_FALSE(flow->dismissed);
            c.resolve(*consent);
            EXPECT_FALSE(consent->form_showing());
            EXPECT_FALSE(flow->dismissed);  // not inside the call
            // No time passes; the frame only delivers the dismissal that the resolving call has
            // queued.
            frame();
        }
        EXPECT_FALSE(consent->form_showing());
        if (c.dismiss_code == kNever) {
            EXPECT_FALSE(flow->dismissed);
        } else {
            ASSERT_TRUE(flow->dismissed);
            EXPECT_EQ(flow->dismissed->has_value() ? flow->dismissed->value().code : 0,
                      c.dismiss_code);
        }
        EXPECT_EQ(consent->choice(), c.choice);
        // A decline allows ad requests too. It only rules out personalised ads, as does the
        // under-age tag even when the form was accepted.
        EXPECT_EQ(consent->can_request_ads(), c.choice != ConsentChoice::none);
        EXPECT_EQ(consent->personalised(), c.personalised);
        const char* stored = c.choice == ConsentChoice::accepted   ? "accepted\n"
                             : c.choice == ConsentChoice::declined ? "declined\n"
                                                                   : "";
        EXPECT_EQ(read_file(file()), stored);
        EXPECT_TRUE(consent->file_error().empty()) << consent->file_error();
    }
}

// Answers the form once with each choice, then reopens over the same file. The form is skipped and
// the flow still ends with a dismissal without error.
TEST_F(SimConsentTest, StoredChoiceMakesTheFormNotRequiredNextRun) {
    for (SimConsentMode first : {SimConsentMode::accept, SimConsentMode::decline}) {
        SCOPED_TRACE(to_string(first));
        std::filesystem::remove(file());
        open(first);
        start();
        // The first frame completes the info update and opens the form, the second waits for its
        // answer.
        frame(0.5);
        frame(SimConsent::kFormAnswerSeconds);
        const ConsentChoice choice = consent->choice();
        ASSERT_NE(choice, ConsentChoice::none);

        // The next launch, with a mode that would keep a form open.
        open(SimConsentMode::pending);
        EXPECT_EQ(consent->choice(), choice);
        EXPECT_TRUE(consent->can_request_ads());
        auto flow = start();
        frame(0.5);
        ASSERT_TRUE(flow->info);
        EXPECT_FALSE(flow->dismissed);  // on the next update, not inside the info callback
        EXPECT_FALSE(consent->form_showing());
        frame();
        ASSERT_TRUE(flow->dismissed);
        EXPECT_FALSE(flow->dismissed->has_value());
        EXPECT_EQ(consent->personalised(), choice == ConsentChoice::accepted);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename(), "consent");  // no temporary left behind
    }
}

// The file has to hold exactly one known word. Spaces and line ends around it are accepted, but
// not other case, extra text, a second choice or an oversized file, even one that is only padded
// with spaces.
TEST_F(SimConsentTest, BrokenChoiceFileIsNoChoice) {
    struct Case {
        const char* name;
        // A std::string and not a C string, since the binary case starts with a zero byte and
        // needs its explicit length of 3.
        std::string contents;
        ConsentChoice read;
    };
    const Case cases[] = {
        {"empty", "", ConsentChoice::none},
        {"garbage", "garbage\n", ConsentChoice::none},
        {"prefix only", "accepted-ish", ConsentChoice::none},
        {"wrong case", "ACCEPTED", ConsentChoice::none},
        {"two choices", "accepted\ndeclined\n", ConsentChoice::none},
        {"binary", std::string("\0\xff\x01", 3), ConsentChoice::none},
        {"oversized", "accepted" + std::string(100, ' '), ConsentChoice::none},
        {"spaces around", " declined \r\n", ConsentChoice::declined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(file(), c.contents);
        open(SimConsentMode::pending);
        EXPECT_EQ(consent->choice(), c.read);
        // Even an empty file counts as broken and reports an error, while a missing file doesn't.
        EXPECT_EQ(consent->file_error().empty(), c.read != ConsentChoice::none);
        if (c.read != ConsentChoice::none) continue;

        EXPECT_FALSE(consent->can_request_ads());
        start();
        frame(0.5);
        ASSERT_TRUE(consent->form_showing());
        // Answering writes the file inside the call, so it can be read back without a frame. A
        // successful write also clears the earlier error.
        consent->answer(true);
        EXPECT_EQ(read_file(file()), "accepted\n");
        EXPECT_TRUE(consent->file_error().empty());
    }
}

// A directory with something in it stands at the file's path, so the choice can neither be read
// from there nor stored.
TEST_F(SimConsentTest, UnwritableChoiceKeepsTheAnswerForThisRun) {
    std::filesystem::create_directories(file() / "in-the-way");
    open(SimConsentMode::accept);
    EXPECT_FALSE(consent->file_error().empty());
    start();
    frame(0.5);
    frame(SimConsent::kFormAnswerSeconds);
    // The answer holds in memory although storing it failed; the failure shows only in
    // file_error(). What blocked the path stays, and no temporary file is left.
    EXPECT_EQ(consent->choice(), ConsentChoice::accepted);
    EXPECT_TRUE(consent->can_request_ads());
    EXPECT_NE(consent->file_error().find("Cannot store"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "consent.tmp"));
}

// The form doesn't fix its answer when it opens. Pending and info_error leave it open however long
// it waits, and the change to decline settles it.
TEST_F(SimConsentTest, ModeIsReadWhenTheFormIsDueToAnswer) {
    open(SimConsentMode::accept);
    auto flow = start();
    frame(0.5);
    ASSERT_TRUE(consent->form_showing());
    consent->set_mode(SimConsentMode::pending);
    frame(5);
    EXPECT_TRUE(consent->form_showing());
    consent->set_mode(SimConsentMode::info_error);
    frame(5);
    EXPECT_TRUE(consent->form_showing());
    consent->set_mode(SimConsentMode::decline);
    // The answer was overdue, so no further time is needed.
    frame();
    ASSERT_TRUE(flow->dismissed);
    EXPECT_FALSE(flow->dismissed->has_value());
    EXPECT_EQ(consent->choice(), ConsentChoice::declined);
    EXPECT_FALSE(consent->answer(true));  // no form open any more
    EXPECT_EQ(consent->choice(), ConsentChoice::declined);
}

// A form request without an info update opens nothing. It fails through the callback on the next
// update, not through a return value.
TEST_F(SimConsentTest, FormRequestNeedsAnInfoUpdateFirst) {
    open(SimConsentMode::accept);
    std::optional<std::optional<ConsentError>> dismissed;
    consent->load_and_show_consent_form_if_required([&](auto e) { dismissed = e; });
    EXPECT_FALSE(consent->form_showing());
    EXPECT_FALSE(dismissed);
    frame();
    // Both layers are tested before value(): the callback ran, and it brought an error.
    ASSERT_TRUE(dismissed && dismissed->has_value());
    EXPECT_EQ(dismissed->value().code, sim_consent_error::kInfoMissing);
}

TEST_F(SimConsentTest, ResetForgetsTheStoredChoice) {
    write_file(file(), "accepted\n");
    // Pending mode keeps the reopened form from answering itself before the last check.
    open(SimConsentMode::pending);
    ASSERT_TRUE(consent->can_request_ads());
    // Clears the choice in memory and deletes the file at once, so the next flow has to ask again.
    consent->reset();
    EXPECT_FALSE(consent->can_request_ads());
    EXPECT_FALSE(std::filesystem::exists(file()));
    start();
    frame(0.5);
    EXPECT_TRUE(consent->form_showing());
}

// Names must match exactly: capitals and trailing spaces are refused. For info_error both the
// hyphen and the underscore are accepted.
TEST(SimConsentModeNames, ParsesScriptNames) {
    const std::pair<const char*, std::optional<SimConsentMode>> cases[] = {
        {"accept", SimConsentMode::accept},
        {"decline", SimConsentMode::decline},
        {"info-error", SimConsentMode::info_error},
        {"info_error", SimConsentMode::info_error},
        {"form-error", SimConsentMode::form_error},
        {"pending", SimConsentMode::pending},
        {"", std::nullopt},
        {"Accept", std::nullopt},
        {"accept ", std::nullopt},
        {"error", std::nullopt},
    };
    for (const auto& [text, mode] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_consent_mode(text), mode);
        if (mode) {
            // Whatever spelling to_string() gives has to parse back to the same mode.
            EXPECT_EQ(parse_consent_mode(to_string(*mode)), mode);
        }
    }
}

}  // namespace
}  // namespace cb
