// The coin-award label: every time its object is shown (on_enable, at load too when the
// object starts shown) it adds 500 coins; every frame (update) it writes the balance into its
// label. Hiding it takes nothing back.
#pragma once

#include "platform/behaviour.h"
#include "platform/ui.h"

namespace cb {

class reward : public Behaviour {
    Label* txt = nullptr;

  public:
    static constexpr const char* kTypeName = "reward";

    void fields(FieldVisitor& v) override;
    void on_enable() override;
    void update() override;
};

}  // namespace cb
