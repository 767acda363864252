// The running app as the game sees it (its Context) and the frame loop.
//
// One frame, in order (the order matters: each structural change has one place):
//   1. queued SDK callbacks and input events (pointer events go through the event system);
//   2. fixed steps: game time advances by the real frame time x time scale; for every whole
//      0.02 s step that fits, fixed_update of every active behaviour, one physics step, then
//      that step's trigger and collision callbacks; at time scale 0 no step runs;
//   3. start of behaviours not yet started, then update; animators advance;
//   4. sequences and timers whose waits have ended resume;
//   5. late_update (cameras follow their targets);
//   6. objects destroyed during the frame go; a requested scene load happens; the store
//      commits what the frame wrote.
// The front-end renders after frame() returns and applies the frame-rate cap.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/asset_library.h"
#include "engine/engine_audio.h"
#include "engine/engine_device.h"
#include "engine/engine_render_settings.h"
#include "engine/engine_time.h"
#include "engine/event_system.h"
#include "engine/input_state.h"
#include "engine/pause.h"
#include "engine/scene.h"
#include "platform/context.h"
#include "platform/scenes.h"

namespace cb {

struct RuntimeServices {
    Store* store = nullptr;
    std::function<void()> commit_store;  // makes the frame's writes durable
    std::function<void()> flush_store;   // pause and quit: also retries a commit that failed
    AdSdk* ad_sdk = nullptr;
    ConsentSdk* consent = nullptr;
    std::function<void()> pump;  // delivers due SDK callbacks (step 1)
};

class Runtime final : public Context, public Scenes {
  public:
    // Builds a scene from its file; throws ContentError (scene_loader.h) on bad content.
    using SceneFactory =
        std::function<std::unique_ptr<Scene>(Runtime&, const std::string& name, int index)>;

    Runtime(std::vector<std::string> build_scenes, RuntimeServices services, SceneFactory factory);
    ~Runtime() override;

    // Context
    Time& time() override { return time_; }
    Scenes& scenes() override { return *this; }
    Store& store() override { return *services_.store; }
    Device& device() override { return device_; }
    Audio& audio() override { return audio_; }
    RenderSettings& render() override { return render_; }
    Input& input() override { return input_; }
    Assets& assets() override { return assets_; }
    AdSdk& ad_sdk() override { return *services_.ad_sdk; }
    ConsentSdk& consent() override { return *services_.consent; }
    void note_call(std::string_view operation) override;
    std::string_view setting(std::string_view key) const override;
    void set_setting(std::string key, std::string value) {
        settings_[std::move(key)] = std::move(value);
    }

    // Scenes
    void load(std::string_view name) override;
    void load(int build_index) override;
    const std::string& active_name() const override;
    int active_index() const override;
    void keep_across_loads(GameObject& object) override;

    // The services may be made after the runtime (they run on its clocks).
    void set_services(RuntimeServices services) { services_ = std::move(services); }
    // Loads the first scene of the build.
    void start();
    void frame(double real_dt);
    // One reason to pause is set or cleared by its source (engine/pause.h). When the app's
    // paused state changes, behaviours hear of it and the store commits at once. While
    // paused, frames advance real time only and input is dropped.
    void set_pause_reason(PauseReason reason, bool holds);
    // The background reason: the app goes to the background (true) or returns (false).
    void set_paused(bool background) { set_pause_reason(PauseReason::background, background); }
    bool paused() const { return pause_.paused(); }
    const Pause& pause() const { return pause_; }
    // Quits: the store commits at once.
    void shutdown();
    bool quit_requested() const { return device_.quit_requested(); }

    // Pointer input in screen pixels (origin bottom-left), handled in step 1.
    void pointer_down(int id, Vec2 at);
    void pointer_move(int id, Vec2 at);
    void pointer_up(int id, Vec2 at);
    // Runs queued pointer events now (scripts tap between frames and want the effect).
    void dispatch_input();

    Scene& scene() { return *scene_; }
    // The scene of the build now loaded; nullptr before the first and during a change.
    Scene* active_scene() const { return scene_.get(); }
    Scene& kept() { return *kept_; }
    // The level's scene and the kept objects' scene, in that order.
    const std::vector<Scene*>& live_scenes() const { return live_; }
    EngineTime& engine_time() { return time_; }
    EngineDevice& engine_device() { return device_; }
    InputState& input_state() { return input_; }
    AssetLibrary& asset_library() { return assets_; }
    EventSystem& event_system() { return events_; }
    const std::vector<std::string>& build_scenes() const { return build_; }

    int call_count(std::string_view operation) const;
    // The trace: scene loads, clicks, service calls, errors (what, game time, real time).
    std::function<void(const std::string& what)> trace;
    // Each scene load, once the new scene is built (hosts drop what they cached of the old).
    std::function<void(const std::string& name)> on_scene_loaded;

    // What the player must be told outside the game's own panels (the save failing, content
    // that could not be loaded), one text per source; "" clears it. The front-ends draw
    // notice() over the game: the earliest source that has one, or "" for none.
    void set_notice(std::string_view source, std::string text);
    const std::string& notice() const;

  private:
    void do_load(const std::string& name, int index);
    void emit(const std::string& what);
    void flush_store();

    std::vector<std::string> build_;
    std::vector<std::pair<std::string, std::string>> notices_;  // source, text
    RuntimeServices services_;
    SceneFactory factory_;
    EngineTime time_;
    EngineDevice device_;
    EngineAudio audio_;
    EngineRenderSettings render_{*this};
    InputState input_;
    AssetLibrary assets_;
    EventSystem events_;
    std::unique_ptr<Scene> kept_;
    std::unique_ptr<Scene> scene_;
    std::vector<Scene*> live_;  // kept in step with scene_ and kept_, not rebuilt every call
    std::string pending_;
    bool has_pending_ = false;
    Pause pause_;
    double fixed_accumulator_ = 0;
    struct PointerInput {
        enum class Kind { down, move, up } kind;
        int id;
        Vec2 at;
    };
    std::deque<PointerInput> pointer_queue_;
    std::map<std::string, int, std::less<>> calls_;
    std::map<std::string, std::string, std::less<>> settings_;
};

}  // namespace cb
