#include "audio/sound_output.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/scene.h"
#include "platform/assets.h"
#include "platform/audio.h"

namespace cb {

namespace {

constexpr int kChannels = 32;

bool content_relative(const std::filesystem::path& f) {
    if (f.empty() || f.is_absolute() || f.has_root_name()) return false;
    for (const auto& part : f)
        if (part == "..") return false;
    return true;
}

void each_source(const GameObject& o, const std::function<void(const AudioSource&)>& f) {
    if (!o.active_in_hierarchy() || o.destroyed()) return;
    for (const auto& c : o.components())
        if (auto* s = dynamic_cast<const AudioSource*>(c.get())) f(*s);
    for (auto* child : o.children()) each_source(*child, f);
}

}  // namespace

SoundOutput::SoundOutput(std::filesystem::path content_dir,
                         std::function<void(const std::string&)> log_error)
    : content_dir_(std::move(content_dir)), log_error_(std::move(log_error)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (log_error_) log_error_(std::string("no sound: ") + SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (log_error_) log_error_(std::string("no sound: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kChannels);
    owner_.assign(kChannels, nullptr);
    open_ = true;
}

SoundOutput::~SoundOutput() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [_, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SoundOutput::chunk_for(const SoundClip& clip) {
    auto it = chunks_.find(&clip);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    if (clip.file.empty()) {
        // A clip without a file is silent on purpose (its sound is not made yet).
    } else if (!content_relative(clip.file)) {
        if (log_error_)
            log_error_("sound " + clip.name() + ": \"" + clip.file +
                       "\" is not a file below content/");
    } else {
        auto path = content_dir_ / clip.file;
        chunk = Mix_LoadWAV(path.string().c_str());
        if (!chunk && log_error_)
            log_error_("sound " + clip.name() + ": cannot play " + path.string() + ": " +
                       Mix_GetError());
    }
    chunks_[&clip] = chunk;
    return chunk;
}

void SoundOutput::stop(const AudioSource* source, Voice& v) {
    if (v.channel >= 0 && owner_[static_cast<std::size_t>(v.channel)] == source) {
        Mix_HaltChannel(v.channel);
        owner_[static_cast<std::size_t>(v.channel)] = nullptr;
    }
    v.channel = -1;
}

void SoundOutput::sync(const std::vector<Scene*>& scenes, float master, bool paused) {
    if (!open_) return;
    ++frame_;
    if (paused != paused_) {
        paused_ = paused;
        if (paused)
            Mix_Pause(-1);
        else
            Mix_Resume(-1);
    }
    if (paused) return;
    auto visit = [&](const AudioSource& s) {
        Voice& v = voices_[&s];
        v.seen = frame_;
        bool wanted = s.is_playing() && s.clip();
        bool mine = v.channel >= 0 && owner_[static_cast<std::size_t>(v.channel)] == &s;
        if (!wanted) {
            if (mine) stop(&s, v);
            v.play_count = s.play_count();
            return;
        }
        bool restart = !mine || v.play_count != s.play_count() || v.clip != s.clip();
        // A finished one-shot whose play() has not been called again stays silent.
        if (mine && !restart && !Mix_Playing(v.channel)) return;
        if (!mine && v.play_count == s.play_count() && v.clip == s.clip() && !s.loop()) return;
        if (restart) {
            if (mine) stop(&s, v);
            Mix_Chunk* chunk = chunk_for(*s.clip());
            v.play_count = s.play_count();
            v.clip = s.clip();
            if (!chunk) return;
            int ch = Mix_PlayChannel(-1, chunk, s.loop() ? -1 : 0);
            if (ch < 0 || ch >= kChannels) return;
            // A channel a finished sound left behind may be taken over here.
            for (auto& [src, other] : voices_)
                if (src != &s && other.channel == ch) other.channel = -1;
            owner_[static_cast<std::size_t>(ch)] = &s;
            v.channel = ch;
        }
        int vol = static_cast<int>(
            std::lround(std::clamp(s.volume() * master, 0.0f, 1.0f) * MIX_MAX_VOLUME));
        Mix_Volume(v.channel, vol);
    };
    for (Scene* sc : scenes)
        if (sc)
            for (auto* root : sc->roots()) each_source(*root, visit);
    // Sources not seen this frame were hidden or destroyed.
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (it->second.seen != frame_) {
            stop(it->first, it->second);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

void SoundOutput::forget_scene_objects(const Scene* kept) {
    std::vector<const AudioSource*> keep;
    if (kept)
        for (auto* root : kept->roots())
            each_source(*root, [&](const AudioSource& s) { keep.push_back(&s); });
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (std::find(keep.begin(), keep.end(), it->first) == keep.end()) {
            stop(it->first, it->second);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

int SoundOutput::volume_of(const AudioSource& source) const {
    auto it = voices_.find(&source);
    if (!open_ || it == voices_.end() || it->second.channel < 0) return -1;
    if (owner_[static_cast<std::size_t>(it->second.channel)] != &source ||
        !Mix_Playing(it->second.channel))
        return -1;
    return Mix_Volume(it->second.channel, -1);
}

int SoundOutput::playing() const {
    if (!open_) return 0;
    return Mix_Playing(-1);
}

}  // namespace cb
