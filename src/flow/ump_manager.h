// The launch scene's consent gate. On its first frame it schedules the consent request for
// 0.25 s later and moves on to "start" after 7 s, whatever the consent dialog is doing.
// The consent callbacks hold nothing of this scene: the form may be dismissed long after
// the launch scene is gone, and then acts on whatever advertising service exists.
#pragma once

#include <optional>

#include "platform/behaviour.h"

namespace cb {

class UmpManager : public Behaviour {
  public:
    static constexpr const char* kTypeName = "UmpManager";
    void start() override;
    void FuncStart();
    void handlers(HandlerVisitor& h) override { h("FuncStart", &UmpManager::FuncStart); }

  private:
    Sequence loadnxt();
};

}  // namespace cb
