// Sound through OpenAL (OpenAL Soft on the desktop, the browser's OpenAL in the web build):
// what plays follows the scenes' sound sources. Once a frame, sync() starts the sources that
// began playing (a new play() restarts a sound still playing), stops those that stopped or
// whose object was hidden, loops looping ones, and sets each voice's gain to the source's
// volume x the master volume and its pitch to the source's. Spatial sources stand where their
// object stands, heard from the main camera with distance attenuation and doppler (their
// speed is taken from how far they moved in game time). While the app is paused everything
// holds and resumes where it was.
//
// Without an audio device (a server, CI) the output stays silent with one line in the log;
// the game does not notice. The loopback device (ALC_SOFT_loopback, where the library has it)
// mixes into memory instead of a sound card: for tests and the listen tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/math.h"

namespace cb {

class AudioSource;
class Runtime;
class Scene;
class SoundClip;

class SoundOutput {
  public:
    enum class Device { system, loopback };
    static constexpr int kLoopbackRate = 44100;

    SoundOutput(std::filesystem::path content_dir,
                std::function<void(const std::string&)> log_error, Device device = Device::system);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    bool open() const { return open_; }
    void sync(Runtime& rt);
    // A scene was loaded: the old scene's sources are gone (their addresses may come back
    // as new ones). Sources of `kept` (objects kept across loads) play on.
    void forget_scene_objects(const Scene* kept);
    // How many voices are sounding now, and the volume (0..128) the source plays at or -1
    // when it is silent: for tests and the trace.
    int playing() const;
    int volume_of(const AudioSource& source) const;
    // The loopback device's next `frames` stereo frames at kLoopbackRate, interleaved
    // left/right; empty on a system device.
    std::vector<std::int16_t> render(int frames);

  private:
    struct Voice {
        unsigned source = 0;  // the OpenAL source; 0 when none was free
        unsigned play_count = 0;
        const SoundClip* clip = nullptr;
        long seen = 0;
        bool placed = false;
        Vec3 last_position{};
    };
    unsigned buffer_for(const SoundClip& clip);
    void start(const AudioSource& s, Voice& v);
    void release(Voice& v);
    void place(const AudioSource& s, Voice& v, float master, double dt);

    std::filesystem::path content_dir_;
    std::function<void(const std::string&)> log_error_;
    // The ALCdevice and ALCcontext (their types differ between OpenAL's headers).
    void* device_ = nullptr;
    void* context_ = nullptr;
    bool open_ = false;
    bool loopback_ = false;
    bool paused_ = false;
    long frame_ = 0;
    double last_time_ = -1;
    bool listener_placed_ = false;
    Vec3 listener_last_{};
    std::vector<unsigned> free_sources_;
    std::vector<unsigned> all_sources_;
    std::map<const SoundClip*, unsigned> buffers_;  // 0: the file could not be used
    std::unordered_map<const AudioSource*, Voice> voices_;
    void* render_samples_ = nullptr;  // alcRenderSamplesSOFT, found at run time
};

}  // namespace cb
