// A splash picture that hides itself 2 s (game time) after the first frame.
#pragma once

#include "platform/behaviour.h"

namespace cb {

class starr : public Behaviour {
  public:
    static constexpr const char* kTypeName = "starr";
    void fields(FieldVisitor& v) override { v("start_pic", start_pic); }
    void start() override { start_sequence(loadstart()); }

    GameObject* start_pic = nullptr;

  private:
    Sequence loadstart() {
        co_await game_seconds(2);
        start_pic->set_active(false);
    }
};

}  // namespace cb
