// A clock the tests move themselves: real and game time advance together unless scaled.
#pragma once

#include "platform/time.h"

namespace cb::test {

class FakeTime final : public Time {
  public:
    double scale() const override { return scale_; }
    void set_scale(double s) override { scale_ = s; }
    double delta() const override { return delta_ * scale_; }
    double unscaled_delta() const override { return delta_; }
    double time() const override { return game_; }
    double real_time() const override { return real_; }
    long frame_count() const override { return frames_; }

    void advance(double seconds) {
        delta_ = seconds;
        real_ += seconds;
        game_ += seconds * scale_;
        ++frames_;
    }

  private:
    double scale_ = 1;
    double delta_ = 0;
    double game_ = 0;
    double real_ = 0;
    long frames_ = 0;
};

}  // namespace cb::test
