/*
 * Moves an object at an even speed along a Catmull-Rom curve through its waypoints. start() has
 * build() copy the waypoint positions and sum short chords into a table of running lengths. Each
 * fixed step advances a distance, which place_at() turns back into a segment and curve parameter
 * for the pose. Because positions are copied, a waypoint that moves later does not bend the curve
 * until build() runs again.
 */
#include <algorithm>
#include <cmath>

#include "platform/fields.h"
#include "platform/time.h"
#include "platform/traffic.h"

namespace cb {

namespace {

// The length table holds a sample at least every this many units along the longest
// segment, so that the speed along the curve is even to about a percent.
constexpr float kSampleSpacing = 0.25f;
constexpr int kMinSamples = 8;
// Reached when the longest segment's ends are 128 units apart (128 / 0.25); beyond that the
// samples lie further apart.
constexpr int kMaxSamples = 512;

Vec3 catmull_rom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

// Derivative of catmull_rom() by t; its length varies along the curve, so callers normalise it for
// a direction.
Vec3 catmull_rom_tangent(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    float t2 = t * t;
    return 0.5f * ((p2 - p0) + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * (2.0f * t) +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * (3.0f * t2));
}

}  // namespace

void SplineFollower::fields(FieldVisitor& v) {
    v("waypoints", waypoints_);
    v("speed", speed_);
    v("closed", closed_);
    v("orient", orient_);
    v("distance", distance_);
    v("paused", paused_);
    v("pause_left", pause_left_);
}

void SplineFollower::start() {
    paused_ = false;
    pause_left_ = 0;
    build();
    apply_pose();
}

void SplineFollower::build() {
    points_.clear();
    for (GameObject* w : waypoints_) points_.push_back(w->transform().position());
    lengths_.assign(1, 0.0f);
    built_ = true;
    // A closed route has an extra leg from last point to first: 4 points make 4 segments closed, 3
    // open. With none, the table keeps its single 0, which the pose code checks for.
    const std::size_t segments = points_.size() < 2 ? 0
                                 : closed_          ? points_.size()
                                                    : points_.size() - 1;
    float longest = 0;
    for (std::size_t s = 0; s < segments; ++s)
        longest = std::max(longest, cb::distance(segment_point(s, 0), segment_point(s, 1)));
    // All segments share one sample count, so place_at() can get the segment from a table index by
    // division.
    samples_ =
        std::clamp(static_cast<int>(std::ceil(longest / kSampleSpacing)), kMinSamples, kMaxSamples);
    for (std::size_t s = 0; s < segments; ++s) {
        Vec3 prev = segment_point(s, 0);
        for (int k = 1; k <= samples_; ++k) {
            Vec3 p = segment_point(s, static_cast<float>(k) / static_cast<float>(samples_));
            lengths_.push_back(lengths_.back() + cb::distance(prev, p));
            prev = p;
        }
    }
}

float SplineFollower::length() const {
    return lengths_.empty() ? 0.0f : lengths_.back();
}

Vec3 SplineFollower::control(long i) const {
    const long n = static_cast<long>(points_.size());
    // The second modulo handles negative indices: with 4 points, -1 gives -1, then 3, the last
    // point.
    if (closed_) return points_[static_cast<std::size_t>((i % n + n) % n)];
    // An open curve's ends continue straight, so it starts and ends along its first and
    // last legs.
    if (i < 0) return 2.0f * points_[0] - points_[1];
    if (i >= n)
        return 2.0f * points_[static_cast<std::size_t>(n - 1)] -
               points_[static_cast<std::size_t>(n - 2)];
    return points_[static_cast<std::size_t>(i)];
}

Vec3 SplineFollower::segment_point(std::size_t s, float t) const {
    long i = static_cast<long>(s);
    return catmull_rom(control(i - 1), control(i), control(i + 1), control(i + 2), t);
}

Vec3 SplineFollower::segment_tangent(std::size_t s, float t) const {
    long i = static_cast<long>(s);
    return catmull_rom_tangent(control(i - 1), control(i), control(i + 1), control(i + 2), t);
}

// Needs a positive length and at least two table entries, which both callers check first;
// otherwise fmod and the clamp below have no valid range.
SplineFollower::Place SplineFollower::place_at(float d) const {
    const float total = length();
    if (closed_) {
        d = std::fmod(d, total);
        if (d < 0) d += total;
    } else {
        d = std::clamp(d, 0.0f, total);
    }
    // The entry before the first one beyond d starts the chord. At the very end of the route none
    // is beyond, so the clamp picks the last chord and f becomes 1.
    auto it = std::upper_bound(lengths_.begin(), lengths_.end(), d);
    std::size_t k = static_cast<std::size_t>(
        std::clamp<long>(it - lengths_.begin() - 1, 0, static_cast<long>(lengths_.size()) - 2));
    float span = lengths_[k + 1] - lengths_[k];
    float f = span > 0 ? (d - lengths_[k]) / span : 0.0f;
    const std::size_t n = static_cast<std::size_t>(samples_);
    // With 8 samples, chord 19 and f 0.5 give segment 2 and t = (3 + 0.5) / 8 = 0.4375.
    std::size_t segment = k / n;
    float t =
        (static_cast<float>(k % n) + std::clamp(f, 0.0f, 1.0f)) / static_cast<float>(samples_);
    return {segment, t};
}

Vec3 SplineFollower::point_at(float d) const {
    if (points_.empty()) return transform().position();
    if (lengths_.size() < 2 || length() <= 0) return points_.front();
    Place p = place_at(d);
    return segment_point(p.segment, p.t);
}

void SplineFollower::apply_pose() {
    if (points_.empty()) return;
    Transform& tr = transform();
    if (lengths_.size() < 2 || length() <= 0) {
        tr.set_position(points_.front());
        return;
    }
    Place p = place_at(distance_);
    tr.set_position(segment_point(p.segment, p.t));
    if (orient_) {
        Vec3 dir = segment_tangent(p.segment, p.t);
        // Where the tangent vanishes there is no direction to face, so the rotation stays as it
        // was.
        if (dir.sqr_length() > 1e-8f) tr.set_rotation(Quat::look_rotation(dir.normalized()));
    }
}

// Zero or negative seconds hold the object until resume(), as fixed_update() counts down only a
// positive remainder.
void SplineFollower::pause(double seconds) {
    paused_ = true;
    pause_left_ = std::max(0.0, seconds);
}

void SplineFollower::resume() {
    paused_ = false;
    pause_left_ = 0;
}

void SplineFollower::fixed_update() {
    if (!built_) return;
    const double dt = Time::fixed_delta();
    if (paused_) {
        if (pause_left_ <= 0) return;
        pause_left_ -= dt;
        // The tolerance absorbs rounding from repeated subtraction, which could otherwise cost an
        // extra step. The step that ends the pause also moves the object.
        if (pause_left_ > 1e-9) return;
        resume();
    }
    const float total = length();
    if (total <= 0) return;
    float next = distance_ + speed_ * static_cast<float>(dt);
    if (closed_) {
        next = std::fmod(next, total);
        // fmod keeps the sign, so reversing past the start wraps: on a length of 100, -1 becomes
        // 99.
        if (next < 0) next += total;
    } else {
        next = std::clamp(next, 0.0f, total);
    }
    distance_ = next;
    apply_pose();
}

}  // namespace cb
