// Game time and real time. Game time advances by real frame time x time scale; real time
// does not depend on the scale. Physics and fixed_update run in fixed steps of game time.
#pragma once

namespace cb {

class Time {
  public:
    virtual ~Time() = default;
    virtual double scale() const = 0;
    virtual void set_scale(double scale) = 0;
    // Game time of this frame (real frame time x scale); the fixed step inside fixed_update.
    virtual double delta() const = 0;
    virtual double unscaled_delta() const = 0;
    static constexpr double fixed_delta() { return 0.02; }
    // Seconds since launch.
    virtual double time() const = 0;
    virtual double real_time() const = 0;
    virtual long frame_count() const = 0;
};

}  // namespace cb
