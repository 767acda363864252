// Runs a scenario script in-process through the headless front-end, on a data directory of
// its own, and keeps what it printed.
#pragma once

#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "app/hosts/headless/headless.h"
#include "app/script/script.h"

namespace cb::test {

struct ScriptRun {
    int status = -1;
    std::string out;
    std::string err;
};

class ScriptHarness {
  public:
    ScriptHarness() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("citybus-script-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    ~ScriptHarness() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& data_dir() const { return dir_; }

    // Runs `text` as a script; `trace` adds the trace to out.
    ScriptRun run(const std::string& text, bool trace = true) {
        ScriptRun r;
        auto parsed = parse_script(text);
        if (auto* e = std::get_if<ScriptError>(&parsed)) {
            r.status = 2;
            r.err = "line " + std::to_string(e->line) + ": " + e->message;
            return r;
        }
        Options o;
        o.headless = true;
        o.data_dir = dir_;
        o.trace = trace;
        std::ostringstream out, err;
        {
            Headless h(o, out, err);
            r.status = h.run(std::get<std::vector<ScriptCommand>>(parsed));
        }
        r.out = out.str();
        r.err = err.str();
        return r;
    }

  private:
    std::filesystem::path dir_;
};

}  // namespace cb::test
