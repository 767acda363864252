/*
 * Adds the flow behaviours to the registry by type, so a behaviour added to this folder needs its
 * own line here.
 */
#include "flow/register_flow.h"

#include "flow/ad_on_off.h"
#include "flow/starr.h"
#include "flow/startgamee.h"
#include "flow/ump_manager.h"
#include "platform/registry.h"

namespace cb {

void register_flow(Registry& r) {
    r.add<UmpManager>();
    r.add<startgamee>();
    r.add<starr>();
    r.add<AdOnOff>();
    r.add<GameManager>();
}

}  // namespace cb
