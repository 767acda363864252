// The browser host: the one frame loop (Loop) stepped from the page's animation frames
// (emscripten_set_main_loop), drawing with the desktop's renderer and overlay on WebGL 2 and
// playing the desktop's sound output on the browser's OpenAL (which the page resumes on the
// first touch, click or key and after the background, as browsers demand).
//
// - The clock is real time; a frame after the page comes back from the background does not
//   count the time it was away.
// - Input comes from the page (web_input.h); the ad and consent overlay takes its presses
//   first. Esc goes back as on the desktop (content/controls.json), H sounds the horn through its
//   key binding in the scene.
// - The page hidden (visibilitychange, pagehide) is the app in the background: the game
//   pauses (its background reason), held pointers go up and the save is flushed.
// - After each step whose commit changed the save's files, the save directory is flushed to
//   IndexedDB (web_page.h).
// - With ?script=NAME.cbs the script is the input (the page's events are dropped) and runs on
//   the headless clock (1/60 s a step), several steps per animation frame, drawn a few times
//   a second (with &watch=1 one step an animation frame, each drawn); the title says how it
//   ended (the QA contract in web/page.js).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/controls.h"
#include "app/core/host.h"
#include "app/core/loop.h"
#include "app/hosts/desktop/desktop_overlay.h"
#include "app/hosts/web/web_input.h"
#include "app/hosts/web/web_page.h"
#include "app/script/script.h"
#include "app/script/script_runner.h"

namespace cb {

namespace render {
class Renderer;
}

class SoundOutput;

class WebHost final : public Host {
  public:
    static constexpr const char* kDataDir = "/save";

    explicit WebHost(web::PageStart page);
    ~WebHost() override;

    // The app, the renderer and the script; false (with the page's message shown) when the
    // game cannot run.
    bool prepare();
    // One animation frame of the page.
    void animation_frame();
    // The page went to the background (hidden, or being left) or came back.
    void set_background(bool background);

    Loop& loop() { return *loop_; }

    // Host
    double frame_seconds() override;
    Next pump(Loop& loop) override;
    void present(Loop& loop) override;
    void app_started(App& app) override;
    void scene_loaded(App& app) override;
    void trace(const std::string& line) override;
    void error(const std::string& line) override;
    void open_url(const std::string& url) override;
    void haptic(HapticPulse pulse, float strength) override;

  private:
    void fit_canvas();
    void keys(Runtime& rt);
    void flush_if_saved();
    void end(const std::string& title);

    web::PageStart page_;
    std::unique_ptr<Loop> loop_;
    std::unique_ptr<render::Renderer> renderer_;
    std::unique_ptr<SoundOutput> sound_;
    std::unique_ptr<DesktopOverlay> overlay_;
    WebInput input_;
    std::optional<std::vector<ScriptCommand>> commands_;
    std::unique_ptr<ScriptRunner> script_;
    int width_ = 1280, height_ = 720;
    double last_ = 0;
    double last_draw_ = -1;
    bool background_ = false;
    bool drawn_ = false;
    bool ended_ = false;
    std::vector<int> overlay_pointers_;
    Controls controls_;  // Esc's way back, from content/controls.json
    std::vector<std::pair<std::filesystem::path, std::string>> save_state_;
};

}  // namespace cb
