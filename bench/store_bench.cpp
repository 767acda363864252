// The save store against the simplest things it replaces, measured in the same run:
//   StoreGet / MapFind: a read from the store vs a lookup in a plain unordered_map with the
//     same keys (the store should stay within 1.5x).
//   StoreCommitSixWrites / FileWriteFsyncRename: one frame's durable save of six keys vs
//     writing a small file with write + fsync + rename (the store should take at most 0.6x).
// Files live in a fresh directory under the system temp directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

class BenchDir {
  public:
    BenchDir() {
        std::string pattern = (fs::temp_directory_path() / "citybus-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~BenchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The game's keys plus a few more, about what a save holds.
std::vector<std::string> save_keys() {
    std::vector<std::string> keys = {"coins",      "c",           "levels",      "levelss",
                                     "bus2",       "bus3",        "bus4",        "bus5",
                                     "bus6",       "Controled",   "Controlhead", "Controlmirror",
                                     "Controlcam", "Controlleft", "Controlright"};
    for (int i = 0; i < 17; ++i) keys.push_back("extra_setting_" + std::to_string(i));
    return keys;
}

void StoreGet(benchmark::State& state) {
    BenchDir dir;
    const std::vector<std::string> keys = save_keys();
    cb::SqliteStore sqlite_store(dir.path() / "save.db", nullptr);
    for (std::size_t i = 0; i < keys.size(); ++i)
        sqlite_store.set(keys[i], static_cast<int>(i) + 1);
    sqlite_store.commit();
    // Called through the interface, as game code does.
    const cb::Store* store = &sqlite_store;
    benchmark::DoNotOptimize(store);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->get(keys[i]));
        if (++i == keys.size()) i = 0;
    }
}
BENCHMARK(StoreGet);

void MapFind(benchmark::State& state) {
    const std::vector<std::string> keys = save_keys();
    std::unordered_map<std::string, int> map;
    for (std::size_t i = 0; i < keys.size(); ++i) map[keys[i]] = static_cast<int>(i) + 1;
    std::size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(keys[i]);
        benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
        if (++i == keys.size()) i = 0;
    }
}
BENCHMARK(MapFind);

const char* const frame_keys[] = {"Controled",  "Controlhead", "Controlmirror",
                                  "Controlcam", "Controlleft", "Controlright"};

void StoreCommitSixWrites(benchmark::State& state) {
    BenchDir dir;
    cb::SqliteStore store(dir.path() / "save.db", nullptr);
    for (const std::string& key : save_keys()) store.set(key, 1);
    store.commit();
    int value = 1;
    for (auto _ : state) {
        ++value;
        for (const char* key : frame_keys) store.set(key, value);
        store.commit();
    }
    if (store.has_pending()) state.SkipWithError("commit failed");
}
BENCHMARK(StoreCommitSixWrites)->UseRealTime();

void FileWriteFsyncRename(benchmark::State& state) {
    BenchDir dir;
    const std::string target = (dir.path() / "save.txt").string();
    const std::string temp = target + ".tmp";
    int value = 1;
    for (auto _ : state) {
        ++value;
        std::string text;
        for (const char* key : frame_keys)
            text += std::string(key) + "=" + std::to_string(value) + "\n";
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok =
            fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ok = fd >= 0 && fsync(fd) == 0 && ok;
        if (fd >= 0) close(fd);
        ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
        if (!ok) {
            state.SkipWithError("file write failed");
            break;
        }
    }
}
BENCHMARK(FileWriteFsyncRename)->UseRealTime();

}  // namespace
