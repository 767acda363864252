// The save store reports through the app for the app's whole life, not only while the app
// is being built: a save that fails in the middle of play must reach the error log.
#include <gtest/gtest.h>

#include <fstream>

#include "app/core/app.h"
#include "citybus_paths.h"
#include "engine/sqlite_store.h"
#include "engine/temp_dir.h"

namespace cb {
namespace {

bool logged(const std::vector<std::string>& log, std::string_view part) {
    for (const std::string& line : log)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

TEST(AppStoreLog, ACommitThatFailsAfterStartUpIsLogged) {
    test::TempDir dir;
    // A file where the data directory should be: every attempt to save fails.
    std::ofstream(dir / "blocked") << "not a directory";
    Environment env;
    App app({dir / "blocked" / "data", CITYBUS_CONTENT_DIR}, env, {});
    const auto& log = app.runtime().device().error_log();
    EXPECT_TRUE(logged(log, "cannot create the directory"));

    app.store().set("coins", 25);
    dynamic_cast<SqliteStore&>(app.store()).commit();
    EXPECT_TRUE(logged(log, "cannot save 1 changed key")) << "the report after start-up is lost";
    EXPECT_EQ(app.store().get("coins"), 25);
}

}  // namespace
}  // namespace cb
