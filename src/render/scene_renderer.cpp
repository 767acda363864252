#include "render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <typeinfo>

#include "engine/scene.h"
#include "platform/light.h"
#include "platform/physics.h"
#include "render/gltf_mesh.h"
#include "render/texture_image.h"

namespace cb::render {

namespace {

// Ambient and sun light are worked out per vertex: the primitives' faces are flat, so that
// is exact for them and cheap for the software renderer, which pays for every fragment
// instruction. Lamps and headlights are per fragment (a headlight's cone on a road plane
// has no vertices to land on), compiled in only when some shine (LIGHTS), as is the
// emission mask (EMISSION_MAP). Fog is per fragment, on the view depth, so the large ground
// planes fade where they should.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in mat4 a_model;
layout(location = 8) in vec4 a_instance_color;
layout(location = 9) in vec4 a_emission;
layout(location = 10) in vec4 a_instance_emission;
uniform mat4 u_view_proj;
uniform vec3 u_camera;
uniform vec3 u_camera_forward;
uniform vec2 u_tiling;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_ambient_top;
uniform vec3 u_ambient_bottom;
uniform float u_unlit;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_emission;
out float v_depth;
#ifdef SHADOWS
uniform mat4 u_shadow_matrix;
uniform float u_shadow_texel;  // metres
out vec3 v_shadow;
out vec3 v_sun;
#endif
#ifdef LIGHTS
out vec3 v_albedo;
out vec3 v_world;
out vec3 v_normal;
#endif
void main() {
    vec4 w = a_model * vec4(a_pos, 1.0);
    mat3 m = mat3(a_model);
    // The inverse transpose of rotation x scale, without inverting a matrix per vertex.
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vec3 n = normalize(m * (a_normal / max(s2, vec3(1e-8))));
    // Half-Lambert: faces turned from the sun still show their shape instead of going flat.
    float sun = dot(n, -u_sun_dir) * 0.5 + 0.5;
    vec3 ambient = mix(u_ambient_bottom, u_ambient_top, n.y * 0.5 + 0.5);
    vec3 sunlight = u_sun_color * (sun * sun);
    vec4 c = a_color * a_instance_color;
#ifdef SHADOWS
    // The sun's part waits for the shadow map, per fragment.
    v_color = vec4(u_unlit > 0.5 ? c.rgb : c.rgb * ambient, c.a);
    v_sun = u_unlit > 0.5 ? vec3(0.0) : c.rgb * sunlight;
    // Looked up off the surface along its normal, most where the sun grazes it, so that a
    // face the map holds does not shadow itself in specks and stripes, while a shadow cast
    // onto it moves by a texel or two.
    float facing = clamp(dot(n, -u_sun_dir), 0.0, 1.0);
    float lift = u_shadow_texel * (1.0 + 2.0 * sqrt(1.0 - facing * facing));
    v_shadow = (u_shadow_matrix * vec4(w.xyz + n * lift, 1.0)).xyz;
#else
    v_color = vec4(u_unlit > 0.5 ? c.rgb : c.rgb * (ambient + sunlight), c.a);
#endif
    v_emission = a_instance_emission.rgb + a_emission.rgb * a_instance_emission.a;
    v_uv = a_uv * u_tiling;
    v_depth = dot(w.xyz - u_camera, u_camera_forward);
#ifdef LIGHTS
    v_albedo = u_unlit > 0.5 ? vec3(0.0) : c.rgb;
    v_world = w.xyz;
    v_normal = n;
#endif
    gl_Position = u_view_proj * w;
}
)";

const char* kMeshFragment = R"(
uniform sampler2D u_tex;
uniform sampler2D u_emission_tex;
uniform vec3 u_fog_color;
uniform vec2 u_fog;  // start, 1 / (end - start)
in vec2 v_uv;
in vec4 v_color;
in vec3 v_emission;
in float v_depth;
#ifdef SHADOWS
uniform mediump sampler2DShadow u_shadow;
in vec3 v_shadow;
in vec3 v_sun;
#endif
#ifdef LIGHTS
const int kMaxLights = 8;
uniform vec4 u_light_pos[kMaxLights];    // xyz, 1 / range^2
uniform vec4 u_light_dir[kMaxLights];    // xyz forward, cos of the cone's outer edge
uniform vec4 u_light_color[kMaxLights];  // rgb x intensity, 1 / (cos inner - cos outer)
in vec3 v_albedo;
in vec3 v_world;
in vec3 v_normal;
#endif
out vec4 o_color;
void main() {
    // Sampling is most of a fragment's cost in software: plain materials skip it (compiled
    // out: a choice at run time would sample anyway).
#ifdef TEXTURED
    vec4 tex = texture(u_tex, v_uv);
#else
    vec4 tex = vec4(1.0);
#endif
    vec4 c = v_color * tex;
#ifdef EMISSION_ALPHA
    c.a = v_color.a;  // the alpha is the glow's mask
#endif
#ifdef SHADOWS
    // Faded out towards the edges of the area the map covers, so its end is not a line.
    vec2 edge = abs(v_shadow.xy * 2.0 - 1.0);
    float fade = clamp((max(edge.x, edge.y) - 0.8) * 5.0, 0.0, 1.0);
    float sunlit = fade >= 1.0 ? 1.0 : mix(texture(u_shadow, v_shadow), 1.0, fade);
    c.rgb += v_sun * tex.rgb * sunlit;
#endif
#ifdef LIGHTS
    vec3 n = normalize(v_normal);
    vec3 lit = vec3(0.0);
    // Counts the compiler knows: the software renderer runs an unrolled loop much faster.
    // Spot lights come first; the point lights after them need no cone.
    for (int i = 0; i < LIGHT_COUNT; ++i) {
        vec3 to = u_light_pos[i].xyz - v_world;
        float d2 = max(dot(to, to), 1e-4);
        float fall = clamp(1.0 - d2 * u_light_pos[i].w, 0.0, 1.0);
        vec3 l = to * inversesqrt(d2);
        float k = fall * fall * max(dot(n, l), 0.0);
        if (i < SPOT_COUNT)
            k *= clamp((dot(-l, u_light_dir[i].xyz) - u_light_dir[i].w) * u_light_color[i].w,
                       0.0, 1.0);
        lit += u_light_color[i].rgb * k;
    }
    c.rgb += v_albedo * tex.rgb * lit;
#endif
    vec3 glow = v_emission;
#ifdef EMISSION_MAP
    glow *= texture(u_emission_tex, v_uv).rgb;
#endif
#ifdef EMISSION_ALPHA
    glow *= tex.a;
#endif
    c.rgb += glow;
    float f = clamp((v_depth - u_fog.x) * u_fog.y, 0.0, 1.0);
    o_color = vec4(mix(c.rgb, u_fog_color, f * f), c.a);
}
)";

// The sun's shadow map: depth only.
const char* kShadowVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 4) in mat4 a_model;
uniform mat4 u_light;
void main() { gl_Position = u_light * (a_model * vec4(a_pos, 1.0)); }
)";

const char* kShadowFragment = R"(
void main() {}
)";

// The sky: a gradient by the height of the view direction, on a screen-wide grid of a few
// rows drawn after the opaque meshes at the far plane, so only the pixels they leave are
// shaded, and those by a shader that only passes its colour on.
const char* kSkyVertex = R"(
layout(location = 0) in vec3 a_pos;
uniform vec3 u_forward;
uniform vec3 u_right;  // scaled to the screen's half width at distance 1
uniform vec3 u_up;     // and half height
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
out vec3 v_color;
void main() {
    vec3 d = normalize(u_forward + u_right * a_pos.x + u_up * a_pos.y);
    v_color = d.y > 0.0 ? mix(u_horizon, u_top, pow(min(d.y * 1.5, 1.0), 0.6))
                        : mix(u_horizon, u_ground, pow(min(-d.y * 4.0, 1.0), 0.5));
    gl_Position = vec4(a_pos.xy, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec3 v_color;
out vec4 o_color;
void main() { o_color = vec4(v_color, 1.0); }
)";

// Shader variants of the mesh program, by the features they compile in. Variants with lights
// also carry their number from the fifth bit up, and how many of them are spots from the
// tenth. EMISSION_ALPHA: the glow's mask is the main texture's alpha (one sample, not two).
constexpr unsigned kLights = 1, kEmissionMap = 2, kShadows = 4, kEmissionAlpha = 8, kTextured = 16,
                   kLightCountShift = 5, kSpotCountShift = 9;

// The square the sun's shadow map covers: its half size, and how far ahead of the camera
// its centre lies (the follow camera is behind the bus, so the bus and the road ahead).
constexpr float kShadowHalfSize = 40, kShadowAhead = 25;
// Depth the map holds either side of its centre, along the sun.
constexpr float kShadowDepth = 120;
// Below this strength the sun (the moon) casts no shadow worth drawing.
constexpr float kShadowingSun = 0.3f;

// Lights beyond these (the farthest from the camera) do not shine this frame.
constexpr std::size_t kMaxLights = 8;
// Lamps and headlights shine once the night is at least this far on (not in the evening).
constexpr float kLightsFrom = 0.5f;
// Metres across beyond which a mesh is ground, not something a lamp lights.
constexpr float kVastMesh = 300;
// Polygon offset (factor and units) of a vast mesh drawn as ground.
constexpr float kGroundOffset = 2;

// Where the fog starts, as a fraction of the far clip; it is full at the far clip.
constexpr float kFogStart = 0.45f;

Shader build(const std::string& vs, const std::string& fs, const char* what) {
    std::string error;
    auto s = Shader::compile(vs, fs, error);
    if (!s) throw std::runtime_error(std::string(what) + " shader: " + error);
    return std::move(*s);
}

// A white 32x32 texture whose alpha is `alpha(dx, dy)` at each texel's centre, with dx and dy
// running from -1 to 1 across it.
template <class Alpha>
GLuint make_white_texture(Alpha alpha) {
    const int n = 32;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(n * n * 4));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1,
                  dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            auto* p = &px[static_cast<std::size_t>(y * n + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(alpha(dx, dy) * 255));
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

GLuint make_spark_texture() {
    return make_white_texture([](float dx, float dy) {
        float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
        return a * a;
    });
}

// A blob shadow: dark in the middle, soft towards a rounded-square edge, so a long
// vehicle's stretched blob stays dark along its sides.
GLuint make_blob_texture() {
    return make_white_texture([](float dx, float dy) {
        dx = std::abs(dx);
        dy = std::abs(dy);
        float d = std::sqrt(std::sqrt(dx * dx * dx * dx + dy * dy * dy * dy));
        float t = std::clamp((d - 0.65f) / 0.35f, 0.0f, 1.0f);
        return 1 - t * t * (3 - 2 * t);
    });
}

void set3(GLint loc, Vec3 v) {
    glUniform3f(loc, v.x, v.y, v.z);
}
void set3(GLint loc, Color c, float k = 1) {
    glUniform3f(loc, c.r * k, c.g * k, c.b * k);
}

// Blends the colour channels only; the result's alpha is fixed at 1.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

const SkyMaterial& default_sky() {
    static const SkyMaterial sky;
    return sky;
}

// A screen-wide grid in clip coordinates: a few columns, enough rows that the gradient
// between the vertices' colours reads as the sky's curve.
MeshData make_sky_grid() {
    MeshData d;
    const int cols = 2, rows = 16;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            d.add_vertex({-1.0f + 2.0f * c / cols, -1.0f + 2.0f * r / rows, 0}, {0, 0, -1}, {});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            auto i = static_cast<std::uint32_t>(r * (cols + 1) + c);
            auto up = i + static_cast<std::uint32_t>(cols + 1);
            d.indices.insert(d.indices.end(), {i, i + 1, up + 1, i, up + 1, up});
        }
    d.compute_bounds();
    return d;
}

}  // namespace

SceneRenderer::SceneRenderer(TextureCache& textures, std::filesystem::path content_dir,
                             std::function<void(const std::string&)> log_error)
    : textures_(textures), content_dir_(std::move(content_dir)), log_error_(std::move(log_error)) {
    // The plain variant now, so a broken shader shows at once; the others on first use.
    mesh_shader(0);
    sky_shader_ = build(kSkyVertex, kSkyFragment, "sky");
    shadow_shader_ = build(kShadowVertex, kShadowFragment, "shadow");
    glGenBuffers(1, &instance_buffer_);
    glGenBuffers(1, &sky_instance_);
    Instance identity{};
    Mat4 one;
    std::copy(one.m.begin(), one.m.end(), identity.model);
    std::fill(std::begin(identity.color), std::end(identity.color), 1.0f);
    glBindBuffer(GL_ARRAY_BUFFER, sky_instance_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(Instance), &identity, GL_STATIC_DRAW);
    sky_grid_ = std::make_unique<GpuMesh>(make_sky_grid());
    spark_texture_ = make_spark_texture();
    blob_texture_ = make_blob_texture();
    for (const char* shape : {"box", "plane", "cylinder", "sphere"})
        primitives_[shape] = std::make_unique<GpuMesh>(make_primitive(shape));
    quad_ = std::make_unique<GpuMesh>(make_quad());
}

const Shader& SceneRenderer::mesh_shader(unsigned variant) {
    auto& slot = mesh_shaders_[variant];
    if (!slot) {
        std::string defines;
        if (variant & kLights)
            defines += "#define LIGHTS\n#define LIGHT_COUNT " +
                       std::to_string((variant >> kLightCountShift) & 15) +
                       "\n#define SPOT_COUNT " + std::to_string(variant >> kSpotCountShift) + "\n";
        if (variant & kEmissionMap) defines += "#define EMISSION_MAP\n";
        if (variant & kEmissionAlpha) defines += "#define EMISSION_ALPHA\n";
        if (variant & kTextured) defines += "#define TEXTURED\n";
        if (variant & kShadows) defines += "#define SHADOWS\n";
        slot =
            std::make_unique<Shader>(build(defines + kMeshVertex, defines + kMeshFragment, "mesh"));
    }
    return *slot;
}

void SceneRenderer::make_shadow_map(int size) {
    if (shadow_size_ == size) return;
    if (shadow_texture_) glDeleteTextures(1, &shadow_texture_);
    if (shadow_framebuffer_) glDeleteFramebuffers(1, &shadow_framebuffer_);
    shadow_size_ = size;
    glGenTextures(1, &shadow_texture_);
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Four texels compared and blended: soft edges (one alone was measured no cheaper).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture_, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
}

Mat4 SceneRenderer::draw_shadow_map(const Camera& camera, Vec3 sun_dir, int size) {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    make_shadow_map(size);
    // The sun's frame: f along the light, x and y across it.
    Vec3 f = sun_dir;
    Vec3 x = cross(Vec3{0, 1, 0}, f);
    x = x.length() < 1e-3f ? Vec3{1, 0, 0} : x.normalized();
    Vec3 y = cross(f, x).normalized();
    Vec3 ahead = camera.transform().forward();
    ahead.y = 0;
    ahead = ahead.length() > 1e-3f ? ahead.normalized() : Vec3{};
    Vec3 centre = camera.transform().position() + ahead * kShadowAhead;
    // Moved in whole texels across the light, so edges do not crawl as the camera moves.
    const float texel = 2 * kShadowHalfSize / static_cast<float>(size);
    float cx = dot(centre, x), cy = dot(centre, y);
    centre = centre - x * (cx - std::round(cx / texel) * texel) -
             y * (cy - std::round(cy / texel) * texel);
    Mat4 light;
    const Vec3 rows[3] = {x * (1 / kShadowHalfSize), y * (1 / kShadowHalfSize),
                          f * (1 / kShadowDepth)};
    for (int r = 0; r < 3; ++r) {
        light.at(r, 0) = rows[r].x;
        light.at(r, 1) = rows[r].y;
        light.at(r, 2) = rows[r].z;
        light.at(r, 3) = -dot(rows[r], centre);
    }
    Frustum box(light);
    shadow_box_ = light;
    instances_.clear();
    std::vector<const Item*> casters;
    for (const Item& it : items_)
        if (it.casts_shadow && box.intersects(it.bounds)) casters.push_back(&it);
    std::sort(casters.begin(), casters.end(),
              [](const Item* a, const Item* b) { return a->mesh < b->mesh; });
    for (const Item* it : casters) {
        Instance inst;
        std::copy(it->world->m.begin(), it->world->m.end(), inst.model);
        instances_.push_back(inst);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                 instances_.empty() ? nullptr : instances_.data(), GL_STREAM_DRAW);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer_);
    glViewport(0, 0, size, size);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    shadow_shader_.use();
    glUniformMatrix4fv(shadow_shader_.uniform("u_light"), 1, GL_FALSE, light.data());
    for (std::size_t i = 0; i < casters.size();) {
        std::size_t j = i;
        while (j < casters.size() && casters[j]->mesh == casters[i]->mesh) ++j;
        casters[i]->mesh->draw(instance_buffer_, i * sizeof(Instance), static_cast<int>(j - i));
        i = j;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    stats_.shadow_casters = static_cast<int>(casters.size());
    // From world space to the map's texture coordinates and depth, all 0..1.
    Mat4 to_texture;
    for (int r = 0; r < 3; ++r) {
        to_texture.at(r, r) = 0.5f;
        to_texture.at(r, 3) = 0.5f;
    }
    return to_texture * light;
}

SceneRenderer::~SceneRenderer() {
    glDeleteBuffers(1, &instance_buffer_);
    glDeleteBuffers(1, &sky_instance_);
    glDeleteTextures(1, &spark_texture_);
    glDeleteTextures(1, &blob_texture_);
    if (shadow_texture_) glDeleteTextures(1, &shadow_texture_);
    if (shadow_framebuffer_) glDeleteFramebuffers(1, &shadow_framebuffer_);
}

// Both tables are keyed by address, and a new scene's objects may reuse the old ones' addresses.
// Models are kept, so a scene load does not read their files again.
void SceneRenderer::forget_scene_objects() {
    worlds_.clear();
    particle_clocks_.clear();
}

// Returns the cached world matrix, or rebuilds it from the local values and the parent's world
// matrix, going up the chain as far as entries are stale. The parent's own matrix is not compared,
// so the cache relies on version() changing on the children when a parent moves.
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
        if (log_error_)
            log_error_("model " + m.model->name() + ": \"" + m.model->file +
                       "\" is not a file below content/");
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
    lights_.clear();
    // Objects not seen for a while are gone; their entries would only grow the table.
    if (frame_ % 600 == 0) {
        std::erase_if(worlds_, [&](const auto& kv) { return kv.second.seen < frame_ - 600; });
        std::erase_if(particle_clocks_,
                      [&](const auto& kv) { return kv.second.seen < frame_ - 600; });
    }
    blobs_.clear();
    // Each object with the index of the blob (the moving body) it belongs to, or -1.
    std::vector<std::pair<const GameObject*, int>> stack;
    for (Scene* s : scenes) {
        if (!s) continue;
        for (auto it = s->roots().rbegin(); it != s->roots().rend(); ++it)
            stack.push_back({*it, -1});
    }
    while (!stack.empty()) {
        auto [o, blob] = stack.back();
        stack.pop_back();
        if (!o->active_in_hierarchy() || o->destroyed()) continue;
        if (blob < 0 && o->get_component<RigidBody>()) {
            blob = static_cast<int>(blobs_.size());
            blobs_.push_back({&world_of(*o), {}, false});
        }
        for (const auto& c : o->components()) {
            if (!c->enabled()) continue;
            const auto& component = *c;
            const std::type_info& type = typeid(component);
            if (type == typeid(MeshRenderer)) {
                auto& m = static_cast<const MeshRenderer&>(*c);
                const GpuMesh* mesh = mesh_for(m);
                if (!mesh || mesh->empty()) continue;
                const Mat4& w = world_of(*o);
                bool casts = m.cast_shadows && m.shape != "plane" &&
                             !(m.material && m.material->transparent);
                items_.push_back({mesh, m.material, &w, mesh->bounds().transformed(w), casts});
                if (blob >= 0 && casts) {
                    Blob& b = blobs_[static_cast<std::size_t>(blob)];
                    // The footprint in the body's own frame, so the blob turns with it.
                    Aabb local = mesh->bounds().transformed(b.world->inverse_affine() * w);
                    if (!b.any) b.footprint = local;
                    b.footprint.include(local.min);
                    b.footprint.include(local.max);
                    b.any = true;
                }
            } else if (type == typeid(ParticleSystem)) {
                auto& p = static_cast<const ParticleSystem&>(*c);
                ParticleClock& clock = particle_clocks_[&p];
                // Shown again (or for the first time): the burst starts over.
                if (clock.seen != frame_ - 1) clock.started = game_time;
                clock.seen = frame_;
                emitters_.push_back(
                    {&p, world_of(*o).transform_point({}), game_time - clock.started});
            } else if (type == typeid(Camera)) {
                cameras_.push_back(static_cast<Camera*>(c.get()));
            } else if (type == typeid(Light)) {
                auto& l = static_cast<const Light&>(*c);
                if (l.intensity <= 0 || l.range <= 0) continue;
                const Mat4& w = world_of(*o);
                lights_.push_back(
                    {&l, w.transform_point({}), w.transform_vector({0, 0, 1}).normalized()});
            }
        }
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
            stack.push_back({*it, blob});
    }
    std::stable_sort(cameras_.begin(), cameras_.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    stats_.meshes = static_cast<int>(items_.size());
}

void SceneRenderer::draw_sky(const Camera& camera, float aspect, const SkyMaterial& sky) {
    sky_shader_.use();
    const Transform& t = camera.transform();
    float half_height = std::tan(camera.field_of_view * 0.5f * 3.14159265f / 180.0f);
    set3(sky_shader_.uniform("u_forward"), t.forward());
    set3(sky_shader_.uniform("u_right"), t.rotation() * Vec3{half_height * aspect, 0, 0});
    set3(sky_shader_.uniform("u_up"), t.rotation() * Vec3{0, half_height, 0});
    set3(sky_shader_.uniform("u_top"), sky.top);
    set3(sky_shader_.uniform("u_horizon"), sky.horizon);
    set3(sky_shader_.uniform("u_ground"), sky.ground);
    // At the far plane, behind everything drawn, not written.
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    sky_grid_->draw(sky_instance_, 0, 1);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

void SceneRenderer::draw(const Camera& camera, const RenderSettings& settings, int width,
                         int height, const DrawOptions& options) {
    const SkyMaterial& sky = settings.sky() ? *settings.sky() : default_sky();
    const Vec3 sun_dir =
        sky.sun_direction.length() > 1e-4f ? sky.sun_direction.normalized() : Vec3{0, -1, 0};
    const bool shadow_map =
        options.shadows && options.shadow_map > 0 && sky.sun_strength >= kShadowingSun;
    const bool blob_shadows = options.shadows && options.shadow_map <= 0;
    Mat4 shadow_matrix;
    stats_.shadow_casters = 0;
    if (shadow_map) shadow_matrix = draw_shadow_map(camera, sun_dir, options.shadow_map);

    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // The sky covers every pixel the meshes leave, so only depth needs clearing (to 1, the
    // default clear depth, which the sky at the far plane relies on).
    glClear(GL_DEPTH_BUFFER_BIT);

    float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    const Transform& ct = camera.transform();
    const Vec3 eye = ct.position();
    const Vec3 forward = ct.forward();
    float near_clip = std::max(camera.near_clip, 0.01f);
    float far_clip = std::max(std::min(camera.far_clip, options.draw_distance), near_clip + 0.1f);
    Mat4 projection = Mat4::perspective(camera.field_of_view, aspect, near_clip, far_clip);
    Mat4 view_proj = projection * Mat4::view(eye, ct.rotation());
    Frustum frustum(view_proj);

    // The lights of the frame: those whose reach the camera sees, nearest first.
    struct Lit {
        const LightItem* light;
        float distance;
    };
    std::vector<Lit> lit;
    const float night = 1 - std::clamp(sky.daylight, 0.0f, 1.0f);
    if (night >= kLightsFrom)
        for (const LightItem& l : lights_) {
            float r = l.light->range;
            Aabb reach{l.position - Vec3{r, r, r}, l.position + Vec3{r, r, r}};
            if (frustum.intersects(reach)) lit.push_back({&l, (l.position - eye).length() - r});
        }
    std::sort(lit.begin(), lit.end(),
              [](const Lit& a, const Lit& b) { return a.distance < b.distance; });
    const auto max_lights = static_cast<std::size_t>(std::clamp(options.max_lights, 0, 8));
    if (lit.size() > max_lights) lit.resize(max_lights);
    std::stable_partition(lit.begin(), lit.end(),
                          [](const Lit& l) { return l.light->light->kind == "spot"; });
    const auto spots = static_cast<unsigned>(std::count_if(
        lit.begin(), lit.end(), [](const Lit& l) { return l.light->light->kind == "spot"; }));
    std::vector<Aabb> reaches;
    for (const Lit& l : lit) {
        float r = l.light->light->range;
        reaches.push_back({l.light->position - Vec3{r, r, r}, l.light->position + Vec3{r, r, r}});
    }
    // A mask that would multiply no glow (lit windows by day) is not sampled at all.
    auto glows = [&](const Material& m) {
        return m.emission_strength() > 0 && (!m.emission_at_night || night > 0) &&
               (m.emission.r > 0 || m.emission.g > 0 || m.emission.b > 0);
    };
    // A ground or sea plane far wider than any light's reach: lit in a few of its pixels, it
    // would pay the lights' loop in all of them.
    auto vast = [](const Aabb& box) {
        return std::max(box.max.x - box.min.x, box.max.z - box.min.z) > kVastMesh;
    };
    // Which lights of the frame reach a box (bit i for lit[i]): each batch shades with those
    // only, and one that none reach draws without the lights' loop.
    auto lights_reaching = [&](const Aabb& box) {
        unsigned bits = 0;
        for (std::size_t i = 0; i < reaches.size(); ++i) {
            const Aabb& r = reaches[i];
            if (box.min.x <= r.max.x && box.max.x >= r.min.x && box.min.y <= r.max.y &&
                box.max.y >= r.min.y && box.min.z <= r.max.z && box.max.z >= r.min.z)
                bits |= 1u << i;
        }
        return bits;
    };

    struct Key {
        bool transparent;
        bool lit;
        const GpuMesh* mesh;
        GLuint texture;
        GLuint emission_texture;  // 0 for none
        bool glow_in_alpha;       // the texture's alpha is the glow's mask
        bool unlit;
        float tx, ty;
        auto tie() const {
            return std::tie(transparent, lit, mesh, texture, emission_texture, glow_in_alpha, unlit,
                            tx, ty);
        }
        bool operator==(const Key& o) const { return tie() == o.tie(); }
        bool operator<(const Key& o) const { return tie() < o.tie(); }
    };
    struct Visible {
        Key key;
        float depth;
        const Item* item;
    };
    std::vector<Visible> visible;
    visible.reserve(items_.size());
    for (const Item& it : items_) {
        if (!frustum.intersects(it.bounds)) continue;
        const Material* m = it.material;
        const bool masked = m && m->emission_texture && glows(*m);
        // An opaque surface carries its glow's mask in its texture's alpha where the two
        // images allow it.
        const GLuint both = masked && !m->transparent
                                ? textures_.with_glow_mask(m->main_texture(), m->emission_texture)
                                : 0;
        Key k{m && m->transparent,
              !(m && m->unlit) && lights_reaching(it.bounds) != 0 && !vast(it.bounds),
              it.mesh,
              both ? both : textures_.get(m ? m->main_texture() : nullptr),
              masked && !both ? textures_.get(m->emission_texture) : 0,
              both != 0,
              m && m->unlit,
              m ? m->tiling.x : 1.0f,
              m ? m->tiling.y : 1.0f};
        visible.push_back({k, dot(it.bounds.center() - eye, forward), &it});
    }
    // Batches of one mesh and texture; within and between batches opaque things go near to
    // far, so the depth test spares the software renderer the fragments hidden behind them.
    std::sort(visible.begin(), visible.end(), [](const Visible& a, const Visible& b) {
        if (!(a.key == b.key)) return a.key < b.key;
        return a.key.transparent ? a.depth > b.depth : a.depth < b.depth;
    });
    struct Batch {
        std::size_t first, count;
        float order;
        bool shadowed;    // some of it lies in the box the sun's shadow map covers
        unsigned lights;  // bit i: lit[i] reaches some of it
    };
    const Frustum receivers(shadow_box_);
    std::vector<Batch> batches;
    for (std::size_t i = 0; i < visible.size();) {
        std::size_t j = i;
        bool shadowed = false;
        unsigned lights = 0;
        for (; j < visible.size() && visible[j].key == visible[i].key; ++j) {
            const Aabb& box = visible[j].item->bounds;
            shadowed = shadowed || (shadow_map && receivers.intersects(box));
            if (visible[i].key.lit) lights |= lights_reaching(box);
        }
        batches.push_back({i, j - i, visible[i].depth, shadowed, lights});
        i = j;
    }
    std::stable_sort(batches.begin(), batches.end(), [&](const Batch& a, const Batch& b) {
        bool ta = visible[a.first].key.transparent, tb = visible[b.first].key.transparent;
        if (ta != tb) return tb;
        return ta ? a.order > b.order : a.order < b.order;
    });

    instances_.clear();
    for (const Batch& b : batches)
        for (std::size_t i = b.first; i < b.first + b.count; ++i) {
            const Item* item = visible[i].item;
            const Material* m = item->material;
            Instance inst;
            std::copy(item->world->m.begin(), item->world->m.end(), inst.model);
            Color c = m ? m->color : Color{1, 1, 1, 1};
            inst.color[0] = c.r;
            inst.color[1] = c.g;
            inst.color[2] = c.b;
            inst.color[3] = c.a;
            float glow = m ? m->emission_strength() * (m->emission_at_night ? night : 1.0f) : 1;
            if (m) {
                inst.emission[0] = m->emission.r * glow;
                inst.emission[1] = m->emission.g * glow;
                inst.emission[2] = m->emission.b * glow;
            }
            inst.emission[3] = glow;
            instances_.push_back(inst);
        }
    // Sparks go after the meshes in the same buffer: camera-facing quads.
    // Blob shadows: a soft dark patch on the ground under each moving body, turned with it.
    const std::size_t blob_start = instances_.size();
    if (blob_shadows)
        for (const Blob& b : blobs_) {
            if (!b.any) continue;
            Vec3 c = b.footprint.center(), size = b.footprint.max - b.footprint.min;
            Mat4 m = *b.world * Mat4::trs({c.x, b.footprint.min.y + 0.05f, c.z}, {},
                                          {size.x * 1.3f + 1.2f, 1, size.z * 1.08f + 1.2f});
            if (!frustum.intersects(primitives_["plane"]->bounds().transformed(m))) continue;
            Instance inst;
            std::copy(m.m.begin(), m.m.end(), inst.model);
            inst.color[3] = 0.65f;
            inst.color[0] = inst.color[1] = inst.color[2] = 0;
            instances_.push_back(inst);
        }
    const auto blob_count = static_cast<int>(instances_.size() - blob_start);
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

    float light_pos[kMaxLights * 4] = {}, light_dir[kMaxLights * 4] = {},
                                 light_color[kMaxLights * 4] = {};
    for (std::size_t i = 0; i < lit.size(); ++i) {
        const Light& l = *lit[i].light->light;
        Vec3 p = lit[i].light->position, d = lit[i].light->forward;
        float k = l.intensity * (l.at_night ? night : 1.0f);
        float outer = -2, inner = -1;  // a point light: every direction is inside the cone
        if (l.kind == "spot") {
            float half = std::clamp(l.spot_angle, 1.0f, 179.0f) * 0.5f * 3.14159265f / 180.0f;
            outer = std::cos(half);
            inner = std::cos(half * 0.75f);
        }
        float* pp = &light_pos[i * 4];
        float* pd = &light_dir[i * 4];
        float* pc = &light_color[i * 4];
        pp[0] = p.x, pp[1] = p.y, pp[2] = p.z, pp[3] = 1 / (l.range * l.range);
        pd[0] = d.x, pd[1] = d.y, pd[2] = d.z, pd[3] = outer;
        pc[0] = l.color.r * k, pc[1] = l.color.g * k, pc[2] = l.color.b * k;
        pc[3] = 1 / std::max(inner - outer, 1e-3f);
    }

    // Ambient light: mostly neutral, tinted by the sky above and the ground below, scaled by
    // the scene's intensity (1 a normal day; the levels go up to about 2.5).
    // The night takes most of it away: what is left is the moon's.
    float k = std::clamp(0.35f + 0.15f * settings.ambient_intensity(), 0.2f, 0.75f) *
              (0.4f + 0.6f * (1 - night));
    Color neutral{0.6f, 0.6f, 0.6f, 1};
    float fog_start = far_clip * kFogStart;
    const Shader* current = nullptr;
    auto use = [&](unsigned variant) {
        const Shader& sh = mesh_shader(variant);
        if (&sh == current) return;
        current = &sh;
        sh.use();
        glUniformMatrix4fv(sh.uniform("u_view_proj"), 1, GL_FALSE, view_proj.data());
        set3(sh.uniform("u_camera"), eye);
        set3(sh.uniform("u_camera_forward"), forward);
        set3(sh.uniform("u_sun_dir"), sun_dir);
        set3(sh.uniform("u_sun_color"), sky.sun_color, sky.sun_strength);
        set3(sh.uniform("u_ambient_top"), mix(neutral, sky.top, 0.3f), k);
        set3(sh.uniform("u_ambient_bottom"), mix(neutral, sky.ground, 0.3f), k * 0.7f);
        set3(sh.uniform("u_fog_color"), sky.horizon);
        glUniform2f(sh.uniform("u_fog"), fog_start, 1.0f / std::max(far_clip - fog_start, 0.001f));
        glUniform1i(sh.uniform("u_tex"), 0);
        glUniform1i(sh.uniform("u_emission_tex"), 1);
        if (variant & kShadows) {
            glUniformMatrix4fv(sh.uniform("u_shadow_matrix"), 1, GL_FALSE, shadow_matrix.data());
            glUniform1i(sh.uniform("u_shadow"), 2);
            glUniform1f(sh.uniform("u_shadow_texel"),
                        2 * kShadowHalfSize / static_cast<float>(options.shadow_map));
        }
    };
    if (shadow_map) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    }
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    int calls = 0;
    bool sky_drawn = false;
    std::size_t offset = 0;
    auto sky_now = [&] {
        draw_sky(camera, aspect, sky);
        sky_drawn = true;
        current = nullptr;
        glDepthFunc(GL_LESS);
        if (blob_count > 0) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1.0f, -2.0f);
            use(kTextured);
            glBindTexture(GL_TEXTURE_2D, blob_texture_);
            glUniform2f(current->uniform("u_tiling"), 1, 1);
            glUniform1f(current->uniform("u_unlit"), 1);
            primitives_["plane"]->draw(instance_buffer_, blob_start * sizeof(Instance), blob_count);
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            glEnable(GL_CULL_FACE);
            ++calls;
        }
    };
    for (const Batch& b : batches) {
        const Key& key = visible[b.first].key;
        if (key.transparent && !sky_drawn) {
            sky_now();
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        // Vast ground planes are pushed back in depth: roads and their lines lie a few
        // centimetres above them, closer than a software rasteriser's depth error over
        // triangles hundreds of metres across.
        const bool ground = vast(visible[b.first].item->bounds) && !key.transparent;
        if (ground) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(kGroundOffset, kGroundOffset);
        }
        // The rest have no shadow to look up.
        unsigned variant = b.shadowed ? kShadows : 0;
        // The lights that reach the batch, packed (the spots stay first).
        float pos[kMaxLights * 4], dir[kMaxLights * 4], color[kMaxLights * 4];
        unsigned count = 0, spot_count = 0;
        for (std::size_t i = 0; i < lit.size(); ++i) {
            if (!(b.lights >> i & 1u)) continue;
            const std::size_t to = std::size_t{count} * 4;
            std::copy_n(&light_pos[i * 4], 4, &pos[to]);
            std::copy_n(&light_dir[i * 4], 4, &dir[to]);
            std::copy_n(&light_color[i * 4], 4, &color[to]);
            ++count;
            if (i < spots) ++spot_count;
        }
        if (count > 0)
            variant |= kLights | count << kLightCountShift | spot_count << kSpotCountShift;
        if (key.glow_in_alpha) variant |= kEmissionAlpha;
        if (key.texture != textures_.white()) variant |= kTextured;
        if (key.emission_texture) {
            variant |= kEmissionMap;
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, key.emission_texture);
            glActiveTexture(GL_TEXTURE0);
        }
        use(variant);
        if (count > 0) {
            glUniform4fv(current->uniform("u_light_pos"), static_cast<GLsizei>(count), pos);
            glUniform4fv(current->uniform("u_light_dir"), static_cast<GLsizei>(count), dir);
            glUniform4fv(current->uniform("u_light_color"), static_cast<GLsizei>(count), color);
        }
        glBindTexture(GL_TEXTURE_2D, key.texture);
        glUniform2f(current->uniform("u_tiling"), key.tx, key.ty);
        glUniform1f(current->uniform("u_unlit"), key.unlit ? 1.0f : 0.0f);
        key.mesh->draw(instance_buffer_, offset * sizeof(Instance), static_cast<int>(b.count));
        offset += b.count;
        ++calls;
        if (ground) glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (!sky_drawn) sky_now();
    auto spark_count = static_cast<int>(instances_.size() - spark_start);
    if (spark_count > 0) {
        // Blended, not added: added sparks wash out to white against a day sky.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        use(kTextured);
        glBindTexture(GL_TEXTURE_2D, spark_texture_);
        glUniform2f(current->uniform("u_tiling"), 1, 1);
        glUniform1f(current->uniform("u_unlit"), 1);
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
    stats_.width = width;
    stats_.height = height;
    stats_.blobs = blob_count;
}

}  // namespace cb::render
