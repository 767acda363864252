// The options of a headless run from an empty save, as tests and benchmarks start the game.
#pragma once

#include <filesystem>

#include "app/core/command_line.h"

namespace cb::test {

inline Options fresh_headless_options(const std::filesystem::path& data_dir) {
    Options o;
    o.headless = true;
    o.data_dir = data_dir;
    o.fresh = true;
    return o;
}

}  // namespace cb::test
