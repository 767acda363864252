// Draws the 3D part of the running scenes through a camera: the sky as the background,
// every shown mesh (primitives and glTF models) lit by the ambient light and one sun,
// distance fog that reaches the sky's horizon colour at the camera's far clip, and particles.
//
// Each frame starts with collect(), which walks the live scenes once; every camera of the
// frame (the rear-view mirror's render target first, then the screen's) then draws from that
// list with draw(). Objects outside a camera's view are culled by their bounds; the rest are
// grouped by mesh and texture and drawn instanced, so a city of thousands of boxes is a
// handful of draw calls. World matrices are kept per object and recomputed only when its
// Transform::version() (which a parent's change bumps too) says it moved.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets.h"
#include "platform/camera.h"
#include "platform/mesh.h"
#include "platform/render_settings.h"
#include "render/gl.h"
#include "render/gpu_mesh.h"
#include "render/particles.h"
#include "render/render_math.h"
#include "render/shader.h"
#include "render/texture_cache.h"

namespace cb {
class Scene;
class Light;
}  // namespace cb

namespace cb::render {

struct SceneStats {
    int meshes = 0;      // shown meshes collected this frame
    int drawn = 0;       // of those, inside the last camera's view
    int draw_calls = 0;  // of the last camera
    int particles = 0;
    int width = 0, height = 0;  // of the last camera's picture
    int shadow_casters = 0;     // drawn into the sun's shadow map (0 without one)
    int blobs = 0;              // blob shadows drawn under moving bodies
};

// What the graphics quality asks of a camera's drawing.
struct DrawOptions {
    float draw_distance = 1e9f;  // metres; the camera's far clip if that is nearer
    int shadow_map = 1024;       // texels across the sun's shadow map; 0: blob shadows
    bool shadows = true;         // false: none (a mirror's view)
    int max_lights = 8;          // lamps and headlights at once, nearest the camera first
};

class SceneRenderer {
  public:
    // Throws std::runtime_error when the shaders do not build.
    SceneRenderer(TextureCache& textures, std::filesystem::path content_dir,
                  std::function<void(const std::string&)> log_error);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Gathers the frame's meshes, particles and cameras. `game_time` drives the particles.
    void collect(const std::vector<Scene*>& scenes, double game_time);
    // A scene was loaded: objects of the old one are gone, and their addresses may come back
    // as new objects, so nothing kept about them may be trusted.
    void forget_scene_objects();

    // Active and enabled cameras of the frame, lowest depth first.
    const std::vector<Camera*>& cameras() const { return cameras_; }
    // Draws through `camera` into the bound framebuffer of the given size.
    void draw(const Camera& camera, const RenderSettings& settings, int width, int height,
              const DrawOptions& options = {});

    const SceneStats& stats() const { return stats_; }

  private:
    struct WorldEntry {
        unsigned version = 0;
        Vec3 local_position;
        Quat local_rotation;
        Vec3 local_scale;
        const GameObject* parent = nullptr;
        Mat4 world;
        long seen = -1;
    };
    struct Item {
        const GpuMesh* mesh;
        const Material* material;
        const Mat4* world;
        Aabb bounds;
        bool casts_shadow;
    };
    // A moving body (a vehicle) and the box of its shadow-casting meshes in its own frame,
    // for the blob shadow under it.
    struct Blob {
        const Mat4* world;
        Aabb footprint;
        bool any;
    };
    struct Emitter {
        const ParticleSystem* system;
        Vec3 origin;
        double age;
    };
    struct LightItem {
        const Light* light;
        Vec3 position;
        Vec3 forward;
    };
    struct ModelEntry {
        std::string file;
        std::unique_ptr<GpuMesh> mesh;  // null when the file could not be used
    };

    const Mat4& world_of(const GameObject& o);
    const GpuMesh* mesh_for(const MeshRenderer& m);
    void draw_sky(const Camera& camera, float aspect, const SkyMaterial& sky);

    TextureCache& textures_;
    std::filesystem::path content_dir_;
    std::function<void(const std::string&)> log_error_;
    const Shader& mesh_shader(unsigned variant);
    void make_shadow_map(int size);
    // Draws the sun's shadow map around the camera; the matrix from world space to it.
    Mat4 draw_shadow_map(const Camera& camera, Vec3 sun_dir, int size);

    std::map<unsigned, std::unique_ptr<Shader>> mesh_shaders_;  // by variant (scene_renderer.cpp)
    Shader sky_shader_, shadow_shader_;
    GLuint shadow_texture_ = 0, shadow_framebuffer_ = 0;
    int shadow_size_ = 0;
    Mat4 shadow_box_;  // world to the box the sun's shadow map covers (clip space)
    GLuint instance_buffer_ = 0, sky_instance_ = 0, spark_texture_ = 0, blob_texture_ = 0;
    std::unique_ptr<GpuMesh> sky_grid_;
    std::map<std::string, std::unique_ptr<GpuMesh>, std::less<>> primitives_;
    std::unique_ptr<GpuMesh> quad_;
    std::map<const Model*, ModelEntry> models_;
    std::unordered_map<const GameObject*, WorldEntry> worlds_;
    struct ParticleClock {
        double started = 0;
        long seen = -1;
    };
    std::unordered_map<const ParticleSystem*, ParticleClock> particle_clocks_;
    std::vector<Item> items_;
    std::vector<Emitter> emitters_;
    std::vector<Camera*> cameras_;
    std::vector<LightItem> lights_;
    std::vector<Blob> blobs_;
    std::vector<Instance> instances_;
    std::vector<Particle> sparks_;
    long frame_ = 0;
    SceneStats stats_;
};

}  // namespace cb::render
