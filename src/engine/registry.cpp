/*
 * Fills the caller's Registry with the built-in component types, one add call for each; a further
 * built-in type that scene files are to use needs a line here too.
 */
#include "engine/registry.h"

#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/light.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace cb {

void register_engine_components(Registry& r) {
    r.add<Camera>();
    r.add<MeshRenderer>();
    r.add<ParticleSystem>();
    r.add<Light>();
    r.add<BoxCollider>();
    r.add<RigidBody>();
    r.add<Animator>();
    r.add<AudioSource>();
    r.add<Canvas>();
    r.add<Rect>();
    r.add<Image>();
    r.add<Label>();
    r.add<Button>();
}

}  // namespace cb
