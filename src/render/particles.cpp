/*
 * Computes sparks from the system's age alone: the age gives the range of particle numbers still
 * alive, a hash of each number its direction, speed and tint, and the particle's own age its
 * position, size and fade.
 */
#include "render/particles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cb::render {

namespace {

// A well-mixed 32-bit hash, to 0..1.
float hash01(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    // 24 bits fit a float exactly, so the result stays below 1.
    return static_cast<float>(x & 0xffffffU) / static_cast<float>(0x1000000);
}

constexpr float kGravity = 3.0f;  // sparks drift down slower than stones

}  // namespace

void particles_at(const ParticleSystem& ps, Vec3 origin, double age, std::vector<Particle>& out) {
    if (ps.rate <= 0 || ps.lifetime <= 0 || age < 0) return;
    const double rate = ps.rate;
    const double life = ps.lifetime;
    auto last = static_cast<long long>(std::floor(age * rate));
    // At age 2, rate 10 and lifetime 0.5 the range is 15 to 20; particle 15 is exactly 0.5 old and
    // is skipped in the loop.
    auto first = std::max(0LL, static_cast<long long>(std::floor((age - life) * rate)));
    first = std::max(first, last - kMaxParticles + 1);
    for (long long i = first; i <= last; ++i) {
        double t = age - static_cast<double>(i) / rate;
        if (t < 0 || t >= life) continue;
        auto seed = static_cast<std::uint32_t>(i * 3);
        // A direction over the whole sphere, leaning upwards like a burst.
        float u = hash01(seed), v = hash01(seed + 1), w = hash01(seed + 2);
        float z = 2 * u - 1;
        float a = 2 * kPi * v;
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        // Height is squeezed from -1..1 into 0..1, so no spark starts downwards; that changes the
        // length, hence normalized() below.
        Vec3 dir{r * std::cos(a), z * 0.5f + 0.5f, r * std::sin(a)};
        float speed = ps.speed * (0.6f + 0.4f * w);
        auto ft = static_cast<float>(t);
        Vec3 p = origin + dir.normalized() * (speed * ft) - Vec3{0, 0.5f * kGravity * ft * ft, 0};
        float fraction = static_cast<float>(t / life);
        // Full until 70% of the lifetime, then linear to 0: at 85% it is 0.5.
        float fade = fraction < 0.7f ? 1.0f : 1.0f - (fraction - 0.7f) / 0.3f;
        float tint = 0.85f + 0.3f * hash01(seed + 7);
        Color c{std::min(1.0f, ps.color.r * tint), std::min(1.0f, ps.color.g * tint),
                std::min(1.0f, ps.color.b * tint), ps.color.a * fade};
        out.push_back({p, ps.size * (1.0f - 0.5f * fraction), c});
    }
}

}  // namespace cb::render
