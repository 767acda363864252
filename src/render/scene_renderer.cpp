#include "render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <typeinfo>

#include "engine/scene.h"
#include "render/gltf_mesh.h"
#include "render/texture_image.h"

namespace cb::render {

namespace {

const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in mat4 a_model;
layout(location = 8) in vec4 a_instance_color;
uniform mat4 u_view_proj;
uniform vec2 u_tiling;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
void main() {
    vec4 w = a_model * vec4(a_pos, 1.0);
    mat3 m = mat3(a_model);
    // The inverse transpose of rotation x scale, without inverting a matrix per vertex.
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    v_normal = m * (a_normal / max(s2, vec3(1e-8)));
    v_world = w.xyz;
    v_uv = a_uv * u_tiling;
    v_color = a_color * a_instance_color;
    gl_Position = u_view_proj * w;
}
)";

const char* kMeshFragment = R"(
uniform sampler2D u_tex;
uniform vec3 u_camera;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_ambient_top;
uniform vec3 u_ambient_bottom;
uniform vec3 u_fog_color;
uniform vec2 u_fog;
uniform float u_unlit;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
    vec4 albedo = texture(u_tex, v_uv) * v_color;
    vec3 rgb = albedo.rgb;
    if (u_unlit < 0.5) {
        vec3 n = normalize(v_normal);
        vec3 ambient = mix(u_ambient_bottom, u_ambient_top, n.y * 0.5 + 0.5);
        rgb *= ambient + u_sun_color * max(dot(n, -u_sun_dir), 0.0);
    }
    float dist = length(v_world - u_camera);
    float f = clamp((dist - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
    o_color = vec4(mix(rgb, u_fog_color, f * f), albedo.a);
}
)";

const char* kSkyVertex = R"(
uniform vec3 u_right;
uniform vec3 u_up;
uniform vec3 u_forward;
out vec3 v_dir;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
    v_dir = u_forward + p.x * u_right + p.y * u_up;
}
)";

const char* kSkyFragment = R"(
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
in vec3 v_dir;
out vec4 o_color;
void main() {
    vec3 d = normalize(v_dir);
    vec3 c = d.y > 0.0 ? mix(u_horizon, u_top, pow(min(d.y * 1.5, 1.0), 0.6))
                       : mix(u_horizon, u_ground, pow(min(-d.y * 4.0, 1.0), 0.5));
    o_color = vec4(c, 1.0);
}
)";

// The one sun: high, from the front left, slightly warm.
const Vec3 kSunDirection = Vec3{0.35f, -0.8f, 0.45f}.normalized();
constexpr Color kSunColor{1.0f, 0.96f, 0.88f, 1};
constexpr float kSunStrength = 0.62f;

// Where the fog starts, as a fraction of the far clip; it is full at the far clip.
constexpr float kFogStart = 0.45f;

Shader build(const char* vs, const char* fs, const char* what) {
    std::string error;
    auto s = Shader::compile(vs, fs, error);
    if (!s) throw std::runtime_error(std::string(what) + " shader: " + error);
    return std::move(*s);
}

GLuint make_spark_texture() {
    const int n = 32;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(n * n * 4));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            auto* p = &px[static_cast<std::size_t>((y * n + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(a * a * 255));
        }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

void set3(GLint loc, Vec3 v) { glUniform3f(loc, v.x, v.y, v.z); }
void set3(GLint loc, Color c, float k = 1) { glUniform3f(loc, c.r * k, c.g * k, c.b * k); }

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

const SkyMaterial& default_sky() {
    static const SkyMaterial sky;
    return sky;
}

}  // namespace

SceneRenderer::SceneRenderer(TextureCache& textures, std::filesystem::path content_dir,
                             std::function<void(const std::string&)> log_error)
    : textures_(textures), content_dir_(std::move(content_dir)), log_error_(std::move(log_error)) {
    mesh_shader_ = build(kMeshVertex, kMeshFragment, "mesh");
    sky_shader_ = build(kSkyVertex, kSkyFragment, "sky");
    glGenBuffers(1, &instance_buffer_);
    glGenVertexArrays(1, &sky_vao_);
    spark_texture_ = make_spark_texture();
    for (const char* shape : {"box", "plane", "cylinder", "sphere"})
        primitives_[shape] = std::make_unique<GpuMesh>(make_primitive(shape));
    quad_ = std::make_unique<GpuMesh>(make_quad());
}

SceneRenderer::~SceneRenderer() {
    glDeleteBuffers(1, &instance_buffer_);
    glDeleteVertexArrays(1, &sky_vao_);
    glDeleteTextures(1, &spark_texture_);
}

void SceneRenderer::forget_scene_objects() {
    worlds_.clear();
    particle_clocks_.clear();
}

const Mat4& SceneRenderer::world_of(const GameObject& o) {
    WorldEntry& e = worlds_[&o];
    const Transform& t = o.transform();
    // The version alone would do, but an address can be reused by an object made later;
    // its own local values and parent tell the two apart.
    bool same = e.seen >= 0 && e.version == t.version() && e.parent == o.parent() &&
                e.local_position == t.local_position() && e.local_rotation == t.local_rotation() &&
                e.local_scale == t.local_scale();
    if (!same) {
        Mat4 local = Mat4::trs(t.local_position(), t.local_rotation(), t.local_scale());
        // References into the table survive its growth, so `e` stays valid across the call.
        e.world = o.parent() ? world_of(*o.parent()) * local : local;
        e.version = t.version();
        e.parent = o.parent();
        e.local_position = t.local_position();
        e.local_rotation = t.local_rotation();
        e.local_scale = t.local_scale();
    }
    e.seen = frame_;
    return e.world;
}

const GpuMesh* SceneRenderer::mesh_for(const MeshRenderer& m) {
    if (m.shape != "model") {
        auto it = primitives_.find(m.shape);
        return it == primitives_.end() ? nullptr : it->second.get();
    }
    if (!m.model) return nullptr;
    auto it = models_.find(m.model);
    if (it != models_.end() && it->second.file == m.model->file) return it->second.mesh.get();
    ModelEntry entry{m.model->file, nullptr};
    if (!is_content_path(m.model->file)) {
        if (log_error_) log_error_("model " + m.model->name() + ": \"" + m.model->file + "\" is not a file below content/");
    } else {
        auto loaded = load_gltf(content_dir_ / m.model->file);
        if (auto* mesh = std::get_if<MeshData>(&loaded))
            entry.mesh = std::make_unique<GpuMesh>(*mesh);
        else if (log_error_)
            log_error_("model " + m.model->name() + ": " + std::get<std::string>(loaded));
    }
    const GpuMesh* out = entry.mesh.get();
    models_[m.model] = std::move(entry);
    return out;
}

void SceneRenderer::collect(const std::vector<Scene*>& scenes, double game_time) {
    ++frame_;
    items_.clear();
    emitters_.clear();
    cameras_.clear();
    // Objects not seen for a while are gone; their entries would only grow the table.
    if (frame_ % 600 == 0) {
        std::erase_if(worlds_, [&](const auto& kv) { return kv.second.seen < frame_ - 600; });
        std::erase_if(particle_clocks_, [&](const auto& kv) { return kv.second.seen < frame_ - 600; });
    }
    std::vector<const GameObject*> stack;
    for (Scene* s : scenes) {
        if (!s) continue;
        for (auto it = s->roots().rbegin(); it != s->roots().rend(); ++it) stack.push_back(*it);
    }
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        if (!o->active_in_hierarchy() || o->destroyed()) continue;
        for (const auto& c : o->components()) {
            if (!c->enabled()) continue;
            const std::type_info& type = typeid(*c);
            if (type == typeid(MeshRenderer)) {
                auto& m = static_cast<const MeshRenderer&>(*c);
                const GpuMesh* mesh = mesh_for(m);
                if (!mesh || mesh->empty()) continue;
                const Mat4& w = world_of(*o);
                items_.push_back({mesh, m.material, &w, mesh->bounds().transformed(w)});
            } else if (type == typeid(ParticleSystem)) {
                auto& p = static_cast<const ParticleSystem&>(*c);
                ParticleClock& clock = particle_clocks_[&p];
                // Shown again (or for the first time): the burst starts over.
                if (clock.seen != frame_ - 1) clock.started = game_time;
                clock.seen = frame_;
                emitters_.push_back({&p, world_of(*o).transform_point({}), game_time - clock.started});
            } else if (type == typeid(Camera)) {
                cameras_.push_back(static_cast<Camera*>(c.get()));
            }
        }
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    std::stable_sort(cameras_.begin(), cameras_.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    stats_.meshes = static_cast<int>(items_.size());
}

void SceneRenderer::draw_sky(const Camera& camera, const SkyMaterial& sky, float aspect) {
    const Transform& t = camera.transform();
    float tan_half = std::tan(camera.field_of_view * kDegToRad * 0.5f);
    sky_shader_.use();
    set3(sky_shader_.uniform("u_right"), t.right() * (tan_half * aspect));
    set3(sky_shader_.uniform("u_up"), t.up() * tan_half);
    set3(sky_shader_.uniform("u_forward"), t.forward());
    set3(sky_shader_.uniform("u_top"), sky.top);
    set3(sky_shader_.uniform("u_horizon"), sky.horizon);
    set3(sky_shader_.uniform("u_ground"), sky.ground);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBindVertexArray(sky_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

void SceneRenderer::draw(const Camera& camera, const RenderSettings& settings, int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const SkyMaterial& sky = settings.sky() ? *settings.sky() : default_sky();
    float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    draw_sky(camera, sky, aspect);

    const Transform& ct = camera.transform();
    float near_clip = std::max(camera.near_clip, 0.01f);
    float far_clip = std::max(camera.far_clip, near_clip + 0.1f);
    Mat4 view_proj = Mat4::perspective(camera.field_of_view, aspect, near_clip, far_clip) *
                     Mat4::view(ct.position(), ct.rotation());
    Frustum frustum(view_proj);

    struct Key {
        bool transparent;
        const GpuMesh* mesh;
        GLuint texture;
        bool unlit;
        float tx, ty;
        auto tie() const { return std::tie(transparent, mesh, texture, unlit, tx, ty); }
        bool operator<(const Key& o) const { return tie() < o.tie(); }
        bool operator==(const Key& o) const { return tie() == o.tie(); }
    };
    std::vector<std::pair<Key, const Item*>> visible;
    visible.reserve(items_.size());
    for (const Item& it : items_) {
        if (!frustum.intersects(it.bounds)) continue;
        const Material* m = it.material;
        Key k{m && m->transparent, it.mesh, textures_.get(m ? m->main_texture() : nullptr), m && m->unlit,
              m ? m->tiling.x : 1.0f, m ? m->tiling.y : 1.0f};
        visible.emplace_back(k, &it);
    }
    std::sort(visible.begin(), visible.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    instances_.clear();
    for (const auto& [key, item] : visible) {
        Instance inst;
        std::copy(item->world->m.begin(), item->world->m.end(), inst.model);
        Color c = item->material ? item->material->color : Color{1, 1, 1, 1};
        inst.color[0] = c.r;
        inst.color[1] = c.g;
        inst.color[2] = c.b;
        inst.color[3] = c.a;
        instances_.push_back(inst);
    }
    // Sparks go after the meshes in the same buffer: camera-facing quads.
    std::size_t spark_start = instances_.size();
    sparks_.clear();
    for (const Emitter& e : emitters_) particles_at(*e.system, e.origin, e.age, sparks_);
    Quat facing = ct.rotation();
    for (const Particle& p : sparks_) {
        if (!frustum.contains(p.position)) continue;
        Mat4 m = Mat4::trs(p.position, facing, {p.size, p.size, p.size});
        Instance inst;
        std::copy(m.m.begin(), m.m.end(), inst.model);
        inst.color[0] = p.color.r;
        inst.color[1] = p.color.g;
        inst.color[2] = p.color.b;
        inst.color[3] = p.color.a;
        instances_.push_back(inst);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                 instances_.empty() ? nullptr : instances_.data(), GL_STREAM_DRAW);

    mesh_shader_.use();
    glUniformMatrix4fv(mesh_shader_.uniform("u_view_proj"), 1, GL_FALSE, view_proj.data());
    set3(mesh_shader_.uniform("u_camera"), ct.position());
    set3(mesh_shader_.uniform("u_sun_dir"), kSunDirection);
    set3(mesh_shader_.uniform("u_sun_color"), kSunColor, kSunStrength);
    // Ambient light: mostly neutral, tinted by the sky above and the ground below, scaled by
    // the scene's intensity (1 a normal day; the levels go up to about 2.5).
    float k = std::clamp(0.28f + 0.2f * settings.ambient_intensity(), 0.1f, 1.0f);
    Color neutral{0.6f, 0.6f, 0.6f, 1};
    set3(mesh_shader_.uniform("u_ambient_top"), mix(neutral, sky.top, 0.3f), k);
    set3(mesh_shader_.uniform("u_ambient_bottom"), mix(neutral, sky.ground, 0.3f), k * 0.7f);
    set3(mesh_shader_.uniform("u_fog_color"), sky.horizon);
    glUniform2f(mesh_shader_.uniform("u_fog"), far_clip * kFogStart, far_clip);
    glUniform1i(mesh_shader_.uniform("u_tex"), 0);
    GLint u_tiling = mesh_shader_.uniform("u_tiling");
    GLint u_unlit = mesh_shader_.uniform("u_unlit");
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    int calls = 0;
    bool blending = false;
    for (std::size_t i = 0; i < visible.size();) {
        std::size_t j = i;
        while (j < visible.size() && visible[j].first == visible[i].first) ++j;
        const Key& key = visible[i].first;
        if (key.transparent && !blending) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            blending = true;
        }
        glBindTexture(GL_TEXTURE_2D, key.texture);
        glUniform2f(u_tiling, key.tx, key.ty);
        glUniform1f(u_unlit, key.unlit ? 1.0f : 0.0f);
        key.mesh->draw(instance_buffer_, i * sizeof(Instance), static_cast<int>(j - i));
        ++calls;
        i = j;
    }
    auto spark_count = static_cast<int>(instances_.size() - spark_start);
    if (spark_count > 0) {
        // Blended, not added: added sparks wash out to white against a day sky.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glBindTexture(GL_TEXTURE_2D, spark_texture_);
        glUniform2f(u_tiling, 1, 1);
        glUniform1f(u_unlit, 1);
        quad_->draw(instance_buffer_, spark_start * sizeof(Instance), spark_count);
        ++calls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    stats_.drawn = static_cast<int>(visible.size());
    stats_.draw_calls = calls;
    stats_.particles = spark_count;
}

}  // namespace cb::render
