// What the raw-Bullet baselines share.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstddef>

namespace cb::bench {

// The walk over the contact manifolds a game on raw Bullet does after each step to learn what
// touches what: the pairs with a point within 1 cm.
inline std::size_t touching_pairs(btDispatcher& dispatcher) {
    std::size_t touching = 0;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j)
            if (m->getContactPoint(j).getDistance() <= 0.01f) {
                ++touching;
                break;
            }
    }
    return touching;
}

}  // namespace cb::bench
