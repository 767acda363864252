// Sound: the master volume and sound sources.
#pragma once

#include <string>

#include "platform/object.h"

namespace cb {

class SoundClip;

class Audio {
  public:
    virtual ~Audio() = default;
    virtual float master_volume() const = 0;
    virtual void set_master_volume(float volume) = 0;
    // The player's own loudness (a setting), 0..1: what is heard is master x player.
    virtual float player_volume() const = 0;
    virtual void set_player_volume(float volume) = 0;
};

// Plays a clip. With play_on_enable it plays whenever its object is shown and stops when
// the object is hidden, which is how "a sound that plays while shown" is made.
class AudioSource : public Component {
  public:
    static constexpr const char* kTypeName = "AudioSource";
    void fields(FieldVisitor& v) override;

    void play();  // from the start, also when already playing
    void stop();
    bool is_playing() const;
    SoundClip* clip() const { return clip_; }
    bool loop() const { return loop_; }
    float volume() const { return volume_; }
    void set_volume(float volume) { volume_ = volume; }
    // Playback rate: 2 is an octave up and twice as fast. Game code sets it while playing.
    float pitch() const { return pitch_; }
    void set_pitch(float pitch) { pitch_ = pitch; }
    // Heard from where its object stands, fainter with distance (full volume within
    // min_distance metres, half at twice that); otherwise heard the same everywhere.
    bool spatial() const { return spatial_; }
    float min_distance() const { return min_distance_; }
    // Seconds since the last play(), for the audio output and for ending clips headless.
    double play_position() const;
    // Bumped on every play(), so an output can tell a restart from a sound still playing.
    unsigned play_count() const { return play_count_; }

  private:
    void on_enabled_changed() override;
    friend class Scene;
    void on_object_active(bool active);

    SoundClip* clip_ = nullptr;
    bool loop_ = false;
    bool play_on_enable_ = false;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool spatial_ = false;
    float min_distance_ = 10.0f;
    bool playing_ = false;
    double started_at_ = 0;
    unsigned play_count_ = 0;
};

}  // namespace cb
