// The render loaders read files: each fuzz input is written to a file of its own in the
// temporary directory, which the target then loads.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace cb::fuzz {

inline std::filesystem::path write_input(const char* suffix, const std::uint8_t* data,
                                         std::size_t size) {
    static const std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("citybus-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    const auto file = dir / (std::string("input") + suffix);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

}  // namespace cb::fuzz
