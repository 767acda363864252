// What the device offers the game besides the scene: quitting, web addresses, frame-rate
// cap, screen sleep, network, memory, vibration and the error log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cb {

class Device {
  public:
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSleep = -2;

    virtual ~Device() = default;
    // Ends the app after the current frame.
    virtual void quit() = 0;
    // Opens an http or https address in the system's browser; anything else is refused and
    // logged. The address is handed to the opener as one argument, never through a shell.
    virtual void open_url(std::string_view url) = 0;
    virtual void set_frame_rate_cap(int fps) = 0;
    virtual int frame_rate_cap() const = 0;
    virtual void set_sleep_timeout(int timeout) = 0;
    virtual int sleep_timeout() const = 0;
    virtual bool network_reachable() const = 0;
    virtual int memory_mb() const = 0;
    virtual void vibrate() = 0;
    virtual void log_error(std::string_view message) = 0;
    virtual const std::vector<std::string>& error_log() const = 0;
};

}  // namespace cb
