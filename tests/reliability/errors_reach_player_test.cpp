// The error log reaches the player: each line on stderr as it is (trace or not), and the
// save's trouble as the on-screen notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/script_harness.h"
#include "engine/sqlite_store.h"
#include "reliability/fault_vfs.h"

namespace cb {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    // Prepares the data directory before the fault VFS exists, so what it writes reaches the disk
    // normally.
    std::function<void(const fs::path& data_dir)> before;
    test::FaultVfs::Fault fault;
    const char* script;
    const char* says;  // on stderr
};

// The first row needs no write fault: save.db is a directory, which SQLite cannot open as a
// database. The second starts from a sound save already holding levels, so coins is the one key
// left unsaved and the message counts 1.
const Case cases[] = {
    {"a save that is not a database, at start-up",
     [](const fs::path& dir) { fs::create_directories(dir / "save.db" / "inside"); },
     test::FaultVfs::Fault::none, "wait 0.5\n", "citybus: save store: cannot open "},
    {"a save that stops taking writes, in play",
     [](const fs::path& dir) { SqliteStore(dir / "save.db", nullptr).set("levels", 2); },
     test::FaultVfs::Fault::full, "wait 0.5\nstore set coins 5\nwait 0.5\n",
     "citybus: save store: cannot save 1 changed key"},
};

TEST(ErrorsReachThePlayer, TheErrorLogGoesToStderrWithOrWithoutTheTrace) {
    for (const Case& c : cases) {
        for (bool trace : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (trace ? ", traced" : ""));
            test::ScriptHarness h;
            c.before(h.data_dir());
            test::FaultVfs vfs;
            vfs.set(c.fault);
            test::ScriptRun r = h.run(c.script, trace);
            // Save trouble is reported but does not fail the script, so the run still exits with
            // 0.
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
    }
}

TEST(ErrorsReachThePlayer, TheSaveTroubleIsANoticeUntilACommitSucceeds) {
    // One harness serves all four runs, and a fault set on vfs stays in force from one run to the
    // next until it is changed.
    test::ScriptHarness h;
    test::FaultVfs vfs;
    ASSERT_EQ(h.run("wait 0.5\nexpect notice == none\n").status, 0);
    vfs.set(test::FaultVfs::Fault::full);
    test::ScriptRun r = h.run(
        "wait 0.5\nstore set coins 5\nwait 0.5\n"
        "expect notice == \"progress cannot be saved: disk full\"\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("notice progress cannot be saved: disk full"), std::string::npos) << r.out;
    // The disk is still full, so this expectation must fail: the script exits with 1 and stderr
    // shows the notice. It also proves that such an expectation can fail, which gives the passing
    // runs their meaning.
    r = h.run("wait 0.5\nstore set coins 7\nwait 0.5\nexpect notice == none\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("progress cannot be saved: disk full"), std::string::npos) << r.err;
    // Room again: the next frame that writes saves, and the notice goes.
    vfs.set(test::FaultVfs::Fault::none);
    r = h.run("wait 0.5\nstore set coins 6\nwait 0.5\nexpect notice == none\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace cb
