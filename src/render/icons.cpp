/*
 * Defines the icons as formulas: each is a function from a point to its signed distance from the
 * icon's outline, negative inside, put together from simple shapes with unite and cut. Coordinates
 * have y up, with the icon's square spanning -1..1. make_icons samples these functions on a pixel
 * grid to fill distance fields in the atlas, while icon_distance evaluates one at a single point.
 * Both of them and icon_names work from the kIcons table, so a new icon needs only an entry there.
 */
#include "render/icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace cb::render {

namespace {

struct P {
    float x, y;
};
P operator-(P a, P b) {
    return {a.x - b.x, a.y - b.y};
}
float len(P a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}
float dot2(P a, P b) {
    return a.x * b.x + a.y * b.y;
}

float circle(P p, P c, float r) {
    return len(p - c) - r;
}
// w is half the band's thickness: r = 0.75 with w = 0.12 fills the radii from 0.63 to 0.87.
float ring(P p, P c, float r, float w) {
    return std::abs(len(p - c) - r) - w;
}
// half is the full half-size with the rounding included: the box is shrunk by round and the
// distance then grown by it. For half (0.6, 0.4) without rounding, the point (0.8, 0) from the
// centre gives d = (0.2, -0.4) and distance 0.2, while the centre itself gives -0.4.
float box(P p, P c, P half, float round = 0) {
    P d{std::abs(p.x - c.x) - half.x + round, std::abs(p.y - c.y) - half.y + round};
    float outside = len({std::max(d.x, 0.0f), std::max(d.y, 0.0f)});
    return outside + std::min(std::max(d.x, d.y), 0.0f) - round;
}
// A stroke from a to b, w thick on each side, with round ends.
float segment(P p, P a, P b, float w) {
    P pa = p - a, ba = b - a;
    // h is the position of the nearest point along the stroke; clamping it to 0..1 is what makes
    // the ends round. a and b must differ, or this divides zero by zero.
    float h = std::clamp(dot2(pa, ba) / dot2(ba, ba), 0.0f, 1.0f);
    return len({pa.x - ba.x * h, pa.y - ba.y * h}) - w;
}
// The corners may be given in either winding order, which the icons below make use of.
float triangle(P p, P a, P b, P c) {
    // Exact distance to a triangle (Inigo Quilez).
    P e0 = b - a, e1 = c - b, e2 = a - c;
    P v0 = p - a, v1 = p - b, v2 = p - c;
    auto proj = [](P v, P e) {
        float h = std::clamp(dot2(v, e) / dot2(e, e), 0.0f, 1.0f);
        return P{v.x - e.x * h, v.y - e.y * h};
    };
    P pq0 = proj(v0, e0), pq1 = proj(v1, e1), pq2 = proj(v2, e2);
    // The sign of the winding, which makes the side tests below positive inside for both orders.
    float s = e0.x * e2.y - e0.y * e2.x > 0 ? 1.0f : -1.0f;
    // Pairs the squared distance to an edge (x) with the side of that edge the point lies on (y).
    // The smallest x gives the distance, and a negative smallest y means the point is outside at
    // least one edge.
    auto m = [&](P pq, P v, P e) { return P{dot2(pq, pq), s * (v.x * e.y - v.y * e.x)}; };
    P d0 = m(pq0, v0, e0), d1 = m(pq1, v1, e1), d2 = m(pq2, v2, e2);
    float dist = std::min({d0.x, d1.x, d2.x});
    float sign = std::min({d0.y, d1.y, d2.y});
    return -std::sqrt(dist) * (sign < 0 ? -1.0f : 1.0f);
}
// The nearer of two shapes wins, which joins them. The sign stays right, though deep inside an
// overlap the distance is only approximate.
float unite(float a, float b) {
    return std::min(a, b);
}
// Removes b from a: negating b turns its inside into outside, and the larger value keeps only
// points in a and not in b.
float cut(float a, float b) {
    return std::max(a, -b);
}

constexpr float kPiF = 3.14159265f;

float star(P p, float r_out, float r_in) {
    float best = std::numeric_limits<float>::max();
    bool inside = false;
    P pts[10];
    for (int i = 0; i < 10; ++i) {
        // Starts at the top and steps 36 degrees counterclockwise, alternating between outer
        // points and inner notches.
        float a = kPiF * 0.5f + static_cast<float>(i) * kPiF / 5;
        float r = i % 2 ? r_in : r_out;
        pts[i] = {std::cos(a) * r, std::sin(a) * r};
    }
    // j trails i by one, and starting it at 9 closes the outline from the last point to the first.
    for (int i = 0, j = 9; i < 10; j = i++) {
        best = std::min(best, segment(p, pts[j], pts[i], 0));
        // Even-odd test: each edge crossed to the right of the point flips inside. The first
        // condition also rules out horizontal edges, so the division below never has a zero
        // divisor.
        if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
            p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
            inside = !inside;
    }
    return inside ? -best : best;
}

float gear(P p) {
    float a = std::atan2(p.y, p.x);
    float r = len(p);
    // cos(a * 8) peaks eight times a turn, giving eight teeth of radius 0.76 with gaps at 0.62.
    // The radius jumps at a tooth's flank, so distances there are approximate, but the sign is
    // right.
    float teeth = 0.62f + 0.14f * (std::cos(a * 8) > 0.3f ? 1.0f : 0.0f);
    float body = r - teeth;
    return cut(body, circle(p, {0, 0}, 0.25f));
}

using Shape = float (*)(P);
// The shapes are plain function pointers, so a lambda in the table cannot capture anything.
struct IconDef {
    std::string_view name;
    Shape shape;
};

// Names must be distinct: icon_distance stops at the first match, while make_icons would let a
// later entry replace an earlier one.
const IconDef kIcons[] = {
    // The shackle is the upper half of a ring standing on the body.
    {"lock",
     [](P p) {
         return unite(box(p, {0, -0.3f}, {0.6f, 0.42f}, 0.1f),
                      cut(ring(p, {0, 0.2f}, 0.36f, 0.1f), box(p, {0, -0.6f}, {1, 0.8f})));
     }},
    {"unlock",
     [](P p) {
         return unite(box(p, {0, -0.3f}, {0.6f, 0.42f}, 0.1f),
                      cut(ring(p, {0.45f, 0.35f}, 0.3f, 0.1f), box(p, {0, -0.45f}, {1, 0.8f})));
     }},
    {"arrow",
     [](P p) {
         return unite(box(p, {-0.25f, 0}, {0.45f, 0.16f}),
                      triangle(p, {0.1f, 0.55f}, {0.1f, -0.55f}, {0.8f, 0}));
     }},
    {"arrow_right",
     [](P p) {
         return unite(box(p, {-0.25f, 0}, {0.45f, 0.16f}),
                      triangle(p, {0.1f, 0.55f}, {0.1f, -0.55f}, {0.8f, 0}));
     }},
    {"arrow_left",
     [](P p) {
         return unite(box(p, {0.25f, 0}, {0.45f, 0.16f}),
                      triangle(p, {-0.1f, -0.55f}, {-0.1f, 0.55f}, {-0.8f, 0}));
     }},
    {"arrow_up",
     [](P p) {
         return unite(box(p, {0, -0.25f}, {0.16f, 0.45f}),
                      triangle(p, {-0.55f, 0.1f}, {0.55f, 0.1f}, {0, 0.8f}));
     }},
    {"arrow_down",
     [](P p) {
         return unite(box(p, {0, 0.25f}, {0.16f, 0.45f}),
                      triangle(p, {0.55f, -0.1f}, {-0.55f, -0.1f}, {0, -0.8f}));
     }},
    {"coin",
     [](P p) {
         return unite(ring(p, {0, 0}, 0.75f, 0.12f), box(p, {0, 0}, {0.12f, 0.4f}, 0.05f));
     }},
    {"star", [](P p) { return star(p, 0.9f, 0.38f); }},
    {"pause",
     [](P p) {
         return unite(box(p, {-0.3f, 0}, {0.15f, 0.6f}, 0.05f),
                      box(p, {0.3f, 0}, {0.15f, 0.6f}, 0.05f));
     }},
    {"play",
     [](P p) {
         return triangle(p, {-0.45f, 0.65f}, {-0.45f, -0.65f}, {0.7f, 0});
     }},
    {"sound",
     [](P p) {
         // The box cut from the ring spans x from -0.7 to 0.1, leaving only the arc on the right
         // as the sound wave.
         return unite(unite(box(p, {-0.55f, 0}, {0.15f, 0.22f}),
                            triangle(p, {-0.5f, 0}, {0.05f, 0.6f}, {0.05f, -0.6f})),
                      cut(ring(p, {0.05f, 0}, 0.55f, 0.08f), box(p, {-0.3f, 0}, {0.4f, 1})));
     }},
    {"mute",
     [](P p) {
         return unite(unite(box(p, {-0.55f, 0}, {0.15f, 0.22f}),
                            triangle(p, {-0.5f, 0}, {0.05f, 0.6f}, {0.05f, -0.6f})),
                      unite(segment(p, {0.3f, 0.3f}, {0.8f, -0.3f}, 0.08f),
                            segment(p, {0.3f, -0.3f}, {0.8f, 0.3f}, 0.08f)));
     }},
    {"gear", gear},
    {"wheel",
     [](P p) {
         return unite(unite(ring(p, {0, 0}, 0.75f, 0.12f), circle(p, {0, 0}, 0.18f)),
                      unite(segment(p, {-0.7f, 0.05f}, {0.7f, 0.05f}, 0.09f),
                            segment(p, {0, 0}, {0, -0.7f}, 0.09f)));
     }},
    {"pedal",
     [](P p) {
         return cut(box(p, {0, 0}, {0.45f, 0.75f}, 0.15f),
                    unite(unite(box(p, {0, 0.35f}, {0.3f, 0.05f}), box(p, {0, 0}, {0.3f, 0.05f})),
                          box(p, {0, -0.35f}, {0.3f, 0.05f})));
     }},
    {"horn",
     [](P p) {
         return unite(triangle(p, {-0.7f, 0}, {0.6f, 0.6f}, {0.6f, -0.6f}),
                      box(p, {-0.6f, 0}, {0.15f, 0.15f}));
     }},
    {"camera",
     [](P p) {
         // Cutting a ring rather than a disc leaves a filled lens in the middle, with a groove
         // from radius 0.18 to 0.32 around it.
         return cut(
             unite(box(p, {0, -0.1f}, {0.75f, 0.45f}, 0.1f), box(p, {-0.25f, 0.4f}, {0.2f, 0.12f})),
             ring(p, {0, -0.1f}, 0.25f, 0.07f));
     }},
    {"light",
     [](P p) {
         return unite(circle(p, {-0.3f, 0}, 0.4f),
                      unite(segment(p, {0.25f, 0.4f}, {0.8f, 0.4f}, 0.07f),
                            unite(segment(p, {0.25f, 0}, {0.8f, 0}, 0.07f),
                                  segment(p, {0.25f, -0.4f}, {0.8f, -0.4f}, 0.07f))));
     }},
    {"mirror",
     [](P p) {
         // The inner box is 0.15 narrower and 0.14 lower on each side, so what remains is a frame
         // of about that thickness.
         return cut(box(p, {0, 0.1f}, {0.8f, 0.4f}, 0.3f), box(p, {0, 0.1f}, {0.65f, 0.26f}, 0.2f));
     }},
    {"check",
     [](P p) {
         return unite(segment(p, {-0.6f, 0}, {-0.15f, -0.45f}, 0.13f),
                      segment(p, {-0.15f, -0.45f}, {0.65f, 0.5f}, 0.13f));
     }},
    {"close",
     [](P p) {
         return unite(segment(p, {-0.55f, -0.55f}, {0.55f, 0.55f}, 0.13f),
                      segment(p, {-0.55f, 0.55f}, {0.55f, -0.55f}, 0.13f));
     }},
    {"circle",
     [](P p) {
         return circle(p, {0, 0}, 0.8f);
     }},
    {"dot",
     [](P p) {
         return circle(p, {0, 0}, 0.35f);
     }},
    {"ring",
     [](P p) {
         return ring(p, {0, 0}, 0.7f, 0.12f);
     }},
    {"home",
     [](P p) {
         return unite(triangle(p, {-0.8f, 0.05f}, {0.8f, 0.05f}, {0, 0.75f}),
                      cut(box(p, {0, -0.35f}, {0.55f, 0.42f}), box(p, {0, -0.5f}, {0.15f, 0.3f})));
     }},
    {"restart",
     [](P p) {
         // The first triangle takes the wedge from 0 to 45 degrees out of the ring; the second is
         // the arrowhead, pointing down just below that gap.
         return unite(
             cut(ring(p, {0, 0}, 0.6f, 0.12f), triangle(p, {0, 0}, {0.9f, 0.9f}, {0.9f, 0})),
             triangle(p, {0.35f, 0.05f}, {0.95f, 0.05f}, {0.65f, -0.4f}));
     }},
    {"video",
     [](P p) {
         return unite(box(p, {-0.15f, 0}, {0.5f, 0.4f}, 0.1f),
                      triangle(p, {0.3f, 0}, {0.85f, 0.4f}, {0.85f, -0.4f}));
     }},
    {"bus",
     [](P p) {
         return unite(
             cut(box(p, {0, 0.1f}, {0.85f, 0.5f}, 0.12f), box(p, {0, 0.3f}, {0.7f, 0.18f})),
             unite(circle(p, {-0.5f, -0.5f}, 0.17f), circle(p, {0.5f, -0.5f}, 0.17f)));
     }},
    {"indicator_left",
     [](P p) {
         return triangle(p, {-0.8f, 0}, {0.3f, 0.6f}, {0.3f, -0.6f});
     }},
    {"indicator_right",
     [](P p) {
         return triangle(p, {0.8f, 0}, {-0.3f, -0.6f}, {-0.3f, 0.6f});
     }},
};

}  // namespace

const std::vector<std::string_view>& icon_names() {
    // Built on the first call and kept, in table order. The views point at string literals, so
    // they stay valid.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> n;
        for (const auto& d : kIcons) n.push_back(d.name);
        return n;
    }();
    return names;
}

float icon_distance(std::string_view name, float x, float y) {
    for (const auto& d : kIcons)
        if (d.name == name) return d.shape({x, y});
    // NaN marks an unknown name. It compares false with everything, itself included, so callers
    // have to test for it with std::isnan.
    return std::numeric_limits<float>::quiet_NaN();
}

std::map<std::string, AtlasRegion, std::less<>> make_icons(Atlas& atlas, int size) {
    std::map<std::string, AtlasRegion, std::less<>> out;
    // The margin of kSpread pixels on each side gives the field room to fall off outside the
    // icon's square.
    const int side = size + 2 * kSpread;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(side * side));
    for (const auto& d : kIcons) {
        auto r = atlas.allocate(side, side);
        // When the atlas is full the remaining icons are left out of the map, so a caller has to
        // expect a missing name.
        if (!r) break;
        // Icon units: the icon's square spans -1..1 over `size` pixels.
        const float unit_px = static_cast<float>(size) / 2;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // The half pixel samples at pixel centres. With size 64 a unit is 32 pixels, so
                // the column just right of the middle gets 0.5 / 32 = 0.0156.
                float ux = (static_cast<float>(x) + 0.5f - static_cast<float>(side) / 2) / unit_px;
                // Rows run downward while icon units run upward, hence the reversed subtraction.
                float uy = (static_cast<float>(side) / 2 - static_cast<float>(y) - 0.5f) / unit_px;
                float dist_px = d.shape({ux, uy}) * unit_px;
                // The outline gets the value kOnEdge, with higher values inside; two pixels
                // outside gives kOnEdge - 2 * kPerPixel.
                float v = kOnEdge - dist_px * kPerPixel;
                // The clamp has to come before the cast, as a value outside 0..255 does not
                // convert to a byte in a defined way.
                px[y * side + x] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
            }
        atlas.put(*r, px.data(), side);
        out[std::string(d.name)] = *r;
    }
    return out;
}

}  // namespace cb::render
