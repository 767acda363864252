// citybus_listen SCRIPT OUT.wav [--fps N] [--data-dir DIR]: runs a scenario script headless,
// as `citybus --headless --script SCRIPT --fresh` would, and writes what the game sounded like
// to OUT.wav (44.1 kHz stereo), mixed by OpenAL's loopback device from the same sources and
// listener the desktop hears. Two runs of one script give the same file. The exit status is
// the script's (0 passed, 1 a failed expect, 2 a bad script or no loopback device).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/core/app.h"
#include "app/core/command_line.h"
#include "app/hosts/headless/headless.h"
#include "app/script/script.h"
#include "audio/sound_output.h"
#include "audio/wav_file.h"
#include "citybus_paths.h"
#include "engine/runtime.h"

namespace {

class ListenHost final : public cb::Headless {
  public:
    ListenHost(const cb::Options& o, cb::SoundOutput& sound)
        : Headless(o, std::cout, std::cerr), sound_(sound) {}

    void app_started(cb::App& app) override {
        Headless::app_started(app);
        sound_.forget_scene_objects(nullptr);
    }
    void scene_loaded(cb::App& app) override { sound_.forget_scene_objects(&app.runtime().kept()); }
    void present(cb::Loop& loop) override {
        cb::App* app = loop.app();
        if (!app) return;
        sound_.sync(app->runtime());
        // Whole samples a frame, the remainder carried, so the recording keeps game time.
        owed_ += frame_seconds() * cb::SoundOutput::kLoopbackRate;
        const int n = static_cast<int>(std::floor(owed_));
        owed_ -= n;
        auto part = sound_.render(n);
        heard.insert(heard.end(), part.begin(), part.end());
    }

    std::vector<std::int16_t> heard;

  private:
    cb::SoundOutput& sound_;
    double owed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2 || args[0].starts_with("-") || args[1].starts_with("-")) {
        std::cerr << "usage: citybus_listen SCRIPT OUT.wav [--fps N] [--data-dir DIR]\n";
        return 2;
    }
    const std::string script_file = args[0];
    const std::filesystem::path out_file = args[1];
    std::vector<std::string> rest = {"--headless", "--script", script_file, "--fresh"};
    rest.insert(rest.end(), args.begin() + 2, args.end());
    auto parsed = cb::parse_command_line(rest);
    if (auto* e = std::get_if<std::string>(&parsed)) {
        std::cerr << "citybus_listen: " << *e << '\n';
        return 2;
    }
    cb::Options options = std::get<cb::Options>(parsed);
    if (!options.data_dir)
        options.data_dir = std::filesystem::temp_directory_path() / "citybus_listen";

    std::ifstream in(script_file);
    if (!in) {
        std::cerr << "citybus_listen: cannot read script " << script_file << '\n';
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto script = cb::parse_script(text.str());
    if (auto* e = std::get_if<cb::ScriptError>(&script)) {
        std::cerr << script_file << ":" << e->line << ": " << e->message << '\n';
        return 2;
    }

    cb::SoundOutput sound(
        CITYBUS_CONTENT_DIR,
        [](const std::string& m) { std::cerr << "citybus_listen: " << m << '\n'; },
        cb::SoundOutput::Device::loopback);
    if (!sound.open()) return 2;
    ListenHost host(options, sound);
    const int status = host.run(std::get<std::vector<cb::ScriptCommand>>(script));
    try {
        cb::write_wav(out_file, {cb::SoundOutput::kLoopbackRate, 2, std::move(host.heard)});
    } catch (const std::exception& e) {
        std::cerr << "citybus_listen: " << e.what() << '\n';
        return 2;
    }
    return status;
}
