// The engine's implementations of the small platform services: device, audio master
// volume, render settings, input state and the asset table. The front-ends set what the
// player's machine provides (screen size, touches, network); game code reads it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/render_settings.h"

namespace cb {

// Keeps the engine's side of the platform interfaces as plain in-memory state. Code holding a
// base-class reference goes through the overrides, while the owner of the concrete object uses the
// extra setters, public fields and hooks to feed values in and read requests back. Many device
// requests are therefore just recorded here, and acting on them is left to whoever polls the
// object. There is no locking, so sharing an object between threads needs outside synchronisation.
class Runtime;

class EngineDevice final : public Device {
  public:
    // How an accepted web address is opened (headless: recorded only; desktop: xdg-open).
    std::function<void(const std::string& url)> opener;
    std::function<void(std::string_view)> on_error;  // mirrors the log to the trace
    std::function<void(std::string_view)> on_call;   // counts "app.quit", "app.open_url", ...

    // Only raises a flag: control returns to the caller, so code after the call still runs.
    // Nothing in the class lowers the flag again.
    void quit() override {
        note("app.quit");
        quit_ = true;
    }
    void open_url(std::string_view url) override;
    void set_frame_rate_cap(int fps) override {
        note("app.set_frame_rate_cap");
        frame_cap_ = fps;
    }
    int frame_rate_cap() const override { return frame_cap_; }
    void set_sleep_timeout(int t) override {
        note("app.set_sleep_timeout");
        sleep_ = t;
    }
    int sleep_timeout() const override { return sleep_; }
    bool network_reachable() const override { return network_; }
    int memory_mb() const override { return memory_mb_; }
    void vibrate() override {
        note("app.vibrate");
        ++vibrations_;
    }
    void log_error(std::string_view message) override;
    const std::vector<std::string>& error_log() const override { return log_; }

    bool quit_requested() const { return quit_; }
    void set_network(bool on) { network_ = on; }
    void set_memory_mb(int mb) { memory_mb_ = mb; }
    int vibrations() const { return vibrations_; }
    const std::vector<std::string>& opened_urls() const { return urls_; }

  private:
    // The test is needed because calling an empty std::function throws. The inline callers run the
    // hook before they change state, so a hook handling "app.quit" still sees quit_requested() as
    // it was before the call.
    void note(std::string_view op) {
        if (on_call) on_call(op);
    }
    bool quit_ = false;
    int frame_cap_ = -1;
    int sleep_ = kSystemSleep;
    bool network_ = true;
    int memory_mb_ = 4096;
    int vibrations_ = 0;
    std::vector<std::string> log_;
    std::vector<std::string> urls_;
};

// Only http and https addresses of plain printable characters open.
bool is_openable_url(std::string_view url);

class EngineAudio final : public Audio {
  public:
    float master_volume() const override { return volume_; }
    // Clamps to 0..1 before storing: 1.5 becomes 1, -0.2 becomes 0, and 0.4 is kept.
    void set_master_volume(float v) override { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }

  private:
    float volume_ = 1;
};

// Holds the runtime by reference and the sky by raw pointer and deletes neither, so the runtime
// must outlive this object and a sky must be replaced or cleared before it is destroyed.
class EngineRenderSettings final : public RenderSettings {
  public:
    explicit EngineRenderSettings(Runtime& rt) : rt_(rt) {}
    SkyMaterial* sky() const override { return sky_; }
    void set_sky(SkyMaterial* s) override { sky_ = s; }
    float ambient_intensity() const override { return ambient_; }
    void set_ambient_intensity(float i) override { ambient_ = i; }
    Camera* main_camera() const override;

  private:
    Runtime& rt_;
    SkyMaterial* sky_ = nullptr;
    float ambient_ = 1;
};

class InputState final : public Input {
  public:
    int touch_count() const override { return static_cast<int>(touches.size()); }
    // Valid indices run from 0 to touch_count() - 1. Others throw std::out_of_range, negatives
    // included, since the cast turns -1 into a huge unsigned value.
    Touch touch(int i) const override { return touches.at(static_cast<std::size_t>(i)); }
    float axis(std::string_view name) const override;
    bool key(std::string_view name) const override;
    bool key_down(std::string_view name) const override;
    bool has_accelerometer() const override { return accelerometer; }
    Vec3 acceleration() const override { return gravity; }
    Vec2 screen_size() const override { return screen; }

    // Set by the front-end each frame.
    std::vector<Touch> touches;
    // The transparent comparator std::less<> lets a string_view be looked up without building a
    // std::string.
    std::map<std::string, float, std::less<>> axes;
    std::map<std::string, bool, std::less<>> keys;
    std::map<std::string, bool, std::less<>> keys_pressed_this_frame;
    bool accelerometer = false;
    Vec3 gravity{0, -1, 0};
    Vec2 screen{1280, 720};
};

class AssetLibrary final : public Assets {
  public:
    Asset* find(const std::string& name) const override;
    Asset& add(std::unique_ptr<Asset> asset);
    std::size_t size() const { return assets_.size(); }
    template <class F>
    void each(F&& f) const {
        // Visits in key order. The callback gets a modifiable asset even from a const library,
        // because constness of a unique_ptr does not extend to what it points to.
        for (auto& [_, a] : assets_) f(*a);
    }

  private:
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets_;
};

}  // namespace cb
