// The one frame loop: step() is one frame of every host (host.h says how one plugs in).
#pragma once

#include <memory>
#include <string>

#include "app/core/app.h"
#include "app/core/host.h"

namespace cb {

class Loop {
  public:
    Loop(Host& host, AppPaths paths);
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // One frame: launches the app if it is not running and has not quit, pumps the host's
    // input, runs the frame, presents. False when the host stops or content fails to load.
    bool step();
    // Native hosts: steps until the host stops; returns 2 on a content error, else 0.
    int run();

    // Makes the app (throws ContentError); a script's restart is close() and launch().
    void launch();
    void restart();
    // The app goes (its store commits); the loop can launch a new one.
    void close();

    App* app() { return app_.get(); }
    // The app asked to quit and is gone (until a restart).
    bool quit() const { return quit_; }
    Environment& environment() { return env_; }
    const AppPaths& paths() const { return paths_; }
    // The content error that ended a step, or "".
    const std::string& error() const { return error_; }

  private:
    void frame();

    Host& host_;
    AppPaths paths_;
    Environment env_;
    std::unique_ptr<App> app_;
    bool quit_ = false;
    bool scene_loaded_ = false;
    std::string error_;
};

}  // namespace cb
