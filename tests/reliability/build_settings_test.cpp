// The build's settings.json must name the scenes to play, and each must exist: a build with
// none would run a blank game and exit 0, one naming a missing scene would fail only when
// the game reaches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/app.h"
#include "citybus_paths.h"
#include "engine/content_error.h"
#include "engine/temp_dir.h"

namespace cb {
namespace {

namespace fs = std::filesystem;

TEST(BuildSettings, ScenesThatCannotBePlayedAreAContentError) {
    struct Case {
        const char* settings;
        const char* says;  // "" when the build is fine
    };
    const Case cases[] = {
        {R"({"scenes": ["launch", "start", "mainmanu", "gameplay"]})", ""},
        {R"({"scenes": []})", "no scenes"},
        {R"({"scenes": ["launch", "missing"]})", "missing"},
        {R"({"scenes": ["launch", "../scenes/start"]})", "../scenes/start"},
        {R"({"scenes": ["launch", ""]})", "scene name"},
        {R"({"store_url": "https://citybus.example/store"})", "scenes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        test::TempDir dir;
        // The build's own content, with only settings.json replaced.
        const fs::path content = dir / "content";
        fs::create_directories(content);
        for (const char* part :
             {"scenes", "assets.json", "controls.json", "models", "textures", "sounds"}) {
            if (fs::exists(fs::path(CITYBUS_CONTENT_DIR) / part))
                fs::create_symlink(fs::path(CITYBUS_CONTENT_DIR) / part, content / part);
        }
        std::ofstream(content / "settings.json") << c.settings;
        Environment env;
        std::string error;
        try {
            App app({dir / "data", content}, env, {});
        } catch (const ContentError& e) {
            error = e.what();
        }
        if (*c.says == 0) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find("settings.json"), std::string::npos) << error;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace cb
