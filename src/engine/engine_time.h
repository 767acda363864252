// The clocks of the running app. The runtime advances them; everything else reads them.
#pragma once

#include "platform/time.h"

namespace cb {

class EngineTime final : public Time {
  public:
    double scale() const override { return scale_; }
    void set_scale(double s) override { scale_ = s < 0 ? 0 : s; }
    double delta() const override { return in_fixed_ ? fixed_delta() : delta_; }
    double unscaled_delta() const override { return unscaled_delta_; }
    double time() const override { return time_; }
    double real_time() const override { return real_time_; }
    long frame_count() const override { return frame_; }

    // Starts a frame of `real_dt` seconds: real time moves on, game time does not yet.
    void begin_frame(double real_dt) {
        ++frame_;
        unscaled_delta_ = real_dt;
        delta_ = real_dt * scale_;
        real_time_ += real_dt;
    }
    void advance_game(double dt) { time_ += dt; }
    void set_in_fixed(bool on) { in_fixed_ = on; }

  private:
    double scale_ = 1;
    double delta_ = 0;
    double unscaled_delta_ = 0;
    double time_ = 0;
    double real_time_ = 0;
    long frame_ = 0;
    bool in_fixed_ = false;
};

}  // namespace cb
