// Pictures of a level's HUD and of its pause panel, drawn by the desktop front-end at four
// window shapes, read together with the UI report the same run writes (--ui-report): the
// minimap is drawn in the HUD (the bus's white dot at its centre), and under the pause
// panel's dim, not over it.
#ifdef CITYBUS_HAVE_DESKTOP

#include <gtest/gtest.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "citybus_paths.h"
#include "engine/temp_dir.h"

// POSIX leaves it to the program to declare this; shoot() passes it on so that the child inherits
// the test's environment.
extern char** environ;

namespace cb::test {
namespace {

struct Size {
    int w, h;
};

// Width and height stay 0 when no picture was obtained, which is how the test notices that a run
// failed.
struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // The report's entries: kind and rect.
    std::vector<std::pair<std::string, std::vector<float>>> report;
    // 0..1 brightness of the pixel at (x, y), origin top-left.
    float brightness(float x, float y) const {
        // Coordinates are truncated to whole pixels, and (x, y) must lie inside the picture. Row 0
        // is the top one because stb_image stores rows from the top down.
        auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)) *
                 4;
        return (rgba[i] + rgba[i + 1] + rgba[i + 2]) / (3 * 255.0f);
    }
};

// Runs the program to its end, then reads back the files it wrote. Failures are recorded with
// ADD_FAILURE because the fatal ASSERT macros can't be used in a function that returns a value;
// the caller stops on the picture's width instead.
Shot shoot(const std::string& script, Size s, const TempDir& dir) {
    auto script_file = dir / "run.cbs";
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before the child starts.
    std::ofstream(script_file) << script;
    auto png = dir / "shot.png", report = dir / "report.json";
    std::vector<std::string> args = {CITYBUS_BINARY,
                                     "--screenshot",
                                     png.string(),
                                     "--ui-report",
                                     report.string(),
                                     "--script",
                                     script_file.string(),
                                     "--window",
                                     std::to_string(s.w) + "x" + std::to_string(s.h),
                                     "--data-dir",
                                     (dir / "data").string(),
                                     "--fresh"};
    // These pointers lead into the strings of `args`, which must therefore stay alive and
    // unchanged until the spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Shot shot;
    pid_t pid = 0;
    if (posix_spawn(&pid, CITYBUS_BINARY, nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot run " << CITYBUS_BINARY;
        return shot;
    }
    int status = 0;
    // The picture and report are read only once the child has exited.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exited with " << status;
    int n = 0;
    // The last argument asks for four channels whatever the PNG holds, matching the stride used by
    // brightness(); `n` receives the file's own count and isn't used.
    unsigned char* px = stbi_load(png.string().c_str(), &shot.width, &shot.height, &n, 4);
    if (!px) {
        ADD_FAILURE() << "no PNG";
        return shot;
    }
    shot.rgba.assign(px, px + static_cast<std::size_t>(shot.width * shot.height) * 4);
    stbi_image_free(px);
    std::ifstream f(report);
    // Without a report file the list stays empty.
    if (f)
        for (const auto& e : nlohmann::json::parse(f))
            shot.report.emplace_back(e["kind"], e["rect"].get<std::vector<float>>());
    return shot;
}

// Returns the first entry of that kind, or nothing when the report has none.
std::optional<std::vector<float>> rect_of(const Shot& s, const std::string& kind) {
    for (const auto& [k, rect] : s.report)
        if (k == kind) return rect;
    return std::nullopt;
}

// The text ends with a newline so that a test can append further commands, as the pause run does.
const char* const kLevel =
    "store set help_seen 1\nconsent accept\nwait 7.1\npress startgamee.play\nwait 8\n"
    "level pk 1\nwait 1\npress gameplay.startbus\nwait 2.5\n";

class HudShot : public ::testing::TestWithParam<Size> {};

// Each window shape runs the program twice, the second time replaying the whole script before
// pausing. The runs get separate directories because shoot() uses the same file names each time.
TEST_P(HudShot, TheMinimapIsInTheHudAndUnderThePauseDim) {
    const Size s = GetParam();
    TempDir hud_dir, pause_dir;
    Shot hud = shoot(kLevel, s, hud_dir);
    ASSERT_EQ(hud.width, s.w);
    auto map = rect_of(hud, "minimap");
    ASSERT_TRUE(map) << "the HUD lists its minimap";
    // The rect is read as left, top, width, height: {20, 10, 200, 100} has its centre at (120,
    // 60).
    const float cx = (*map)[0] + (*map)[2] / 2, cy = (*map)[1] + (*map)[3] / 2;
    EXPECT_GT(hud.brightness(cx, cy), 0.9f) << "the bus's dot at the map's centre";

    Shot paused = shoot(std::string(kLevel) + "press gameplay.pause\nwait 0.5\n", s, pause_dir);
    ASSERT_EQ(paused.width, s.w);
    EXPECT_FALSE(rect_of(paused, "minimap")) << "the pause panel's dim lies over the map";
    // The point comes from the first run, since the paused report should list no minimap; it still
    // fits because both windows have the same size. The limit of 0.6 is a channel mean of 153,
    // against more than 229 for the undimmed dot.
    EXPECT_LT(paused.brightness(cx, cy), 0.6f) << "the dot is dimmed, not drawn over the dim";
}

// Gives each case a readable suffix such as "1024x768" in place of an index.
std::string shape_name(const ::testing::TestParamInfo<Size>& p) {
    return std::to_string(p.param.w) + "x" + std::to_string(p.param.h);
}

// Three landscape shapes, from 4:3 to 20:9, and one portrait.
INSTANTIATE_TEST_SUITE_P(Shapes, HudShot,
                         ::testing::Values(Size{1024, 768}, Size{1280, 720}, Size{2400, 1080},
                                           Size{720, 1280}),
                         shape_name);

}  // namespace
}  // namespace cb::test

#endif
