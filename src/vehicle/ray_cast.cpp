/*
 * Finds the nearest surface along a segment. cast_ray lets Bullet's broadphase pass candidate
 * objects to Caster, which filters them, unpacks compounds and tests each shape. All tests share
 * the caller's RayHit: its fraction bounds the next test, and record replaces it only with a
 * better hit.
 */
#include "vehicle/ray_cast.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

namespace cb {

namespace {

class Caster : public btBroadphaseRayCallback {
  public:
    Caster(const btVector3& from, const btVector3& to, const btCollisionObject* self,
           RayTargets targets, RayHit& best)
        : from_(from), to_(to), self_(self), targets_(targets), best_(best) {
        // The broadphase needs the inverse direction, its signs and the ray's length. Straight
        // down by 2 gives a y inverse of -1, sign 1 and length 2, with a huge number standing in
        // for 1/0 on x and z. The two ends must differ, or there is no direction to normalize.
        const btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == self_ || !object->hasContactResponse()) return true;
        if (targets_ == RayTargets::fixed && !object->isStaticOrKinematicObject()) return true;
        // Treats the ray as a member of the default group that accepts every group, so a body
        // whose mask leaves out the default group is not hit.
        if (!(proxy->m_collisionFilterGroup & btBroadphaseProxy::AllFilter) ||
            !(btBroadphaseProxy::DefaultFilter & proxy->m_collisionFilterMask))
            return true;
        cast(object, object->getCollisionShape(), object->getWorldTransform());
        return true;
    }

  private:
    // Recurses through nested compounds, composing child transforms into world space; the hit
    // still names the owning object, not the child.
    void cast(const btCollisionObject* object, const btCollisionShape* shape,
              const btTransform& where) {
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            cast_box(object, static_cast<const btBoxShape*>(shape), where);
        } else if (shape->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                cast(object, compound->getChildShape(i), where * compound->getChildTransform(i));
        } else {
            cast_other(object, shape, where);
        }
    }

    void cast_box(const btCollisionObject* object, const btBoxShape* box,
                  const btTransform& where) {
        // A rigid transform keeps proportions along the ray, so the fraction found in the box's
        // frame holds in the world too.
        const btTransform to_box = where.inverse();
        const btVector3 half = box->getHalfExtentsWithMargin();
        // Passed in as the far limit, so a box beyond the best hit is rejected; on a hit it
        // becomes the entry fraction.
        btScalar fraction = best_.fraction;
        btVector3 normal(0, 0, 0);
        if (!btRayAabb(to_box * from_, to_box * to_, -half, half, fraction, normal)) return;
        if (normal.isZero()) return;  // started inside
        // btRayAabb's normal points into the box, along the ray.
        record(object, fraction, where.getBasis() * -normal);
    }

    void cast_other(const btCollisionObject* object, const btCollisionShape* shape,
                    const btTransform& where) {
        btCollisionWorld::ClosestRayResultCallback result(from_, to_);
        result.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        result.m_closestHitFraction = best_.fraction;
        btTransform from_t = btTransform::getIdentity(), to_t = btTransform::getIdentity();
        from_t.setOrigin(from_);
        to_t.setOrigin(to_);
        btCollisionWorld::rayTestSingle(from_t, to_t, const_cast<btCollisionObject*>(object), shape,
                                        where, result);
        if (result.hasHit()) record(object, result.m_closestHitFraction, result.m_hitNormalWorld);
    }

    void record(const btCollisionObject* object, btScalar fraction, btVector3 normal) {
        // On a tie the first hit stays. The object check still admits a surface exactly at the
        // ray's end, where the fraction equals the initial 1.
        if (fraction > best_.fraction || (best_.object != nullptr && fraction == best_.fraction))
            return;
        if (normal.length2() < 1e-12f) return;
        best_.object = object;
        best_.fraction = fraction;
        best_.point = from_.lerp(to_, fraction);
        best_.normal = normal.normalized();
    }

    btVector3 from_, to_;
    const btCollisionObject* self_;
    RayTargets targets_;
    RayHit& best_;
};

}  // namespace

bool cast_ray(btCollisionWorld& world, const btVector3& from, const btVector3& to,
              const btCollisionObject* self, RayTargets targets, RayHit& hit) {
    // The reset matters when the caller reuses a RayHit: an old fraction would cut the new search
    // short.
    hit = RayHit{};
    Caster caster(from, to, self, targets, hit);
    world.getBroadphase()->rayTest(from, to, caster);
    return hit.object != nullptr;
}

}  // namespace cb
