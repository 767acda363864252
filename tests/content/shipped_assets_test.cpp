// The shipped asset table against the files the content tools write: no ground or wall
// keeps a checker pattern, every texture file is a small PNG, every model file exists and
// stays small, and every material's texture is one the table holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "citybus_paths.h"

namespace cb::test {
namespace {

const std::filesystem::path kContent = CITYBUS_CONTENT_DIR;

nlohmann::json asset_table() {
    std::ifstream in(kContent / "assets.json");
    return nlohmann::json::parse(in);
}

// Width and height from a PNG's header, or {0, 0} when the file is not a PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (!in || !std::equal(sig, sig + 8, h)) return {0, 0};
    auto be = [&](int at) {
        return (std::uint32_t{h[at]} << 24) | (std::uint32_t{h[at + 1]} << 16) |
               (std::uint32_t{h[at + 2]} << 8) | h[at + 3];
    };
    return {be(16), be(20)};
}

TEST(ShippedAssets, NoTextureIsACheckerAndEveryFileIsASmallPng) {
    const auto table = asset_table();
    int files = 0;
    for (const auto& [name, t] : table["textures"].items()) {
        EXPECT_FALSE(t.contains("checker") && t["checker"].get<int>() > 0)
            << name << " is a two-colour checker";
        if (!t.contains("file")) continue;
        auto [w, h] = png_size(kContent / t["file"].get<std::string>());
        EXPECT_GT(w, 0u) << name << ": " << t["file"] << " is not a PNG";
        EXPECT_LE(w, 512u) << name;
        EXPECT_LE(h, 512u) << name;
        ++files;
    }
    EXPECT_GE(files, 8);
}

TEST(ShippedAssets, EveryModelFileExistsAndStaysSmall) {
    const auto table = asset_table();
    ASSERT_TRUE(table.contains("models"));
    for (const auto& [name, m] : table["models"].items()) {
        auto file = kContent / m["file"].get<std::string>();
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << name;
        EXPECT_LT(std::filesystem::file_size(file), 400u * 1024) << name;
    }
    // And no model file lies there unlisted.
    for (const auto& e : std::filesystem::directory_iterator(kContent / "models"))
        EXPECT_TRUE(table["models"].contains(e.path().stem().string())) << e.path();
}

TEST(ShippedAssets, MaterialTexturesAreInTheTable) {
    const auto table = asset_table();
    for (const auto& [name, m] : table["materials"].items())
        for (const char* key : {"main_texture", "emission_texture"}) {
            if (!m.contains(key)) continue;
            EXPECT_TRUE(table["textures"].contains(m[key].get<std::string>()))
                << name << "." << key;
        }
}

}  // namespace
}  // namespace cb::test
