// The save store reports through the app for the app's whole life, not only while the app
// is being built: a save that fails in the middle of play reaches the error log and the
// player's notice.
#include <gtest/gtest.h>

#include "app/core/app.h"
#include "citybus_paths.h"
#include "engine/sqlite_store.h"
#include "engine/temp_dir.h"
#include "reliability/fault_vfs.h"

namespace cb {
namespace {

bool logged(const std::vector<std::string>& log, std::string_view part) {
    for (const std::string& line : log)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

TEST(AppStoreLog, ASaveThatFailsAfterStartUpIsLoggedAndShown) {
    test::TempDir dir;
    test::FaultVfs vfs;
    Environment env;
    App app({dir.path(), CITYBUS_CONTENT_DIR}, env, {});
    const auto& log = app.runtime().device().error_log();
    ASSERT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(app.runtime().notice(), "");

    vfs.set(test::FaultVfs::Fault::full);
    app.store().set("coins", 25);
    app.frame(0.02);
    EXPECT_TRUE(logged(log, "cannot save")) << "the report after start-up is lost";
    EXPECT_EQ(app.runtime().notice(), "progress cannot be saved: disk full");
    EXPECT_EQ(app.store().get("coins"), 25);

    vfs.set(test::FaultVfs::Fault::none);
    app.runtime().set_paused(true);
    EXPECT_EQ(app.runtime().notice(), "");
}

}  // namespace
}  // namespace cb
