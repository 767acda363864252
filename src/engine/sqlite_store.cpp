#include "engine/sqlite_store.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <utility>

namespace cb {

namespace fs = std::filesystem;

namespace {

// A save is a few hundred bytes; the map only has to cover it, it is not an allocation.
constexpr const char* mmap_pragma = "PRAGMA mmap_size=16777216";
// Another copy of the game holding the write lock: wait a little, but never stall a frame long.
constexpr int busy_timeout_ms = 100;

bool is_busy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// "file is not a database (26)", plus the OS reason when there is one.
std::string describe(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    text += " (" + std::to_string(rc) + ")";
    if (db) {
        int os_error = sqlite3_system_errno(db);
        if (os_error != 0) text += ": " + std::string(std::strerror(os_error));
    }
    return text;
}

// Steps a statement once and resets it, so a failed step never leaves it busy. Returns
// SQLITE_DONE or SQLITE_ROW, or the extended code of the failure.
int step_once(sqlite3* db, sqlite3_stmt* stmt, std::string& error) {
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        rc = sqlite3_extended_errcode(db);
        error = describe(db, rc);
    }
    sqlite3_reset(stmt);
    return rc;
}

class Statement {
  public:
    Statement(sqlite3* db, const char* sql, int& rc) {
        rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs a statement whose rows do not matter (pragmas, DDL).
bool run(sqlite3* db, const char* sql, std::string& error) {
    int rc = SQLITE_OK;
    Statement stmt(db, sql, rc);
    if (rc != SQLITE_OK) {
        error = describe(db, rc);
        return false;
    }
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        error = describe(db, sqlite3_extended_errcode(db));
        return false;
    }
    return true;
}

// The text of the first row's first column, or "" with `error` set.
bool first_text(sqlite3* db, const char* sql, std::string& text, std::string& error) {
    int rc = SQLITE_OK;
    Statement stmt(db, sql, rc);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        error = describe(db, sqlite3_extended_errcode(db));
        return false;
    }
    const unsigned char* value = sqlite3_column_text(stmt.get(), 0);
    text = value ? reinterpret_cast<const char*>(value) : "";
    return true;
}

fs::path with_suffix(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::string local_timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// The file itself is bad, or is not a save at all: the only case that moves it aside. Full
// disks, read-only files and locks say nothing about the file.
bool is_broken(const fs::path& path, int rc) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status)) return true;
    switch (rc & 0xff) {
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_NOMEM:
            return false;
        default:
            return true;  // NOTADB, CORRUPT, a failed check, a schema that is not ours
    }
}

SaveTrouble trouble_of(int rc, int os_error) {
    if (os_error == ENOSPC || os_error == EDQUOT || (rc & 0xff) == SQLITE_FULL)
        return SaveTrouble::disk_full;
    if (is_busy(rc)) return SaveTrouble::in_use;
    if (os_error == EROFS || os_error == EACCES || os_error == EPERM ||
        (rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_PERM)
        return SaveTrouble::read_only;
    return SaveTrouble::write_failed;
}

// A file: URI for the path, with the characters a URI gives meaning to escaped.
std::string file_uri(const fs::path& path, const char* query) {
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || std::strchr("/-_.~", c)) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + query;
}

std::string changed_keys(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " changed key" : " changed keys");
}

}  // namespace

std::string save_notice(SaveTrouble trouble) {
    switch (trouble) {
        case SaveTrouble::none:
            return "";
        case SaveTrouble::disk_full:
            return "progress cannot be saved: disk full";
        case SaveTrouble::read_only:
            return "progress cannot be saved: the save is read-only";
        case SaveTrouble::in_use:
            return "progress cannot be saved: the save is in use by another program";
        case SaveTrouble::write_failed:
            break;
    }
    return "progress cannot be saved: the disk cannot be written";
}

SqliteStore::SqliteStore(fs::path file, std::function<void(std::string_view)> log_error)
    : path_(std::move(file)), log_error_(std::move(log_error)) {
    std::error_code ec;
    if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);
    if (ec) {
        reopen_on_commit_ = true;
        set_trouble(trouble_of(0, ec.value()),
                    "cannot create the directory " + path_.parent_path().string() + " (" +
                        ec.message() + "); progress is kept in memory and saved once it can be");
        return;
    }

    Failure failure;
    if (open_database(false, failure)) return;
    if (!present(path_) && !present(with_suffix(path_, "-wal"))) {
        reopen_on_commit_ = true;
        set_trouble(trouble_of(failure.rc, failure.os_error),
                    "cannot create " + path_.string() + " (" + failure.text +
                        "); progress is kept in memory and saved once it can be");
        return;
    }
    if (!is_broken(path_, failure.rc)) {
        // A sound save we may not write now: play with what it holds, and keep trying.
        reopen_on_commit_ = true;
        const SaveTrouble trouble = trouble_of(failure.rc, failure.os_error);
        Failure read_failure;
        if (open_database(true, read_failure)) {
            set_trouble(trouble, "cannot write " + path_.string() + " (" + failure.text +
                                     "); read it as it is, progress of this run is not saved "
                                     "until it can be written");
            return;
        }
        if (!is_broken(path_, read_failure.rc)) {
            // Nothing was read, so a later write would put this run's values over the save.
            reopen_on_commit_ = false;
            set_trouble(trouble, "cannot open " + path_.string() + " (" + failure.text +
                                     "; reading: " + read_failure.text +
                                     "); progress of this run will not be saved");
            return;
        }
        failure = read_failure;
    }

    std::string move_error;
    fs::path aside = move_aside(move_error);
    if (aside.empty()) {
        // Leave the file exactly as it is; writing to it could destroy what is left.
        set_trouble(SaveTrouble::write_failed, "cannot open " + path_.string() + " (" +
                                                   failure.text + ") and cannot move it aside (" +
                                                   move_error +
                                                   "); progress of this run will not be saved");
        return;
    }
    report("cannot open " + path_.string() + " (" + failure.text + "); moved it to " +
           aside.string() + " and started with an empty store");
    if (!open_database(false, failure)) {
        reopen_on_commit_ = true;
        set_trouble(trouble_of(failure.rc, failure.os_error),
                    "cannot create a fresh " + path_.string() + " (" + failure.text +
                        "); progress is kept in memory and saved once it can be");
    }
}

SqliteStore::~SqliteStore() {
    flush();
    if (has_pending()) {
        report(changed_keys(dirty_.size()) + " could not be saved to " + path_.string() +
               " before closing");
    }
    close_database();
}

int SqliteStore::get(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second.value;
}

void SqliteStore::set(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        // A missing key already reads 0, so writing 0 to it changes nothing.
        if (value == 0) return;
        it = values_.emplace(std::string(key), Entry{}).first;
    } else if (it->second.value == value) {
        return;
    }
    it->second.value = value;
    written_since_failure_ = true;
    if (!it->second.dirty) {
        it->second.dirty = true;
        dirty_.push_back(&*it);
    }
}

void SqliteStore::commit() {
    // A disk that stays full would fail every frame; the next write is the time to try again.
    if (trouble_ != SaveTrouble::none && !written_since_failure_) return;
    try_commit();
}

void SqliteStore::flush() {
    try_commit();
}

void SqliteStore::try_commit() {
    if (dirty_.empty()) return;
    written_since_failure_ = false;
    std::string error;
    int rc = 0;
    int os_error = 0;
    if (!db_) {
        if (!reopen_on_commit_) return;  // this run is memory-only; said so at open
        std::error_code ec;
        if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);
        Failure failure;
        if (ec) {
            error = "cannot create the directory: " + ec.message();
            os_error = ec.value();
        } else if (open_database(false, failure)) {
            reopen_on_commit_ = false;
        } else {
            error = failure.text;
            rc = failure.rc;
            os_error = failure.os_error;
        }
    }
    if (db_) rc = write_dirty(error, os_error);
    if (!db_ || rc != 0) {
        set_trouble(trouble_of(rc, os_error),
                    "cannot save " + changed_keys(dirty_.size()) + " to " + path_.string() + " (" +
                        error + "); they are kept in memory and saved at the next commit");
        return;
    }
    for (Map::value_type* entry : dirty_) entry->second.dirty = false;
    dirty_.clear();
    trouble_ = SaveTrouble::none;
}

void SqliteStore::set_trouble(SaveTrouble trouble, const std::string& message) {
    if (trouble == trouble_) return;
    trouble_ = trouble;
    report(message);
}

bool SqliteStore::open_database(bool read_only, Failure& failure) {
    std::string error;
    auto fail = [&](std::string reason, int rc) {
        failure.text = std::move(reason);
        failure.rc = rc;
        failure.os_error = db_ ? sqlite3_system_errno(db_) : 0;
        close_database();
        return false;
    };

    int rc = SQLITE_OK;
    if (read_only) {
        // A read-only directory or a full disk leaves no room for the -shm a WAL reader
        // needs; with no -wal beside it, or an empty one, the file alone is the whole save,
        // and reading it as immutable is exact.
        const int flags =
            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_URI;
        rc = sqlite3_open_v2(file_uri(path_, "?mode=ro").c_str(), &db_, flags, nullptr);
        std::string probe;
        std::error_code ec;
        const auto wal_size = fs::file_size(with_suffix(path_, "-wal"), ec);
        if (rc == SQLITE_OK && !first_text(db_, "PRAGMA schema_version", probe, error) &&
            (ec || wal_size == 0)) {
            close_database();
            rc = sqlite3_open_v2(file_uri(path_, "?immutable=1").c_str(), &db_, flags, nullptr);
        }
    } else {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                          SQLITE_OPEN_EXRESCODE;
        rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    }
    if (rc != SQLITE_OK) return fail(describe(db_, rc), rc);
    // Until the file has proved sound, closing must not fold a WAL into it or delete that
    // WAL: both belong to the copy we move aside.
    int keep = 1;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    // SQLite falls back to read-only without a word; such a save is read, not written.
    if (!read_only && sqlite3_db_readonly(db_, "main") == 1)
        return fail("the file is read-only", SQLITE_READONLY);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busy_timeout_ms);
    // The file is outside input: its schema may not run functions or be written to directly.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

    // Nothing below writes to the file until it has proved readable, so a file that fails
    // is moved aside exactly as we found it.
    if (!run(db_, mmap_pragma, error)) return fail(error, sqlite3_extended_errcode(db_));
    std::string check;
    if (!first_text(db_, "PRAGMA quick_check(1)", check, error))
        return fail(error, sqlite3_extended_errcode(db_));
    if (check != "ok") return fail("integrity check failed: " + check, SQLITE_CORRUPT);
    bool has_table = true;
    if (read_only) {
        std::string count;
        if (!first_text(db_, "SELECT count(*) FROM sqlite_schema WHERE name = 'kv'", count, error))
            return fail(error, sqlite3_extended_errcode(db_));
        has_table = count != "0";
    } else if (!run(db_,
                    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value INTEGER) "
                    "WITHOUT ROWID",
                    error)) {
        return fail(error, sqlite3_extended_errcode(db_));
    }

    auto prepare = [&](const char* sql, sqlite3_stmt** stmt) {
        rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        return rc == SQLITE_OK;
    };
    if (has_table &&
        !prepare("INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET "
                 "value = excluded.value",
                 &upsert_)) {
        return fail(describe(db_, rc), rc);
    }

    // Load into a side map first: a read that fails half-way must leave memory untouched.
    Map loaded;
    std::size_t odd_values = 0;
    std::string first_odd;
    if (has_table) {
        Statement select(db_, "SELECT key, value FROM kv", rc);
        if (rc != SQLITE_OK) return fail(describe(db_, rc), rc);
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(select.get(), 0);
            if (!text) continue;
            std::string key(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0)));
            sqlite3_int64 wide = sqlite3_column_int64(select.get(), 1);
            int value = wide > INT_MAX   ? INT_MAX
                        : wide < INT_MIN ? INT_MIN
                                         : static_cast<int>(wide);
            if (sqlite3_column_type(select.get(), 1) != SQLITE_INTEGER || value != wide) {
                if (odd_values++ == 0) first_odd = key;
            }
            loaded.emplace(std::move(key), Entry{value, false});
        }
        if (rc != SQLITE_DONE) return fail(describe(db_, sqlite3_extended_errcode(db_)), rc);
    }

    if (!read_only) {
        if (!prepare("BEGIN IMMEDIATE", &begin_) || !prepare("COMMIT", &commit_) ||
            !prepare("ROLLBACK", &rollback_)) {
            return fail(describe(db_, rc), rc);
        }
        // From here on the file is a sound save: a setting that does not take is reported,
        // but never a reason to move the player's progress aside. Without WAL (no room for
        // the -wal file, no shared memory) commits use the rollback journal: still durable,
        // only slower.
        std::string mode;
        if (!first_text(db_, "PRAGMA journal_mode=WAL", mode, error)) mode = error;
        if (mode != "wal") report("cannot use WAL for " + path_.string() + " (" + mode + ")");
        if (!run(db_, "PRAGMA synchronous=FULL", error))
            report("cannot set synchronous=FULL (" + error + ")");
    }
    if (odd_values > 0) {
        report(path_.string() + " holds " + std::to_string(odd_values) +
               " values that are not integers in range (first: \"" + first_odd +
               "\"); they read as integers, limited to the int range");
    }
    // The file is the truth for every key this run has not changed.
    for (auto& [key, entry] : loaded) {
        auto [it, added] = values_.try_emplace(key, entry);
        if (!added && !it->second.dirty) it->second.value = entry.value;
    }
    if (read_only) {
        // The values are in memory; the file stays untouched until it can be written.
        close_database();
        return true;
    }
    // A sound file gets the usual close: checkpoint, then remove the WAL.
    keep = 0;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    return true;
}

void SqliteStore::close_database() {
    for (sqlite3_stmt** stmt : {&begin_, &upsert_, &commit_, &rollback_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

fs::path SqliteStore::move_aside(std::string& error) {
    const fs::path wal = with_suffix(path_, "-wal");
    const fs::path journal = with_suffix(path_, "-journal");
    const fs::path shm = with_suffix(path_, "-shm");
    const std::string base = path_.filename().string() + ".corrupt-" + local_timestamp();
    fs::path aside;
    for (int n = 0;; ++n) {
        aside = path_.parent_path() / (n == 0 ? base : base + "-" + std::to_string(n));
        bool taken = false;
        for (const char* suffix : {"", "-wal", "-journal", "-shm"})
            taken = taken || present(with_suffix(aside, suffix));
        if (!taken) break;
    }

    // The WAL and the rollback journal go first: left behind, either would be replayed into
    // the fresh file. If one cannot move, what already moved goes back.
    std::vector<std::pair<fs::path, fs::path>> moved;
    auto undo = [&] {
        std::error_code ignored;
        for (auto& [from, to] : moved) fs::rename(to, from, ignored);
    };
    for (const fs::path& from : {wal, journal, path_}) {
        if (!present(from)) continue;
        fs::path to = from == path_ ? aside : with_suffix(aside, from == wal ? "-wal" : "-journal");
        std::error_code ec;
        fs::rename(from, to, ec);
        if (ec) {
            error = from.string() + ": " + ec.message();
            undo();
            return {};
        }
        moved.emplace_back(from, to);
    }
    // The -shm index is rebuilt from the WAL; moving it keeps the set together.
    std::error_code ignored;
    if (present(shm)) fs::rename(shm, with_suffix(aside, "-shm"), ignored);
    return aside;
}

int SqliteStore::write_dirty(std::string& error, int& os_error) {
    int rc = step_once(db_, begin_, error);
    os_error = sqlite3_system_errno(db_);
    if (rc != SQLITE_DONE) return rc;
    for (const Map::value_type* entry : dirty_) {
        const std::string& key = entry->first;
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, entry->second.value);
        rc = step_once(db_, upsert_, error);
        if (rc != SQLITE_DONE) break;
    }
    sqlite3_clear_bindings(upsert_);
    if (rc == SQLITE_DONE) rc = step_once(db_, commit_, error);
    if (rc == SQLITE_DONE) return 0;
    os_error = sqlite3_system_errno(db_);
    // SQLite may have rolled back already (disk full does); a COMMIT that was busy has not.
    std::string ignored;
    if (!sqlite3_get_autocommit(db_)) step_once(db_, rollback_, ignored);
    return rc;
}

void SqliteStore::report(const std::string& message) {
    if (log_error_) log_error_("save store: " + message);
}

}  // namespace cb
