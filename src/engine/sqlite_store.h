// The save store: cb::Store on an SQLite database in the player's data directory.
//
// Every value is loaded into memory when the store opens; get() never touches the disk and
// set() only changes memory and marks the key dirty. commit() writes all dirty keys in one
// transaction and returns once it is durable (WAL, synchronous=FULL). The engine calls
// commit() at the end of every frame that wrote and at once on app pause and quit; the
// destructor commits as well, so a clean shutdown never loses a write.
//
// A file that cannot be opened or is corrupt is never deleted: it is renamed (with its -wal
// and -shm) to "<name>.corrupt-YYYYMMDD-HHMMSS", the error goes to log_error, and the store
// starts empty on a fresh file. A commit that fails (disk full, file locked) is logged and
// leaves the keys dirty; the next commit tries again.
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

    // Writes every dirty key in one durable transaction; does nothing when nothing is dirty.
    void commit();
    bool has_pending() const { return !dirty_.empty(); }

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

    // Opens path_, checks it and loads its rows into memory (keys already in memory keep
    // their value). On failure returns false with the reason in `error` and db_ closed.
    bool open_database(std::string& error, bool& busy);
    void close_database();
    // Renames the file and its -wal/-shm out of the way; returns the new name or "".
    std::filesystem::path move_aside(std::string& error);
    bool write_dirty(std::string& error);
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
    // Set when no file could be opened at all (say the directory was not writable yet):
    // commit() then tries to open the fresh file again.
    bool reopen_on_commit_ = false;
    // The last commit error reported, so a failure that repeats every frame is logged once.
    std::string last_commit_error_;
};

}  // namespace cb
