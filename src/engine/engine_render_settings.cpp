/*
 * Finds the look that the settings act on, a fallback one while no scene is active, and the main
 * camera.
 */
#include "engine/engine_render_settings.h"

#include "engine/runtime.h"
#include "engine/scene.h"
#include "platform/camera.h"

namespace cb {

SceneLook& EngineRenderSettings::look() const {
    Scene* s = rt_.active_scene();
    return s ? s->look() : before_start_;
}

// The first match wins, by scene order, then camera order.
Camera* EngineRenderSettings::main_camera() const {
    for (Scene* s : rt_.live_scenes())
        for (Camera* c : s->cameras())
            if (c->enabled() && c->game_object().active_in_hierarchy() &&
                c->game_object().compare_tag("MainCamera"))
                return c;
    return nullptr;
}

}  // namespace cb
