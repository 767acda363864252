/*
 * Keeps at most one App alive and connects its outputs to the host through callbacks that capture
 * the loop. A quit seen after a frame destroys the app, but steps go on with a null app until the
 * host stops or restarts it.
 */
#include "app/core/loop.h"

#include "engine/runtime.h"
#include "engine/scene_loader.h"

namespace cb {

Loop::Loop(Host& host, AppPaths paths) : host_(host), paths_(std::move(paths)) {
    Haptics::set_output([this](HapticPulse p, float strength) { host_.haptic(p, strength); });
}

Loop::~Loop() {
    close();
    // The output set in the constructor captures this, so it must not outlive the loop.
    Haptics::set_output({});
}

void Loop::launch() {
    // The old app goes before the new one is built, so two never share the data directory.
    app_.reset();
    quit_ = false;
    app_ = std::make_unique<App>(
        paths_, env_, [this](const std::string& line) { host_.trace(line); },
        [this](const std::string& message) { host_.error(message); });
    Runtime& rt = app_->runtime();
    rt.engine_device().opener = [this](const std::string& url) { host_.open_url(url); };
    // Only sets a flag; frame() tells the host once the app's frame has returned.
    rt.on_scene_loaded = [this](const std::string&) { scene_loaded_ = true; };
    host_.app_started(*app_);
}

void Loop::restart() {
    close();
    launch();
}

void Loop::close() {
    app_.reset();
}

void Loop::frame() {
    app_->frame(host_.frame_seconds());
    if (std::exchange(scene_loaded_, false)) host_.scene_loaded(*app_);
    Runtime& rt = app_->runtime();
    if (rt.quit_requested()) {
        // rt belongs to the app, so its last use has to come before the reset.
        if (rt.trace) rt.trace("app quit");
        app_.reset();
        quit_ = true;
    }
}

bool Loop::step() {
    try {
        if (!app_ && !quit_) launch();
        if (host_.pump(*this) == Host::Next::stop) return false;
        if (app_) frame();
        host_.present(*this);
        return true;
    } catch (const ContentError& e) {
        error_ = e.what();
        return false;
    }
}

int Loop::run() {
    error_.clear();
    while (step()) host_.between_frames(*this);
    return error_.empty() ? 0 : 2;
}

}  // namespace cb
