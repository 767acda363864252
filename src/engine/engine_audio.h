// The engine's audio service: the master volume that every sound is heard through.
#pragma once

#include "platform/audio.h"

namespace cb {

class EngineAudio final : public Audio {
  public:
    float master_volume() const override { return volume_; }
    void set_master_volume(float v) override { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    float player_volume() const override { return player_; }
    void set_player_volume(float v) override { player_ = v < 0 ? 0 : (v > 1 ? 1 : v); }

  private:
    float volume_ = 1;
    float player_ = 1;
};

}  // namespace cb
