// The save store when the disk will not take a write: values stay in memory, the commit is
// tried again at the next frame that writes and at pause and quit, each kind of failure is
// logged once, and a sound save that cannot be written is read, never moved aside.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/sqlite_store.h"
#include "engine/temp_dir.h"
#include "reliability/fault_vfs.h"

namespace cb {
namespace {

namespace fs = std::filesystem;
using test::FaultVfs;
using test::TempDir;
using Fault = FaultVfs::Fault;

struct Log {
    std::vector<std::string> lines;
    std::function<void(std::string_view)> sink() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
};

std::vector<fs::path> moved_aside(const TempDir& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
            found.push_back(entry.path());
    return found;
}

void save_coins(const fs::path& file, int coins) {
    SqliteStore store(file, nullptr);
    store.set("coins", coins);
    store.set("levels", 4);
}

struct WriteFault {
    const char* name;
    Fault fault;
    SaveTrouble trouble;
    const char* notice;
};

const WriteFault write_faults[] = {
    {"disk full", Fault::full, SaveTrouble::disk_full, "progress cannot be saved: disk full"},
    {"I/O error", Fault::io_error, SaveTrouble::write_failed,
     "progress cannot be saved: the disk cannot be written"},
    {"read-only", Fault::read_only, SaveTrouble::read_only,
     "progress cannot be saved: the save is read-only"},
};

TEST(SaveFaults, FailedWritesStayInMemoryAndAreRetriedWhenTheGameWritesPausesOrQuits) {
    for (const WriteFault& c : write_faults) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "save.db";
        FaultVfs vfs;
        Log log;
        {
            SqliteStore store(file, log.sink());
            store.set("coins", 300);
            store.commit();
            ASSERT_FALSE(store.has_pending());

            vfs.set(c.fault);
            store.set("coins", 500);
            store.commit();
            EXPECT_TRUE(store.has_pending());
            EXPECT_EQ(store.trouble(), c.trouble);
            EXPECT_EQ(save_notice(store.trouble()), c.notice);
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_NE(log.lines[0].find("cannot save"), std::string::npos) << log.lines[0];

            // A frame that wrote nothing does not touch the disk again.
            const int attempts = vfs.failed_writes();
            store.commit();
            EXPECT_EQ(vfs.failed_writes(), attempts);
            // One that wrote does, and the same failure is not logged twice.
            store.set("coins", 700);
            store.commit();
            EXPECT_GT(vfs.failed_writes(), attempts);
            store.flush();
            EXPECT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(store.get("coins"), 700);

            // Space is back: the next frame that writes nothing waits, a pause saves.
            vfs.set(Fault::none);
            store.commit();
            EXPECT_TRUE(store.has_pending());
            store.flush();
            EXPECT_FALSE(store.has_pending());
            EXPECT_EQ(store.trouble(), SaveTrouble::none);
            EXPECT_EQ(save_notice(store.trouble()), "");

            // After a success the next failure is news again.
            vfs.set(c.fault);
            store.set("coins", 800);
            store.commit();
            EXPECT_EQ(log.lines.size(), 2u);
            vfs.set(Fault::none);
            store.set("levels", 5);
            store.commit();
            EXPECT_FALSE(store.has_pending());
        }
        SqliteStore reopened(file, nullptr);
        EXPECT_EQ(reopened.get("coins"), 800);
        EXPECT_EQ(reopened.get("levels"), 5);
        EXPECT_TRUE(moved_aside(dir).empty());
    }
}

TEST(SaveFaults, QuittingWhileTheDiskIsFullSavesOnceItIsNot) {
    TempDir dir;
    const fs::path file = dir / "save.db";
    FaultVfs vfs;
    {
        SqliteStore store(file, nullptr);
        vfs.set(Fault::full);
        store.set("coins", 900);
        store.commit();
        ASSERT_TRUE(store.has_pending());
        vfs.set(Fault::none);
        // The store goes with the app: its last flush is the quit's.
    }
    SqliteStore reopened(file, nullptr);
    EXPECT_EQ(reopened.get("coins"), 900);
}

// A sound save that cannot be written at start-up is played with, not moved aside.
struct OpenFault {
    const char* name;
    std::function<void(FaultVfs&)> arm;
    SaveTrouble trouble;
};

const OpenFault open_faults[] = {
    {"read-only file", [](FaultVfs& v) { v.set_read_only_file(true); }, SaveTrouble::read_only},
    {"read-only directory", [](FaultVfs& v) { v.set(Fault::read_only); }, SaveTrouble::read_only},
    {"full disk", [](FaultVfs& v) { v.set(Fault::full); }, SaveTrouble::disk_full},
};

TEST(SaveFaults, ASoundSaveThatCannotBeWrittenAtStartUpIsReadAndKept) {
    for (const OpenFault& c : open_faults) {
        for (bool with_wal : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (with_wal ? ", WAL left by a crash" : ""));
            TempDir dir;
            const fs::path file = dir / "save.db";
            save_coins(file, 12345);
            if (with_wal) {
                // A killed run leaves its last commits in the -wal, not yet in the file.
                sqlite3* db = nullptr;
                ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
                sqlite3_exec(db, "UPDATE kv SET value = 12346 WHERE key = 'coins'", nullptr,
                             nullptr, nullptr);
                int keep = 1;
                sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
                sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                sqlite3_close(db);
                ASSERT_TRUE(fs::exists(file.string() + "-wal"));
            }
            const int coins = with_wal ? 12346 : 12345;
            FaultVfs vfs;
            c.arm(vfs);
            Log log;
            {
                SqliteStore store(file, log.sink());
                EXPECT_EQ(store.get("coins"), coins) << log.lines.at(0);
                EXPECT_EQ(store.get("levels"), 4);
                store.set("coins", coins + 200);
                store.commit();
                EXPECT_EQ(store.trouble(), c.trouble);
                EXPECT_TRUE(store.has_pending());
                ASSERT_EQ(log.lines.size(), 1u) << log.lines[1];
                EXPECT_EQ(log.lines[0].find("moved"), std::string::npos) << log.lines[0];
                EXPECT_TRUE(moved_aside(dir).empty());

                // The fault goes away during the run: the next frame that writes saves all.
                vfs.set(Fault::none);
                vfs.set_read_only_file(false);
                store.set("levels", 5);
                store.commit();
                EXPECT_FALSE(store.has_pending());
                EXPECT_EQ(store.trouble(), SaveTrouble::none);
            }
            SqliteStore reopened(file, nullptr);
            EXPECT_EQ(reopened.get("coins"), coins + 200);
            EXPECT_EQ(reopened.get("levels"), 5);
        }
    }
}

TEST(SaveFaults, ASaveLockedByAnotherProgramIsReadAndSaysItIsInUse) {
    TempDir dir;
    const fs::path file = dir / "save.db";
    save_coins(file, 12345);
    struct Lock {
        const char* name;
        const char* sql;
    };
    // A writer in WAL mode leaves the file readable; one in exclusive mode keeps it locked,
    // and then the file itself is read, as no -wal holds anything yet.
    const Lock locks[] = {{"write transaction", "BEGIN IMMEDIATE"},
                          {"exclusive locking",
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE kv SET value "
                           "= 1 WHERE key = 'x'"}};
    for (const Lock& lock : locks) {
        SCOPED_TRACE(lock.name);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, lock.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        Log log;
        {
            SqliteStore store(file, log.sink());
            EXPECT_EQ(store.get("coins"), 12345);
            store.set("coins", store.get("coins") + 200);
            store.commit();
            EXPECT_EQ(store.trouble(), SaveTrouble::in_use);
            EXPECT_EQ(save_notice(store.trouble()),
                      "progress cannot be saved: the save is in use by another program");
            EXPECT_EQ(log.lines.size(), 1u);
            EXPECT_TRUE(moved_aside(dir).empty());
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            store.flush();
            EXPECT_FALSE(store.has_pending());
        }
        SqliteStore reopened(file, nullptr);
        EXPECT_EQ(reopened.get("coins"), 12545);
        save_coins(file, 12345);
    }
}

TEST(SaveFaults, AFileWeMayNotReadIsLeftAsItIs) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    TempDir dir;
    const fs::path file = dir / "save.db";
    save_coins(file, 12345);
    fs::permissions(file, fs::perms::none);
    {
        SqliteStore store(file, nullptr);
        EXPECT_EQ(store.trouble(), SaveTrouble::read_only);
        store.set("coins", 5);
        store.flush();
        EXPECT_TRUE(store.has_pending());
    }
    EXPECT_TRUE(moved_aside(dir).empty());
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(SqliteStore(file, nullptr).get("coins"), 12345);
}

}  // namespace
}  // namespace cb
