// The save store: cb::Store on an SQLite database in the player's data directory.
//
// Every value is loaded into memory when the store opens; get() never touches the disk and
// set() only changes memory and marks the key dirty. commit() writes all dirty keys in one
// transaction and returns once it is durable (WAL, synchronous=FULL). The engine calls
// commit() at the end of every frame and flush() at once on app pause and quit; the
// destructor flushes as well, so a clean shutdown never loses a write.
//
// A file that SQLite finds is not a database or is malformed (or that is not a file at all)
// is never deleted: it is renamed (with its -wal and -shm) to
// "<name>.corrupt-YYYYMMDD-HHMMSS", the error goes to log_error, and the store starts empty on
// a fresh file. A sound save that cannot be written (disk full, read-only file or directory,
// locked by another program) is read as it is, and the run plays on with its values.
//
// A commit that fails leaves the keys dirty and in memory. It is tried again at the next
// frame that writes (commit()) and at pause and quit (flush()); a read-only open is retried
// the same way. Each kind of failure is logged once until a commit succeeds, and trouble()
// says what the player should be told meanwhile.
//
// Main thread only, like every other Store user; there is no locking inside.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace cb {

// Why this run's progress is not reaching the disk.
enum class SaveTrouble { none, disk_full, read_only, in_use, write_failed };

// What a player is told: "progress cannot be saved: disk full", ...; "" for none.
std::string save_notice(SaveTrouble trouble);

class SqliteStore final : public Store {
  public:
    // Opens or creates the database (and its parent directory). Never throws for a bad or
    // missing file; see the recovery rules above.
    SqliteStore(std::filesystem::path file, std::function<void(std::string_view)> log_error);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int get(std::string_view key) const override;
    void set(std::string_view key, int value) override;

    // The end of a frame: writes every dirty key in one durable transaction. Does nothing
    // when nothing is dirty, or when the last attempt failed and nothing was written since.
    void commit();
    // Pause and quit: as commit(), but always tries while keys are dirty.
    void flush();
    bool has_pending() const { return !dirty_.empty(); }
    SaveTrouble trouble() const { return trouble_; }

  private:
    struct Entry {
        int value = 0;
        bool dirty = false;
    };
    // Lets find() take a string_view without building a std::string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };
    using Map = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

    // Why an open failed: the SQLite result code (extended), the OS error, and the text.
    struct Failure {
        int rc = 0;
        int os_error = 0;
        std::string text;
    };
    // Opens path_, checks it and loads its rows into memory (keys already in memory keep
    // their value). Read-only, it loads the rows and closes the file again. On failure
    // returns false with db_ closed.
    bool open_database(bool read_only, Failure& failure);
    void close_database();
    // Renames the file and its -wal/-shm out of the way; returns the new name or "".
    std::filesystem::path move_aside(std::string& error);
    void try_commit();
    // 0 when written, else the SQLite result code of the step that failed.
    int write_dirty(std::string& error, int& os_error);
    // Says a failure once per kind; later failures of the same kind stay quiet.
    void set_trouble(SaveTrouble trouble, const std::string& message);
    void report(const std::string& message);

    std::filesystem::path path_;
    std::function<void(std::string_view)> log_error_;
    Map values_;
    std::vector<Map::value_type*> dirty_;  // map nodes never move, so pointers stay valid

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    // Set when the file could not be opened for writing (the directory was not there, the
    // disk was full, the file read-only or locked): a commit tries to open it again.
    bool reopen_on_commit_ = false;
    SaveTrouble trouble_ = SaveTrouble::none;
    // Something was set since the last failed attempt, so the next frame's commit tries.
    bool written_since_failure_ = false;
};

}  // namespace cb
