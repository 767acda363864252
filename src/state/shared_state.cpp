/*
 * Keeps one table of pointers to the shared statics, which the reset also walks, so a static
 * missing from it would keep its value.
 */
#include "state/shared_state.h"

namespace cb {

const std::vector<SharedStatic>& shared_statics() {
    static const std::vector<SharedStatic> table{
        {"mainmanu.forsound", &mainmanu_shared::forsound},
        {"mainmanu.forbus", &mainmanu_shared::forbus},
        {"mainmanu.formode", &mainmanu_shared::formode},
        {"mainmanu.pk_levelno", &mainmanu_shared::pk_levelno},
        {"mainmanu.pr_levelno", &mainmanu_shared::pr_levelno},
        {"mainmanu.reward_coins_count", &mainmanu_shared::reward_coins_count},
        {"gameplay.ad_count", &gameplay_shared::ad_count},
        {"AdsManager.r_count", &AdsManager_shared::r_count},
    };
    return table;
}

void reset_shared_state() {
    // The generic lambda takes either pointer type; `{}` writes 0 or false to match.
    for (const auto& s : shared_statics()) std::visit([](auto* p) { *p = {}; }, s.value);
}

}  // namespace cb
