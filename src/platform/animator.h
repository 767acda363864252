// Animators play a keyframed clip on their object while enabled. Disabling holds the pose;
// reset() goes back to the clip's first frame. Clips advance after update, in game time.
#pragma once

#include "platform/object.h"

namespace cb {

class AnimationClip;

class Animator final : public Component {
  public:
    static constexpr const char* kTypeName = "Animator";
    void fields(FieldVisitor& v) override;

    AnimationClip* clip() const { return clip_; }
    double time() const { return time_; }
    float speed = 1;
    // Back to the first frame: the pose of time 0 is applied at once.
    void reset();
    // Advances the clip by dt seconds and applies the pose; the engine calls it every frame.
    void advance(double dt);
    bool finished() const;

  private:
    void apply();
    AnimationClip* clip_ = nullptr;
    double time_ = 0;
};

}  // namespace cb
