// The layout of every screen at five window shapes, read from the same report QA reads
// (`ui-report FILE`): no control or text lies under a banner on screen, no control under or
// over another control or the minimap, or across the screen's edge, and the minimap never
// shows over a panel. Each run walks a player's way through its screens and writes a report at
// each.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/hosts/headless/headless.h"
#include "app/script/script.h"
#include "engine/temp_dir.h"
#include "fresh_options.h"

namespace cb::test {
namespace {

struct Box {
    std::string path, kind;
    float x, y, w, h;
    bool interactable;
};

bool overlap(const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

struct Size {
    int w, h;
};

// A run's script, with "REPORT name" lines where a report is written.
struct Walk {
    const char* name;
    const char* script;
    // Screens whose panel or dim lies over the HUD: the minimap must not show there.
    std::vector<std::string> panels;
};

#define LAUNCH "consent accept\nwait 7.1\npress startgamee.play\nwait 8\n"

const Walk kWalks[] = {
    {"menu",
     "store set help_seen 1\n" LAUNCH "REPORT main\n"
     "press mainmanu.maintocar\nwait 1\nREPORT showroom\n"
     "press mainmanu.cartomode\nwait 7.6\nads close\nwait 0.5\nREPORT mode\n"
     "press mainmanu.modetopick\nwait 0.5\nREPORT pick_levels\n"
     "press mainmanu.picktomode\npress mainmanu.modetoparking\nwait 0.5\nREPORT parking_levels\n"
     "press mainmanu.parkingtomode\npress mainmanu.modetocar\npress mainmanu.cartomain\nwait 1\n"
     "press SettingsPanel.open_settings\nwait 0.5\nREPORT settings\n",
     {"settings"}},
    {"level",
     LAUNCH "level pk 1\nwait 1\nREPORT help\npress SettingsPanel.close_help\n"
            "press gameplay.startbus\nwait 2.5\ndrive 1 0 2\nREPORT hud\n"
            "press gameplay.pause\nwait 0.5\nREPORT pause\n"
            "press SettingsPanel.open_settings\nwait 0.5\nREPORT level_settings\n",
     {"pause", "level_settings"}},
    {"toll",
     "store set help_seen 1\n" LAUNCH "level pk 1\nwait 1\npress gameplay.startbus\nwait 2.1\n"
     "enter toolcube\nwait 0.5\nREPORT toll\n",
     {"toll"}},
    {"completion",
     "store set help_seen 1\n" LAUNCH
     "level pk 1\nwait 1\nenter arrive\nwait 9.5\nads close\nwait 0.5\nREPORT completion\n",
     {"completion"}},
    {"failure",
     "store set help_seen 1\n" LAUNCH
     "level pr 1\nwait 1\nhit parkingfail\nwait 1\nhit parkingfail\nwait 1\nhit parkingfail\n"
     "wait 7.5\nads close\nwait 0.5\nREPORT failure\n",
     {"failure"}},
};

class Layout : public ::testing::TestWithParam<Size> {
  protected:
    // Runs the walk and returns each report by name.
    std::vector<std::pair<std::string, std::vector<Box>>> walk(const Walk& w) {
        std::string text;
        std::vector<std::string> names;
        std::istringstream in(w.script);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("REPORT ", 0) == 0) {
                names.push_back(line.substr(7));
                text += "ui-report " + (dir / (names.back() + ".json")).string() + "\n";
            } else {
                text += line + "\n";
            }
        }
        auto parsed = parse_script(text);
        EXPECT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(parsed));
        Options o = fresh_headless_options(dir.path());
        o.window_width = GetParam().w;
        o.window_height = GetParam().h;
        std::ostringstream out, err;
        int status;
        {
            Headless h(o, out, err);
            status = h.run(std::get<std::vector<ScriptCommand>>(parsed));
        }
        EXPECT_EQ(status, 0) << w.name << ": " << err.str();
        std::vector<std::pair<std::string, std::vector<Box>>> reports;
        for (const auto& n : names) {
            std::ifstream f(dir / (n + ".json"));
            std::vector<Box> boxes;
            if (f) {
                nlohmann::json j = nlohmann::json::parse(f);
                for (const auto& e : j)
                    boxes.push_back({e["path"], e["kind"], e["rect"][0], e["rect"][1], e["rect"][2],
                                     e["rect"][3], e["interactable"]});
            }
            EXPECT_FALSE(boxes.empty()) << n << ": no report";
            reports.push_back({n, boxes});
        }
        return reports;
    }
    TempDir dir;
};

TEST_P(Layout, NoControlUnderABannerAnotherControlTheMinimapOrTheEdge) {
    const Size s = GetParam();
    for (const Walk& w : kWalks)
        for (const auto& [screen, boxes] : walk(w)) {
            const std::string where =
                screen + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
            int buttons = 0;
            bool minimap = false;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const Box& a = boxes[i];
                minimap = minimap || a.kind == "minimap";
                // A banner is drawn over everything: a text beneath it cannot be read.
                if (a.kind == "label") {
                    for (const Box& b : boxes) {
                        EXPECT_FALSE(b.kind == "banner" && overlap(a, b))
                            << where << ": " << a.path << " under a banner";
                    }
                }
                if (a.kind != "button") continue;
                ++buttons;
                EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= s.w && a.y + a.h <= s.h)
                    << where << ": " << a.path << " crosses the screen's edge";
                for (std::size_t j = 0; j < boxes.size(); ++j) {
                    const Box& b = boxes[j];
                    if (j == i || !overlap(a, b)) continue;
                    EXPECT_FALSE(b.kind == "banner")
                        << where << ": " << a.path << " under a banner";
                    EXPECT_FALSE(b.kind == "minimap")
                        << where << ": " << a.path << " under the minimap";
                    EXPECT_FALSE(b.kind == "button" && j > i)
                        << where << ": " << a.path << " and " << b.path << " overlap";
                }
            }
            EXPECT_GT(buttons, 0) << where;
            bool panel = std::find(w.panels.begin(), w.panels.end(), screen) != w.panels.end();
            if (panel) {
                EXPECT_FALSE(minimap) << where << ": the minimap shows over the panel";
            }
            if (screen == "hud") {
                EXPECT_TRUE(minimap) << where << ": the HUD has its minimap";
            }
            // The screens that show both banners show them here too.
            if (screen == "main" || screen == "hud") {
                int banners = 0;
                for (const Box& b : boxes) {
                    banners += b.kind == "banner";
                    // The adaptive banner at the top spans the screen's whole width.
                    if (b.kind == "banner" && b.y == 0) {
                        EXPECT_NEAR(b.w, s.w, 0.5f) << where << ": the top banner's width";
                    }
                }
                EXPECT_EQ(banners, 2) << where;
            }
        }
}

std::string shape_name(const ::testing::TestParamInfo<Size>& p) {
    return std::to_string(p.param.w) + "x" + std::to_string(p.param.h);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Layout,
                         ::testing::Values(Size{1024, 768}, Size{1280, 720}, Size{2400, 1080},
                                           Size{720, 1280}, Size{1080, 2400}),
                         shape_name);

}  // namespace
}  // namespace cb::test
