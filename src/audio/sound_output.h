// Sound through SDL_mixer: what plays follows the scenes' sound sources. Once a frame,
// sync() starts the sources that began playing (a new play() restarts a sound still
// playing), stops those that stopped or whose object was hidden, loops looping ones, and
// sets each channel's volume to the source's volume x the master volume. While the app is
// paused everything holds and resumes where it was.
//
// Without an audio device (a server, CI) the output stays silent; the game does not notice.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;

namespace cb {

class AudioSource;
class Scene;
class SoundClip;

class SoundOutput {
  public:
    SoundOutput(std::filesystem::path content_dir,
                std::function<void(const std::string&)> log_error);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    bool open() const { return open_; }
    void sync(const std::vector<Scene*>& scenes, float master_volume, bool paused);
    // A scene was loaded: the old scene's sources are gone (their addresses may come back
    // as new ones). Sources of `kept` (objects kept across loads) play on.
    void forget_scene_objects(const Scene* kept);
    // How many channels are sounding now, and the volume (0..128) the source plays at or -1
    // when it is silent: for tests and the trace.
    int playing() const;
    int volume_of(const AudioSource& source) const;

  private:
    struct Voice {
        int channel = -1;
        unsigned play_count = 0;
        const SoundClip* clip = nullptr;
        long seen = 0;
    };
    Mix_Chunk* chunk_for(const SoundClip& clip);
    void stop(const AudioSource* source, Voice& v);

    std::filesystem::path content_dir_;
    std::function<void(const std::string&)> log_error_;
    bool open_ = false;
    bool paused_ = false;
    long frame_ = 0;
    std::map<const SoundClip*, Mix_Chunk*> chunks_;  // null: the file could not be used
    std::unordered_map<const AudioSource*, Voice> voices_;
    std::vector<const AudioSource*> owner_;  // per channel: whose sound it plays
};

}  // namespace cb
