// The engine's device service: quitting, web addresses, frame cap, sleep, network, memory,
// vibration and the error log. The front-ends set what the player's machine provides
// (network, memory); game code reads it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"

namespace cb {

class EngineDevice final : public Device {
  public:
    // How an accepted web address is opened (headless: recorded only; desktop: xdg-open).
    std::function<void(const std::string& url)> opener;
    std::function<void(std::string_view)> on_error;  // mirrors the log to the trace
    std::function<void(std::string_view)> on_call;   // counts "app.quit", "app.open_url", ...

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

}  // namespace cb
