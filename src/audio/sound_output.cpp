/*
 * Plays the game's audio sources through OpenAL, on a real device or on a loopback device whose
 * mix render() hands back as samples. Once a frame sync() compares the live scenes' playing
 * sources with its table of voices, starts new or replayed ones, updates the rest and releases
 * those it no longer sees. A voice borrows one OpenAL source from a fixed pool, while clips are
 * loaded on first use and their buffers kept until destruction. If no device or context can be set
 * up, the object stays closed and sync() and render() do nothing.
 */
#include "audio/sound_output.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <unistd.h>
#define CITYBUS_MUTE_STDERR 1
#endif

#include "audio/wav_file.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/render_settings.h"

// ALC_SOFT_loopback, declared here for OpenAL headers without it (the browser's): whether the
// library has it is asked at run time.
#ifndef ALC_SOFT_loopback
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_SHORT_SOFT 0x1402
#define ALC_STEREO_SOFT 0x1501
#endif

namespace cb {

namespace {

using OpenLoopback = ALCdevice* (*)(const ALCchar*);
using RenderSamples = void (*)(ALCdevice*, ALCvoid*, ALCsizei);

ALCdevice* dev(void* d) {
    return static_cast<ALCdevice*>(d);
}
ALCcontext* ctx(void* c) {
    return static_cast<ALCcontext*>(c);
}

// The upper limit on sounds heard at once; a sound that starts when no source is free stays
// silent.
constexpr int kVoices = 32;
// In world units per second, since positions and velocities reach OpenAL without scaling.
constexpr float kSpeedOfSound = 343.3f;
// Faster than this is a jump (a re-spawn, a new camera), not a speed to hear as doppler.
constexpr float kMaxHeardSpeed = 80.0f;

// Judges the path by its text alone, without looking at the disk: "audio/horn.wav" passes,
// "../horn.wav" and an empty path do not.
bool content_relative(const std::filesystem::path& f) {
    if (f.empty() || f.is_absolute() || f.has_root_name()) return false;
    for (const auto& part : f)
        if (part == "..") return false;
    return true;
}

// OpenAL looks down -z with y up; the game's forward is +z with y up and x right.
void al_vector(ALenum what, Vec3 v) {
    alListener3f(what, v.x, v.y, -v.z);
}
// Must flip z just as al_vector does for the listener, or sources would be heard from the wrong
// side of it.
void al_source_vector(ALuint s, ALenum what, Vec3 v) {
    alSource3f(s, what, v.x, v.y, -v.z);
}

// Moving 0.5 units in 1/60 s is 30 units a second and is kept; 2 units is 120, above the limit,
// and gives zero. A time step of zero or less also gives zero, which avoids the division.
Vec3 speed_of(Vec3 now, Vec3 before, double dt) {
    if (dt <= 0) return {};
    Vec3 v = (now - before) / static_cast<float>(dt);
    return v.length() > kMaxHeardSpeed ? Vec3{} : v;
}

// What OpenAL Soft and the sound system's own library write to stderr while looking for a
// device that is not there (a server, CI, Xvfb) is not the game's to print: one log line
// says there is no sound.
class QuietStderr {
  public:
    QuietStderr() {
#ifdef CITYBUS_MUTE_STDERR
        // Text already buffered belongs to the real stderr, so it is written out before the
        // descriptor changes.
        std::fflush(stderr);
        saved_ = dup(2);
        int null = ::open("/dev/null", O_WRONLY);
        // Redirects only when the old descriptor was saved, since otherwise it could not be put
        // back. Descriptor 2 is shared by the whole process, so other output to it is lost too
        // while this object lives.
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
#endif
    }
    ~QuietStderr() {
#ifdef CITYBUS_MUTE_STDERR
        // Sends what was buffered meanwhile to the null device before the real stderr returns.
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
#endif
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    [[maybe_unused]] int saved_ = -1;
};

}  // namespace

SoundOutput::SoundOutput(std::filesystem::path content_dir,
                         std::function<void(const std::string&)> log_error, Device device)
    : content_dir_(std::move(content_dir)), log_error_(std::move(log_error)) {
    auto fail = [&](const std::string& why) {
        if (log_error_) log_error_("no sound: " + why);
    };
    {
        QuietStderr quiet;
        if (device == Device::loopback) {
            if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
                fail("the OpenAL library has no loopback device");
                return;
            }
            auto open_loopback = reinterpret_cast<OpenLoopback>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            // The loopback functions are looked up by name at run time; if either is absent the
            // device stays null and the failure is reported below.
            render_samples_ = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
            device_ = open_loopback && render_samples_ ? open_loopback(nullptr) : nullptr;
            // Set even when opening failed, because the message below is chosen by it.
            loopback_ = true;
        } else {
            device_ = alcOpenDevice(nullptr);
        }
        if (device_) {
            // Pairs of key and value, ended by 0. They fix the mix as 16-bit stereo, which
            // render() counts on when it sizes its buffer.
            const ALCint loopback_attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                             ALC_STEREO_SOFT,
                                             ALC_FORMAT_TYPE_SOFT,
                                             ALC_SHORT_SOFT,
                                             ALC_FREQUENCY,
                                             kLoopbackRate,
                                             0};
            context_ = alcCreateContext(dev(device_), loopback_ ? loopback_attrs : nullptr);
        }
    }
    if (!device_) {
        fail(loopback_ ? "cannot open OpenAL's loopback device" : "no audio device");
        return;
    }
    if (!context_ || !alcMakeContextCurrent(ctx(context_))) {
        fail("cannot start OpenAL on the audio device");
        // The context goes before its device. Clearing both pointers keeps the destructor from
        // closing them a second time.
        if (context_) alcDestroyContext(ctx(context_));
        context_ = nullptr;
        alcCloseDevice(dev(device_));
        device_ = nullptr;
        return;
    }
    // With a rolloff of 1 the gain is reference distance over distance: a reference of 5 heard
    // from 20 gives 0.25. Closer than the reference it stays at 1.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(1.0f);
    alSpeedOfSound(kSpeedOfSound);
    all_sources_.resize(kVoices);
    // OpenAL keeps an error until it is read, so an old one is cleared here to make the check
    // below speak for alGenSources alone.
    alGetError();
    alGenSources(kVoices, all_sources_.data());
    if (alGetError() != AL_NO_ERROR) {
        // Fewer voices then: take them one by one.
        all_sources_.clear();
        for (int i = 0; i < kVoices; ++i) {
            ALuint s = 0;
            alGenSources(1, &s);
            if (alGetError() != AL_NO_ERROR) break;
            all_sources_.push_back(s);
        }
    }
    // Reversed because start() takes from the back, so sources are handed out in the order they
    // were made.
    free_sources_.assign(all_sources_.rbegin(), all_sources_.rend());
    open_ = true;
}

SoundOutput::~SoundOutput() {
    if (!device_) return;
    if (context_) {
        // Sources go first, since OpenAL refuses to delete a buffer that is still attached to one.
        for (ALuint s : all_sources_) alSourceStop(s);
        if (!all_sources_.empty())
            alDeleteSources(static_cast<ALsizei>(all_sources_.size()), all_sources_.data());
        for (auto& [_, b] : buffers_)
            if (b) alDeleteBuffers(1, &b);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(ctx(context_));
    }
    alcCloseDevice(dev(device_));
}

// Results are cached by the clip's address, failures included: a clip that cannot be loaded is
// stored as 0, so its error is logged once and not at each play.
unsigned SoundOutput::buffer_for(const SoundClip& clip) {
    auto it = buffers_.find(&clip);
    if (it != buffers_.end()) return it->second;
    ALuint buffer = 0;
    auto error = [&](const std::string& m) {
        if (log_error_) log_error_("sound " + clip.name() + ": " + m);
    };
    if (clip.file.empty()) {
        // A clip without a file is silent on purpose (its sound is not made yet).
    } else if (!content_relative(clip.file)) {
        error("\"" + clip.file + "\" is not a file below content/");
    } else {
        auto path = content_dir_ / clip.file;
        try {
            WavSound wav = read_wav(path);
            alGetError();
            alGenBuffers(1, &buffer);
            // The size is in bytes, so 1000 samples are passed as 2000. OpenAL copies the data, so
            // `wav` may go afterwards. It places only mono sounds in space; a stereo file is
            // normally heard without direction.
            alBufferData(buffer, wav.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                         wav.samples.data(),
                         static_cast<ALsizei>(wav.samples.size() * sizeof(std::int16_t)), wav.rate);
            if (alGetError() != AL_NO_ERROR) {
                alDeleteBuffers(1, &buffer);
                buffer = 0;
                error("OpenAL cannot take " + path.string());
            }
        } catch (const std::exception& e) {
            error("cannot play " + path.string() + ": " + e.what());
        }
    }
    buffers_[&clip] = buffer;
    return buffer;
}

// Does nothing for a voice without a source, so it can be called twice; clearing the number keeps
// one source from entering the free list twice.
void SoundOutput::release(Voice& v) {
    if (!v.source) return;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    free_sources_.push_back(v.source);
    v.source = 0;
}

void SoundOutput::start(const AudioSource& s, Voice& v) {
    // Gives back the voice's own source first, so a replay can reuse it even when all the others
    // are taken.
    release(v);
    // Play count and clip are noted before anything can fail. Otherwise sync() would see a change
    // and try again each frame; as it is, a sound that got no source stays silent until it is
    // played anew.
    v.play_count = s.play_count();
    v.clip = s.clip();
    // A source from the pool may still carry the settings of its last user, so place() has to set
    // up the mode again.
    v.placed = false;
    ALuint buffer = buffer_for(*s.clip());
    if (!buffer || free_sources_.empty()) return;
    v.source = free_sources_.back();
    free_sources_.pop_back();
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(v.source, AL_LOOPING, s.loop() ? AL_TRUE : AL_FALSE);
    alSourcef(v.source, AL_MAX_DISTANCE, 10000.0f);
}

void SoundOutput::place(const AudioSource& s, Voice& v, float master, double dt) {
    // The product is held between 0 and 1: a volume of 0.8 with a master of 0.5 gives 0.4.
    alSourcef(v.source, AL_GAIN, std::clamp(s.volume() * master, 0.0f, 1.0f));
    alSourcef(v.source, AL_PITCH, std::clamp(s.pitch(), 0.25f, 4.0f));
    if (!s.spatial()) {
        if (!v.placed) {
            // Fixed to the listener at distance zero with no rolloff, so neither the camera's
            // place nor its motion changes the sound. These values stay constant, so setting them
            // once is enough.
            alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(v.source, AL_POSITION, 0, 0, 0);
            alSource3f(v.source, AL_VELOCITY, 0, 0, 0);
            alSourcef(v.source, AL_ROLLOFF_FACTOR, 0);
            v.placed = true;
        }
        return;
    }
    const Vec3 at = s.transform().position();
    if (!v.placed) {
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(v.source, AL_ROLLOFF_FACTOR, 1);
        alSourcef(v.source, AL_REFERENCE_DISTANCE, std::max(s.min_distance(), 0.1f));
        // Starting from the present position makes the first velocity zero instead of a leap from
        // an old place.
        v.last_position = at;
        v.placed = true;
    }
    al_source_vector(v.source, AL_POSITION, at);
    al_source_vector(v.source, AL_VELOCITY, speed_of(at, v.last_position, dt));
    v.last_position = at;
}

void SoundOutput::sync(Runtime& rt) {
    if (!open_) return;
    // The number marks which voices were met in this pass; the sweep at the end relies on it.
    ++frame_;
    const bool paused = rt.paused();
    // Acts only when the pause state changes. Asking each source for its state keeps sounds that
    // have already ended from being started again.
    if (paused != paused_) {
        paused_ = paused;
        for (auto& [_, v] : voices_) {
            if (!v.source) continue;
            ALint state = 0;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            if (paused && state == AL_PLAYING) alSourcePause(v.source);
            if (!paused && state == AL_PAUSED) alSourcePlay(v.source);
        }
    }
    // Returning here keeps every voice through a pause, as the sweep is not reached. The listener
    // and the last time stay as they were, too.
    if (paused) return;
    const double now = rt.time().time();
    // A negative last time means no frame has been timed yet; the step is then 0 and speeds come
    // out as zero.
    const double dt = last_time_ < 0 ? 0 : now - last_time_;
    last_time_ = now;
    // The sound toggle's master volume times the player's loudness setting.
    const float master = rt.audio().master_volume() * rt.audio().player_volume();

    if (Camera* cam = rt.render().main_camera()) {
        const Transform& t = cam->transform();
        const Vec3 at = t.position();
        const Vec3 f = t.forward(), u = t.up();
        // OpenAL expects the forward vector followed by the up vector, here with z flipped like
        // the positions.
        const ALfloat orientation[] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
        al_vector(AL_POSITION, at);
        al_vector(AL_VELOCITY, listener_placed_ ? speed_of(at, listener_last_, dt) : Vec3{});
        alListenerfv(AL_ORIENTATION, orientation);
        listener_last_ = at;
        listener_placed_ = true;
    }

    for (Scene* sc : rt.live_scenes()) {
        if (!sc) continue;
        for (const AudioSource* sp : sc->audio_sources()) {
            if (!sp || !sp->is_playing() || !sp->clip()) continue;
            const AudioSource& s = *sp;
            auto [it, fresh] = voices_.try_emplace(&s);
            Voice& v = it->second;
            v.seen = frame_;
            // The play count tells a replay of the same clip from one that is still running, so
            // the sound starts from its beginning again.
            if (fresh || v.play_count != s.play_count() || v.clip != s.clip()) {
                start(s, v);
                if (!v.source) continue;
                // Position and gain are set before playing, so that the first samples are not
                // mixed with another sound's settings.
                place(s, v, master, dt);
                alSourcePlay(v.source);
                continue;
            }
            if (v.source) place(s, v, master, dt);
        }
    }
    // Sources not playing this frame stopped, were hidden or destroyed.
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (it->second.seen != frame_) {
            // The key may point to a destroyed source; it is only compared here, never followed.
            release(it->second);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

// Releases the voices of all sources outside the kept scene, or every voice when it is null.
// Voices are found by address, so a new source created where an old one lay could otherwise take
// over its voice.
void SoundOutput::forget_scene_objects(const Scene* kept) {
    std::vector<const AudioSource*> keep;
    if (kept)
        for (const AudioSource* s : kept->audio_sources())
            if (s) keep.push_back(s);
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (std::find(keep.begin(), keep.end(), it->first) == keep.end()) {
            release(it->second);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

// Gives the gain actually set on the OpenAL source, on a scale from 0 to 128: 0.5 gives 64. The
// result -1 means nothing is sounding, which differs from 0, playing but muted.
int SoundOutput::volume_of(const AudioSource& source) const {
    auto it = voices_.find(&source);
    if (!open_ || it == voices_.end() || !it->second.source) return -1;
    ALint state = 0;
    alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) return -1;
    ALfloat gain = 0;
    alGetSourcef(it->second.source, AL_GAIN, &gain);
    return static_cast<int>(std::lround(gain * 128));
}

// Asks OpenAL for each state, since a sound that has run out can still hold its voice; paused ones
// are not counted.
int SoundOutput::playing() const {
    int n = 0;
    for (const auto& [_, v] : voices_) {
        if (!v.source) continue;
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) ++n;
    }
    return n;
}

std::vector<std::int16_t> SoundOutput::render(int frames) {
    if (!open_ || !loopback_ || frames <= 0) return {};
    // Two values a frame, left and right in turn: 735 frames fill 1470 values. A loopback device
    // mixes only when asked, so each call moves the sounds on by that many frames.
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    reinterpret_cast<RenderSamples>(render_samples_)(dev(device_), out.data(), frames);
    return out;
}

}  // namespace cb
