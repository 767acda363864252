// The desktop's controls as content (content/controls.json) and the window's events as the
// desktop host routes them: Esc goes back, keys reach the game once.
#ifdef CITYBUS_HAVE_DESKTOP

#include "app/hosts/desktop/desktop_events.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/hosts/desktop/desktop_input.h"
#include "app/hosts/desktop/desktop_overlay.h"
#include "app/hosts/desktop/desktop_window.h"
#include "app/hosts/headless/headless.h"
#include "citybus_paths.h"
#include "engine/content_error.h"
#include "engine/runtime.h"
#include "engine/temp_dir.h"
#include "level/gameplay.h"
#include "platform/audio.h"

namespace cb::test {
namespace {

// Checks the desktop's control bindings as data, then plays a headless game through the desktop
// host's event path. The ControlsFile tests read the shipped file against the scenes' buttons, and
// feed broken files to the reader to see what the error says. The fixture shares one offscreen
// window across its suite but builds a new game in a temporary directory for each test. Its
// frame() sends SDL events through routing and input before the game steps, and the results are
// read from the running level or from script lines that return 0 when they hold.
const std::filesystem::path kControls = CITYBUS_CONTENT_DIR "/controls.json";

// Every "behaviour.handler" a button of a shipped scene is bound to.
std::set<std::string> scene_handlers() {
    std::set<std::string> out;
    // Scans the raw text rather than parsing JSON: this captures what lies between the brackets of
    // an on_click list, up to the first closing bracket, so the entries have to be plain strings.
    std::regex list("\"on_click\"\\s*:\\s*\\[([^\\]]*)\\]");
    std::regex handler("\"([A-Za-z_]+\\.[A-Za-z_]+)\"");
    for (const auto& f : std::filesystem::directory_iterator(CITYBUS_CONTENT_DIR "/scenes")) {
        std::ifstream in(f.path());
        std::stringstream text;
        text << in.rdbuf();
        // The regex iterators and their matches point into this string, so it must be a named
        // variable that outlives the loop.
        std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), list), end; it != end; ++it) {
            std::string names = (*it)[1];
            // A default-constructed iterator marks the end of any search, so the outer loop's end
            // serves here too.
            for (std::sregex_iterator h(names.begin(), names.end(), handler); h != end; ++h)
                out.insert((*h)[1]);
        }
    }
    return out;
}

TEST(ControlsFile, TheShippedFileNamesHandlersOfTheScenesAndKeysOfTheGame) {
    Controls c = read_controls(kControls);
    auto handlers = scene_handlers();
    // Fatal, because front() below has no meaning on an empty list.
    ASSERT_FALSE(c.back.empty());
    for (const auto& h : c.back) EXPECT_TRUE(handlers.count(h)) << h << " is bound to no button";
    EXPECT_EQ(c.back.front(), "gameplay.resume");
    // at() throws on a missing alias, which fails the test instead of adding an empty entry.
    EXPECT_EQ(c.key_aliases.at("w"), "up");
    EXPECT_EQ(c.key_aliases.at("d"), "right");
    EXPECT_EQ(c.controller_buttons.at("y"), "h");
    EXPECT_EQ(c.controller_buttons.at("start"), "escape");
    // Every controller button is one SDL knows.
    EXPECT_NO_THROW(DesktopInput{c});
}

TEST(ControlsFile, AMalformedFileIsAContentErrorThatSaysWhat) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"[1]", "expected an object"},
        {"{\"back\": \"gameplay.pause\"}", "back"},
        {"{\"back\": [\"pause\"]}", "behaviour.handler"},
        {"{\"key_aliases\": {\"w\": 3}}", "key_aliases: w"},
        {"{\"keys\": {}}", "unknown entry \"keys\""},
        {"{\"back\": [", "controls.json"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        auto file = dir.path() / "controls.json";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // read_controls opens it. Opening also truncates the previous case's text.
        std::ofstream(file) << c.text;
        try {
            read_controls(file);
            // Reached only when nothing was thrown. An exception of another type escapes the catch
            // and fails the test as well.
            ADD_FAILURE() << c.text << ": accepted";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.text << ": " << e.what();
        }
    }
    // Built in memory, because button names are checked when a DesktopInput is made from the
    // controls, not only when a file is read.
    Controls bad;
    bad.controller_buttons["triangle"] = "h";
    EXPECT_THROW(DesktopInput{bad}, ContentError);
}

class DesktopEventsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string error;
        // A failed open leaves window_ null, and SetUp turns that into a failure of the test at
        // hand.
        window_ = DesktopWindow::open({1280, 720, false, false, true}, error);
    }
    static void TearDownTestSuite() { window_.reset(); }
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the members still null here
        // are never used.
        if (!window_) GTEST_FAIL() << "no offscreen window";
        Options o;
        o.headless = true;
        o.data_dir = dir_.path();
        game_ = std::make_unique<Headless>(o, out_, err_);
        ASSERT_EQ(game_->run_line("level pk 1"), 0) << err_.str();
        ASSERT_EQ(game_->run_line("expect scene == gameplay"), 0) << err_.str();
        overlay_ = std::make_unique<DesktopOverlay>(app().ad_sdk(), app().consent());
    }
    App& app() { return *game_->app(); }
    Runtime& rt() { return app().runtime(); }

    // One frame of the desktop host: the events through its routing and input, then the frame.
    void frame(std::initializer_list<SDL_Event> events) {
        // Events count for a frame only between begin_frame and end_frame. The game steps after
        // both, so it sees the finished input state.
        input_.begin_frame(rt().input_state());
        for (const auto& e : events) events_.handle(e, rt(), *overlay_, input_, *window_);
        input_.end_frame(rt().input_state());
        ASSERT_EQ(game_->run_line("frames 1"), 0) << err_.str();
    }
    static SDL_Event key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        // The keysym follows from the scancode through SDL's current keyboard layout, so the two
        // agree as in a real event.
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        return e;
    }

    static inline std::unique_ptr<DesktopWindow> window_;
    TempDir dir_;
    std::ostringstream out_, err_;
    std::unique_ptr<Headless> game_;
    // Declared after game_, and so destroyed before it, because it works on the ad SDK and consent
    // that the game owns.
    std::unique_ptr<DesktopOverlay> overlay_;
    DesktopInput input_{read_controls(kControls)};
    DesktopEvents events_{read_controls(kControls)};
};

TEST_F(DesktopEventsTest, OnePressOfHSoundsTheHornOnce) {
    gameplay* level = nullptr;
    for (Behaviour* b : rt().scene().behaviours())
        if (auto* g = dynamic_cast<gameplay*>(b)) level = g;
    ASSERT_TRUE(level && level->horn_sound);
    // Counted as a difference, so plays from before the key press do not matter.
    const unsigned before = level->horn_sound->play_count();
    frame({key(SDL_SCANCODE_H, true)});
    // H is still held here without a new event. A second start of the horn in this frame would
    // make the difference 2.
    frame({});
    EXPECT_TRUE(level->horn_sound->is_playing());
    frame({key(SDL_SCANCODE_H, false)});
    frame({});
    EXPECT_EQ(level->horn_sound->play_count() - before, 1u);
    EXPECT_FALSE(level->horn_sound->is_playing());
}

TEST_F(DesktopEventsTest, EscapeOpensThePausePanelAndASecondResumes) {
    // Press and release share a frame, so the second Esc is a fresh press and not a held key.
    frame({key(SDL_SCANCODE_ESCAPE, true), key(SDL_SCANCODE_ESCAPE, false)});
    EXPECT_EQ(game_->run_line("expect timescale == 0"), 0) << err_.str();
    frame({key(SDL_SCANCODE_ESCAPE, true), key(SDL_SCANCODE_ESCAPE, false)});
    EXPECT_EQ(game_->run_line("expect timescale == 1"), 0) << err_.str();
}

}  // namespace
}  // namespace cb::test

#endif
