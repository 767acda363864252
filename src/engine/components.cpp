// Field declarations of the engine's own components and assets, and the small amount of
// work some of them do themselves.
#include <algorithm>

#include "platform/animator.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/context.h"
#include "platform/fields.h"
#include "platform/light.h"
#include "platform/mesh.h"
#include "platform/ui.h"

namespace cb {

// The strings in these fields() functions are the keys used in content files, so renaming one
// breaks existing content while renaming the member does not. Members are handed over directly,
// without passing through setters.
void Texture::fields(FieldVisitor& v) {
    v("file", file);
    v("color", color);
    v("checker", checker);
}
void Material::fields(FieldVisitor& v) {
    v("color", color);
    v("unlit", unlit);
    v("transparent", transparent);
    v("main_texture", main_texture_);
    v("tiling", tiling);
    v("emission", emission);
    v("emission_texture", emission_texture);
    v("emission_at_night", emission_at_night);
}
void Sprite::fields(FieldVisitor& v) {
    v("texture", texture);
    v("color", color);
    v("icon", icon);
}
void SkyMaterial::fields(FieldVisitor& v) {
    v("top", top);
    v("horizon", horizon);
    v("ground", ground);
    v("sun_direction", sun_direction);
    v("sun_color", sun_color);
    v("sun_strength", sun_strength);
    v("daylight", daylight);
}
void SoundClip::fields(FieldVisitor& v) {
    v("file", file);
    v("length", length);
}
// "tracks" is missing on purpose: the asset table's loader reads it separately.
void AnimationClip::fields(FieldVisitor& v) {
    v("length", length);
    v("loop", loop);
}
void Model::fields(FieldVisitor& v) {
    v("file", file);
}

void Camera::fields(FieldVisitor& v) {
    v("field_of_view", field_of_view);
    v("near_clip", near_clip);
    v("far_clip", far_clip);
    v("depth", depth);
    v("target_texture", target_texture);
}

void MeshRenderer::fields(FieldVisitor& v) {
    v("shape", shape);
    v("material", material);
    v("model", model);
    v("cast_shadows", cast_shadows);
}

void Light::fields(FieldVisitor& v) {
    v("kind", kind);
    v("color", color);
    v("intensity", intensity);
    v("range", range);
    v("spot_angle", spot_angle);
    v("at_night", at_night);
}

void ParticleSystem::fields(FieldVisitor& v) {
    v("color", color);
    v("rate", rate);
    v("lifetime", lifetime);
    v("speed", speed);
    v("size", size);
}

// ---- Animator

void Animator::fields(FieldVisitor& v) {
    v("clip", clip_);
    v("speed", speed);
}

// Applies the pose at once, so the objects show time 0 without waiting for the next advance().
void Animator::reset() {
    time_ = 0;
    apply();
}

// False without a clip and for a looping one, however long it has run.
bool Animator::finished() const {
    return clip_ && !clip_->loop && time_ >= clip_->length;
}

void Animator::advance(double dt) {
    if (!clip_) return;
    time_ += dt * speed;
    // Subtracting keeps the overshoot: with length 2, a time of 2.25 becomes 0.25. The test for a
    // length above 0 keeps the loop from running forever; a looping clip of length 0 is held at
    // its end like one that does not loop.
    if (clip_->loop && clip_->length > 0)
        while (time_ >= clip_->length) time_ -= clip_->length;
    else
        time_ = std::min(time_, clip_->length);
    apply();
}

namespace {
// Holds the first value before the first key and the last value after the last. In between it
// blends linearly: for keys at 1 and 3, t = 1.5 gives f = 0.25.
Vec3 sample(const std::vector<AnimationClip::Key>& keys, double t) {
    if (keys.empty()) return {};
    if (t <= keys.front().t) return keys.front().value;
    if (t >= keys.back().t) return keys.back().value;
    // The returns above leave t strictly inside the range, so `hi` is neither the first key nor
    // the end, and hi - 1 exists.
    auto hi = std::upper_bound(keys.begin(), keys.end(), t,
                               [](double x, const AnimationClip::Key& k) { return x < k.t; });
    auto lo = hi - 1;
    double span = hi->t - lo->t;
    float f = span > 0 ? static_cast<float>((t - lo->t) / span) : 1.0f;
    return lerp(lo->value, hi->value, f);
}
}  // namespace

void Animator::apply() {
    if (!clip_) return;
    for (const auto& track : clip_->tracks) {
        // Looked up anew on each call, so children may come and go; a track whose child is not
        // found is skipped and the others still apply.
        GameObject* target = track.path.empty() ? &game_object() : game_object().find(track.path);
        if (!target) continue;
        Vec3 value = sample(track.keys, time_);
        Transform& t = target->transform();
        if (track.property == "position")
            t.set_local_position(value);
        else if (track.property == "euler")
            t.set_local_euler(value);
        else if (track.property == "scale")
            t.set_local_scale(value);
    }
}

// ---- AudioSource

void AudioSource::fields(FieldVisitor& v) {
    v("clip", clip_);
    v("loop", loop_);
    v("play_on_enable", play_on_enable_);
    v("volume", volume_);
    v("pitch", pitch_);
    v("spatial", spatial_);
    v("min_distance", min_distance_);
}

// Calling it while playing restarts the position. The growing count is what lets the sound output
// tell such a restart from a sound that simply plays on.
void AudioSource::play() {
    playing_ = true;
    started_at_ = game_object().context().time().real_time();
    ++play_count_;
}

void AudioSource::stop() {
    playing_ = false;
}

// Seconds of real time since play(), neither scaled by pitch nor wrapped for a looping clip.
double AudioSource::play_position() const {
    return playing_ ? game_object().context().time().real_time() - started_at_ : 0;
}

// playing_ stays set after a clip runs out; the end is worked out here from the position. A source
// without a clip counts as playing until it is stopped.
bool AudioSource::is_playing() const {
    if (!playing_ || !is_active_and_enabled()) return false;
    // A clip that is not looping ends by itself.
    return loop_ || !clip_ || play_position() < clip_->length;
}

// Enabling again starts nothing, even with play_on_enable; only the object becoming active does
// that.
void AudioSource::on_enabled_changed() {
    if (!enabled()) playing_ = false;
}

void AudioSource::on_object_active(bool active) {
    if (!active)
        playing_ = false;
    else if (play_on_enable_ && enabled())
        play();
}

// ---- UI

void Canvas::fields(FieldVisitor& v) {
    v("reference_resolution", reference_resolution);
    v("match_width_or_height", match_width_or_height);
    v("min_size", min_size);
    v("sort_order", sort_order);
}

// Gives the screen pixels per canvas unit, or 1 without a usable reference resolution. size()
// divides the screen by it.
float Canvas::scale_factor(Vec2 screen) const {
    if (reference_resolution.x <= 0 || reference_resolution.y <= 0) return 1;
    // Blend the width and height ratios logarithmically, so halving one and doubling the
    // other evens out.
    float lw = std::log2(screen.x / reference_resolution.x);
    float lh = std::log2(screen.y / reference_resolution.y);
    // 0 follows the width, 1 the height. At 0.5, a screen twice as wide and half as high as the
    // reference gives logarithms 1 and -1, hence a scale of 1, where averaging the ratios would
    // give 1.25.
    float m = std::clamp(match_width_or_height, 0.0f, 1.0f);
    float s = std::exp2(lw + (lh - lw) * m);
    // Lowers the scale until the canvas has at least min_size units: 800 pixels with a minimum of
    // 1000 allow 0.8 at most.
    if (min_size.x > 0) s = std::min(s, screen.x / min_size.x);
    if (min_size.y > 0) s = std::min(s, screen.y / min_size.y);
    return s;
}

Vec2 Canvas::size(Vec2 screen) const {
    float s = scale_factor(screen);
    return {screen.x / s, screen.y / s};
}

void Rect::fields(FieldVisitor& v) {
    v("anchor_min", anchor_min);
    v("anchor_max", anchor_max);
    v("pivot", pivot);
    v("position", position);
    v("size", size);
    v("rotation", rotation);
}

// The search starts at the object itself and takes the nearest canvas upwards.
Canvas* Rect::canvas() const {
    for (GameObject* o = &game_object(); o; o = o->parent())
        if (auto* c = o->get_component<Canvas>()) return c;
    return nullptr;
}

Rect2 Rect::canvas_rect(Vec2 canvas_size) const {
    Vec2 scale;
    return placed(canvas_size, scale);
}

// Finds the parent's rect first by calling itself up the hierarchy. `scale` returns the product of
// the scales down to this rect, which its children need for their own sizes and offsets.
Rect2 Rect::placed(Vec2 canvas_size, Vec2& scale) const {
    Rect2 parent{{0, 0}, canvas_size};
    Vec2 k{1, 1};
    GameObject* p = game_object().parent();
    // Directly below a canvas, or below a parent without a Rect, the whole canvas is the parent
    // area and the scale starts at 1.
    if (p && !p->get_component<Canvas>())
        if (auto* pr = p->get_component<Rect>()) parent = pr->placed(canvas_size, k);
    Vec2 ps = parent.size();
    // Anchors are fractions of the parent. Where they lie apart the rect stretches with the
    // parent, and size is added to the distance between them.
    Vec2 amin{parent.min.x + ps.x * anchor_min.x, parent.min.y + ps.y * anchor_min.y};
    Vec2 amax{parent.min.x + ps.x * anchor_max.x, parent.min.y + ps.y * anchor_max.y};
    Vec3 own = game_object().transform().local_scale();
    scale = {k.x * own.x, k.y * own.y};
    // Sizes and offsets are in the units of the scaled parent; the own scale then shrinks
    // or grows the whole rect about its pivot (an animated loading bar).
    Vec2 span{(amax.x - amin.x + size.x * k.x) * own.x, (amax.y - amin.y + size.y * k.y) * own.y};
    // The pivot point does not depend on the own scale, so it stays put while the rect grows or
    // shrinks. In a parent from 0 to 200, with anchors and pivot at 0.5, position 0 and size 100,
    // the rect spans 50 to 150 at scale 1 and 75 to 125 at 0.5.
    Vec2 anchor_pivot{amin.x + (amax.x - amin.x) * pivot.x, amin.y + (amax.y - amin.y) * pivot.y};
    Vec2 pivot_at{anchor_pivot.x + position.x * k.x, anchor_pivot.y + position.y * k.y};
    Vec2 mn{pivot_at.x - span.x * pivot.x, pivot_at.y - span.y * pivot.y};
    return {mn, mn + span};
}

void Image::fields(FieldVisitor& v) {
    v("sprite", sprite);
    v("color", color);
    v("raycast_target", raycast_target);
}

void Label::fields(FieldVisitor& v) {
    v("text", text);
    v("font_size", font_size);
    v("color", color);
    v("align", align);
}

void Button::fields(FieldVisitor& v) {
    v("interactable", interactable);
    v("normal_color", normal_color);
    v("pressed_color", pressed_color);
    v("disabled_color", disabled_color);
}

// The state is tested once, before the first handler, so one that disables the button does not
// keep the later ones from running. Entries without a call are passed over.
void Button::click() {
    if (!interactable || !is_active_and_enabled()) return;
    // A handler may hide this button or load a scene; the list itself is not changed by it.
    for (std::size_t i = 0; i < on_click.size(); ++i)
        if (on_click[i].call) on_click[i].call();
}

}  // namespace cb
