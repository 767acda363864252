#include "engine/sqlite_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/temp_dir.h"

namespace cb {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Collects what the store logs, so a test can tell a clean open from a recovery.
struct Log {
    std::vector<std::string> lines;
    std::function<void(std::string_view)> sink() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string garbage(std::size_t size) {
    std::mt19937 rng(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

// Runs SQL straight on a file, bypassing the store, to build or inspect it.
void exec_sql(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// SQLite's own verdict on a file, "ok" when sound. Opens read-write, as the game does, so
// it can recover a WAL left by a killed writer.
std::string integrity_check(const fs::path& path) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* check = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    std::string verdict = rc == SQLITE_ROW
                              ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0))
                              : "error: " + std::string(sqlite3_errmsg(db));
    sqlite3_finalize(check);
    sqlite3_close(db);
    return verdict;
}

// Files next to `path` named like a moved-aside copy of it.
std::vector<fs::path> aside_copies(const fs::path& path) {
    const std::regex pattern(
        std::regex_replace(path.filename().string(), std::regex(R"(\.)"), R"(\.)") +
        R"(\.corrupt-\d{8}-\d{6}(-\d+)?)");
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
        if (std::regex_match(entry.path().filename().string(), pattern))
            found.push_back(entry.path());
    }
    return found;
}

TEST(SqliteStore, ReadsWritesAndPersistsAcrossInstances) {
    TempDir dir;
    const fs::path file = dir / "data" / "citybus" / "save.db";
    Log log;
    {
        SqliteStore store(file, log.sink());
        EXPECT_EQ(store.get("coins"), 0);
        EXPECT_FALSE(store.has_pending());
        store.set("coins", 300);
        store.set("levels", 4);
        store.set("levels", -2);
        EXPECT_EQ(store.get("coins"), 300);
        EXPECT_EQ(store.get("levels"), -2);
        EXPECT_TRUE(store.has_pending());
        store.commit();
        EXPECT_FALSE(store.has_pending());
        // Not committed: the destructor has to save it.
        store.set("bus3", 1);
        store.set("Controlhead", 2147483647);
    }
    // Bytes 18 and 19 of the header are 2 once the file is in WAL mode, and stay so.
    const std::string header = read_file(file).substr(0, 20);
    ASSERT_EQ(header.size(), 20u);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
    {
        SqliteStore store(file, log.sink());
        EXPECT_EQ(store.get("coins"), 300);
        EXPECT_EQ(store.get("levels"), -2);
        EXPECT_EQ(store.get("bus3"), 1);
        EXPECT_EQ(store.get("Controlhead"), 2147483647);
        EXPECT_EQ(store.get("bus4"), 0);
        EXPECT_FALSE(store.has_pending());
        store.set("coins", 100);
    }
    SqliteStore store(file, log.sink());
    EXPECT_EQ(store.get("coins"), 100);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST(SqliteStore, KeysAreExactBytes) {
    TempDir dir;
    const std::string with_nul("a\0b", 3);
    {
        SqliteStore store(dir / "save.db", nullptr);
        store.set("Coins", 1);
        store.set("coins ", 2);
        store.set(with_nul, 3);
        store.set("", 4);
        store.set("Robert'); DROP TABLE kv;--", 5);
    }
    SqliteStore store(dir / "save.db", nullptr);
    EXPECT_EQ(store.get("coins"), 0);
    EXPECT_EQ(store.get("Coins"), 1);
    EXPECT_EQ(store.get("coins "), 2);
    EXPECT_EQ(store.get(with_nul), 3);
    EXPECT_EQ(store.get("a"), 0);
    EXPECT_EQ(store.get(""), 4);
    EXPECT_EQ(store.get("Robert'); DROP TABLE kv;--"), 5);
}

// What a broken save looks like on disk. Each case puts it at `path` before the store opens.
struct BrokenFile {
    const char* name;
    std::function<void(const fs::path& path)> make;
    bool needs_non_root = false;  // file modes do not stop root
};

void make_truncated(const fs::path& path) {
    {
        SqliteStore store(path, nullptr);
        for (int i = 0; i < 3000; ++i)
            store.set("key" + std::to_string(i) + std::string(40, 'x'), i + 1);
    }
    ASSERT_GT(fs::file_size(path), 16u * 4096u);
    fs::resize_file(path, fs::file_size(path) / 2 + 100);
}

void make_socket(const fs::path& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

const BrokenFile broken_files[] = {
    {"GarbageBytes", [](const fs::path& p) { write_file(p, garbage(10000)); }},
    {"GarbageWithWalAndShm",
     [](const fs::path& p) {
         write_file(p, garbage(8192));
         write_file(fs::path(p.string() + "-wal"), garbage(5000));
         write_file(fs::path(p.string() + "-shm"), garbage(32768));
     }},
    {"TextFile", [](const fs::path& p) { write_file(p, "coins=300\nlevels=4\n"); }},
    {"TruncatedDatabase", make_truncated},
    {"HeaderOnly",
     [](const fs::path& p) { write_file(p, std::string("SQLite format 3\0", 16) + garbage(84)); }},
    {"WrongTableShape",
     [](const fs::path& p) {
         exec_sql(p, "CREATE TABLE kv(a, b, c); INSERT INTO kv VALUES(1,2,3);");
     }},
    {"DirectoryInTheWay",
     [](const fs::path& p) {
         fs::create_directory(p);
         write_file(p / "keep.txt", "mine");
     }},
    {"UnixSocket", make_socket},
};

void PrintTo(const BrokenFile& broken, std::ostream* out) {
    *out << broken.name;
}

class BrokenSave : public testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenSave, IsMovedAsideAndTheStoreStartsEmpty) {
    if (GetParam().needs_non_root && geteuid() == 0) GTEST_SKIP() << "root reads any file";
    TempDir dir;
    const fs::path file = dir / "save.db";
    GetParam().make(file);
    const bool was_directory = fs::is_directory(file);
    std::string before;
    if (fs::is_regular_file(file)) {
        // Read even a file we made unreadable, then put its mode back.
        const fs::perms mode = fs::status(file).permissions();
        fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
        before = read_file(file);
        fs::permissions(file, mode);
    }
    const std::string wal_before = read_file(file.string() + "-wal");

    Log log;
    {
        SqliteStore store(file, log.sink());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find("moved it to"), std::string::npos) << log.lines[0];

        EXPECT_EQ(store.get("coins"), 0);
        store.set("coins", 300);
        store.commit();
        EXPECT_FALSE(store.has_pending());
    }

    // The broken file is kept as it was, under the timestamped name.
    std::vector<fs::path> copies = aside_copies(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(log.lines[0].find(copies[0].string()), std::string::npos) << log.lines[0];
    if (was_directory) {
        EXPECT_TRUE(fs::is_directory(copies[0]));
        EXPECT_EQ(read_file(copies[0] / "keep.txt"), "mine");
    } else if (fs::is_regular_file(copies[0])) {
        fs::permissions(copies[0], fs::perms::owner_read, fs::perm_options::add);
        EXPECT_TRUE(read_file(copies[0]) == before);
    }
    if (!wal_before.empty()) {
        EXPECT_TRUE(read_file(copies[0].string() + "-wal") == wal_before);
    }

    SqliteStore reopened(file, log.sink());
    EXPECT_EQ(reopened.get("coins"), 300);
    EXPECT_EQ(log.lines.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(SqliteStore, BrokenSave, testing::ValuesIn(broken_files),
                         [](const testing::TestParamInfo<BrokenFile>& param) {
                             return param.param.name;
                         });

// Files that look unusual but are a save we can read: nothing is moved and nothing is lost.
TEST(SqliteStore, OpensReadableOddFilesInPlace) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* key;
        int value;
        bool logs;
    };
    const Case cases[] = {
        {"empty file", [](const fs::path& p) { write_file(p, ""); }, "coins", 0, false},
        {"database of another table",
         [](const fs::path& p) {
             exec_sql(p, "CREATE TABLE notes(t); INSERT INTO notes VALUES('x');");
         },
         "coins", 0, false},
        {"rollback-journal database",
         [](const fs::path& p) {
             exec_sql(p,
                      "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER); INSERT INTO kv "
                      "VALUES('coins', 70);");
         },
         "coins", 70, false},
        {"text value",
         [](const fs::path& p) {
             exec_sql(p,
                      "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER);"
                      "INSERT INTO kv VALUES('coins', 'lots');");
         },
         "coins", 0, true},
        {"value beyond int",
         [](const fs::path& p) {
             exec_sql(p,
                      "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER);"
                      "INSERT INTO kv VALUES('coins', 99999999999);");
         },
         "coins", 2147483647, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "save.db";
        c.make(file);
        Log log;
        {
            SqliteStore store(file, log.sink());
            EXPECT_EQ(store.get(c.key), c.value);
            EXPECT_EQ(log.lines.size(), c.logs ? 1u : 0u);
            store.set("levels", 3);
        }
        EXPECT_TRUE(aside_copies(file).empty());
        SqliteStore store(file, log.sink());
        EXPECT_EQ(store.get("levels"), 3);
    }
}

TEST(SqliteStore, AsideNameNeverReplacesAnEarlierCopy) {
    TempDir dir;
    const fs::path file = dir / "save.db";
    // Claim the timestamped names of this second and the next two, so the store must pick another.
    for (std::time_t t = std::time(nullptr), end = t + 3; t < end; ++t) {
        std::tm parts{};
        localtime_r(&t, &parts);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
        write_file(dir / ("save.db.corrupt-" + std::string(stamp)), "earlier copy");
    }
    write_file(file, garbage(4096));
    Log log;
    { SqliteStore store(file, log.sink()); }
    write_file(file, garbage(5000));
    { SqliteStore store(file, log.sink()); }

    ASSERT_EQ(log.lines.size(), 2u);
    int earlier = 0;
    int garbage_copies = 0;
    for (const fs::path& copy : aside_copies(file)) {
        const std::string bytes = read_file(copy);
        earlier += bytes == "earlier copy";
        garbage_copies += bytes == garbage(4096) || bytes == garbage(5000);
    }
    EXPECT_EQ(earlier, 3);
    EXPECT_EQ(garbage_copies, 2);
}

TEST(SqliteStore, UnusableDirectoryKeepsValuesInMemoryUntilItCanSave) {
    TempDir dir;
    const fs::path blocker = dir / "data";
    write_file(blocker, "a file where the data directory should be");
    const fs::path file = blocker / "save.db";
    Log log;
    SqliteStore store(file, log.sink());
    ASSERT_EQ(log.lines.size(), 1u);
    store.set("coins", 300);
    store.commit();
    store.commit();
    EXPECT_TRUE(store.has_pending());
    EXPECT_EQ(store.get("coins"), 300);
    EXPECT_EQ(log.lines.size(), 1u);  // the same failure again is not news

    fs::remove(blocker);
    store.set("levels", 2);  // the next frame that writes tries again
    store.commit();
    EXPECT_FALSE(store.has_pending());
    SqliteStore reopened(file, log.sink());
    EXPECT_EQ(reopened.get("coins"), 300);
}

// Ways a commit can fail while the store is open. Each returns the undo for its fault.
struct CommitFault {
    const char* name;
    std::function<std::function<void()>(const fs::path& file)> start;
};

// The file-size limit makes every write that grows a file fail, as a full disk does.
std::function<void()> disk_full(const fs::path& file) {
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    std::uintmax_t largest = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        std::uintmax_t size = fs::file_size(file.string() + suffix, ec);
        if (!ec && size > largest) largest = size;
    }
    rlimit limit = old_limit;
    limit.rlim_cur = largest;
    setrlimit(RLIMIT_FSIZE, &limit);
    return [old_limit, old_handler] {
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
    };
}

// A second connection holds the write lock, as another copy of the game would.
std::function<void()> write_locked(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    return [db] {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
}

TEST(SqliteStore, FailedCommitKeepsValuesDirtyAndRetries) {
    const CommitFault faults[] = {{"disk full", disk_full},
                                  {"write lock held elsewhere", write_locked}};
    for (const CommitFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        TempDir dir;
        const fs::path file = dir / "save.db";
        Log log;
        {
            SqliteStore store(file, log.sink());
            store.set("coins", 300);
            store.commit();
            ASSERT_FALSE(store.has_pending());

            std::function<void()> undo = fault.start(file);
            store.set("coins", 200);
            // Enough new keys that the write cannot fit into the space the files already have.
            for (int i = 0; i < 2000; ++i)
                store.set("bulk" + std::to_string(i) + std::string(60, 'b'), i + 1);
            store.commit();
            store.commit();
            const bool pending = store.has_pending();
            const std::size_t logged = log.lines.size();
            undo();
            ASSERT_TRUE(pending);
            EXPECT_EQ(logged, 1u);
            EXPECT_EQ(store.get("coins"), 200);

            store.flush();  // as at a pause
            EXPECT_FALSE(store.has_pending());
            EXPECT_EQ(log.lines.size(), 1u) << log.lines.back();
        }
        SqliteStore store(file, log.sink());
        EXPECT_EQ(store.get("coins"), 200);
        EXPECT_EQ(store.get("bulk1999" + std::string(60, 'b')), 2000);
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

// A child process writes commit after commit and tells the parent over a pipe which value
// each finished commit held; the parent kills it at a random moment and then checks the file.
// The child resumes from what it finds, so later trials also kill it during recovery.
constexpr const char* crash_keys[] = {"coins", "levels",    "levelss",
                                      "bus2",  "Controled", "Controlhead"};

[[noreturn]] void crash_writer(const fs::path& file, int ack_fd) {
    bool logged = false;
    SqliteStore store(file, [&logged](std::string_view) { logged = true; });
    if (logged) _exit(2);
    int value = store.get(crash_keys[0]);
    for (;;) {
        ++value;
        for (const char* key : crash_keys) store.set(key, value);
        // A new key every commit grows the table, so pages split and the WAL gets checkpointed.
        store.set("trail" + std::to_string(value), value);
        store.commit();
        if (store.has_pending() || logged) _exit(3);
        if (write(ack_fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(4);
    }
}

constexpr int crash_trials = 250;

TEST(StoreCrash, KilledWriterNeverLosesAnAcknowledgedCommit) {
    TempDir dir;
    const fs::path file = dir / "save.db";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Long enough to see the child start, open and finish a few commits; short enough to
    // land anywhere in that.
    std::uniform_int_distribution<int> delay_us(0, 12000);

    int stored = 0;  // value in the file after the previous trial
    int trials_with_commits = 0;
    for (int trial = 0; trial < crash_trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            crash_writer(file, fds[1]);
        }
        close(fds[1]);
        usleep(static_cast<useconds_t>(delay_us(rng)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "writer stopped by itself, exit code "
            << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

        int acknowledged = stored;
        int value = 0;
        while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            acknowledged = value;
        close(fds[0]);
        trials_with_commits += acknowledged > stored;

        // Independent of the store: SQLite itself must find the file sound. A writer killed
        // before it created the file cannot have acknowledged anything.
        if (!fs::exists(file)) {
            ASSERT_EQ(acknowledged, 0);
            continue;
        }
        ASSERT_EQ(integrity_check(file), "ok");

        Log log;
        SqliteStore store(file, log.sink());
        ASSERT_TRUE(log.lines.empty()) << log.lines.front();
        const int found = store.get(crash_keys[0]);
        // Every acknowledged commit is there; at most the one in flight got in as well.
        ASSERT_GE(found, acknowledged);
        ASSERT_LE(found, acknowledged + 1);
        for (const char* key : crash_keys) ASSERT_EQ(store.get(key), found) << key;
        for (int v = stored + 1; v <= found; ++v)
            ASSERT_EQ(store.get("trail" + std::to_string(v)), v);
        stored = found;
    }
    RecordProperty("trials_with_commits", trials_with_commits);
    RecordProperty("last_value", stored);
}

}  // namespace
}  // namespace cb
