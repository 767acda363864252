"""Writes the game's procedural textures to content/textures/*.png: worn asphalt, paving,
grass, concrete lots, water, rock, the showroom's tiles and the city's facade atlas with its
night mask. Seeded, so every run writes the same files; every texture tiles seamlessly.

    python3 tools/textures     # needs python3-numpy and python3-pil (scripts/deps)

The facade atlas (`facades.png`, 512 x 512) holds eight bands of 64 pixels, each one storey
of a facade kind that repeats across the band's full width (four bays), so a wall's quad may
run its U freely while its V stays in the band: brick, plaster, glass offices, concrete,
cream stone, two shop fronts with entrances, and roof gravel. `facades_night.png` is white
where a window is lit at night."""

import os

import numpy as np
from PIL import Image

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "textures")


def noise(n, cells, rng):
    """Tileable value noise in 0..1: a random grid of cells x cells, smoothly interpolated."""
    g = rng.random((cells, cells))
    t = np.arange(n) * cells / n
    i0 = np.floor(t).astype(int)
    f = t - i0
    f = f * f * (3 - 2 * f)
    i1 = (i0 + 1) % cells
    a = g[i0][:, i0] * (1 - f)[None, :] + g[i0][:, i1] * f[None, :]
    b = g[i1][:, i0] * (1 - f)[None, :] + g[i1][:, i1] * f[None, :]
    return a * (1 - f)[:, None] + b * f[:, None]


def fbm(n, rng, base=4, octaves=5):
    out, amp, total = np.zeros((n, n)), 1.0, 0.0
    for o in range(octaves):
        out += noise(n, base * 2 ** o, rng) * amp
        total += amp
        amp *= 0.5
    return out / total


def save(name, rgb):
    img = np.clip(rgb, 0, 255).astype(np.uint8)
    Image.fromarray(img, "RGB").save(os.path.join(OUT, name + ".png"), optimize=True)


def colour(base, shade):
    return np.stack([shade * base[0], shade * base[1], shade * base[2]], axis=-1)


def asphalt(rng, n=256, tone=(92, 92, 96)):
    grain = rng.random((n, n))
    f = fbm(n, rng, 4)
    shade = 0.82 + 0.25 * f + 0.18 * (grain - 0.5)
    # Patches of newer, darker asphalt and a few cracks.
    patch = noise(n, 3, rng) > 0.72
    shade = np.where(patch, shade * 0.92, shade)
    img = colour(tone, shade)
    for _ in range(6):
        x, y = rng.integers(0, n, 2)
        for _ in range(rng.integers(30, 90)):
            img[y % n, x % n] *= 0.55
            x += rng.integers(-1, 2)
            y += rng.integers(0, 2)
    return img


def paving(rng, n=256, slabs=4, tone=(168, 164, 156)):
    f = fbm(n, rng, 8, 3)
    s = n // slabs
    yy, xx = np.mgrid[0:n, 0:n]
    shade = 0.9 + 0.15 * f
    # Each slab a little lighter or darker, grout lines between them.
    per = rng.random((slabs, slabs)) * 0.14 - 0.07
    shade += per[(yy // s) % slabs, ((xx + (yy // s % 2) * s // 2) // s) % slabs]
    grout = ((xx + (yy // s % 2) * s // 2) % s < 2) | (yy % s < 2)
    shade = np.where(grout, 0.6, shade)
    return colour(tone, shade)


def grass(rng, n=512):
    f1, f2 = fbm(n, rng, 3, 4), fbm(n, rng, 16, 3)
    blades = rng.random((n, n))
    g = np.stack([70 + 40 * f1 + 25 * f2, 112 + 45 * f1 + 20 * f2, 48 + 20 * f2], axis=-1)
    g *= (0.85 + 0.3 * blades)[..., None]
    # Dry, yellowish patches.
    dry = np.clip((fbm(n, rng, 4, 3) - 0.55) * 4, 0, 1)[..., None]
    return g * (1 - dry) + np.array([150, 140, 80]) * dry * (0.85 + 0.3 * blades[..., None])


def concrete(rng, n=256, tone=(150, 150, 146), joints=2):
    f = fbm(n, rng, 6, 4)
    grain = rng.random((n, n))
    shade = 0.85 + 0.2 * f + 0.08 * (grain - 0.5)
    stains = np.clip((noise(n, 5, rng) - 0.7) * 3, 0, 1)
    shade *= 1 - 0.3 * stains
    yy, xx = np.mgrid[0:n, 0:n]
    s = n // joints
    shade = np.where((xx % s < 2) | (yy % s < 2), shade * 0.7, shade)
    return colour(tone, shade)


def water(rng, n=256):
    f1, f2 = fbm(n, rng, 4, 4), fbm(n, rng, 12, 3)
    waves = np.sin((np.arange(n)[:, None] / n * 2 * np.pi * 12) + f1 * 6) * 0.5 + 0.5
    light = 0.75 + 0.25 * waves * f2
    img = np.stack([25 + 30 * f1, 75 + 45 * f1, 115 + 40 * f1], axis=-1) * light[..., None]
    crest = (waves * f2 > 0.78)[..., None]
    return np.where(crest, img * 1.35 + 25, img)


def rock(rng, n=256):
    f = fbm(n, rng, 4, 5)
    ridges = np.abs(fbm(n, rng, 8, 3) - 0.5) * 2
    shade = 0.7 + 0.4 * f - 0.25 * ridges
    rockc = colour((128, 120, 110), shade)
    # Grass on the gentler parts.
    g = np.clip((fbm(n, rng, 3, 3) - 0.45) * 3, 0, 1)[..., None]
    grassc = np.stack([70 + 40 * f, 100 + 40 * f, 50 + 15 * f], axis=-1)
    return rockc * (1 - g) + grassc * g


def tiles(rng, n=256, count=4):
    s = n // count
    yy, xx = np.mgrid[0:n, 0:n]
    per = rng.random((count, count)) * 0.1
    f = fbm(n, rng, 8, 3)
    shade = 0.85 + per[(yy // s) % count, (xx // s) % count] + 0.1 * f
    shade = np.where((xx % s < 3) | (yy % s < 3), 0.45, shade)
    return colour((170, 172, 178), shade)


# ---- the facade atlas

BAND = 64
KINDS = ["brick", "plaster", "glass", "concrete", "stone", "shop1", "shop2", "roof"]


def _window(img, mask, x0, y0, w, h, frame, glass, rng, lit_chance):
    img[y0 - 2:y0 + h + 2, x0 - 2:x0 + w + 2] = frame
    pane = np.array(glass, float) * (0.85 + 0.3 * rng.random())
    img[y0:y0 + h, x0:x0 + w] = pane
    # A lighter reflection across the upper part of the pane, and the frame's cross bar.
    img[y0:y0 + h // 3, x0:x0 + w] = pane * 1.25
    img[y0 + h // 2, x0:x0 + w] = frame
    if rng.random() < lit_chance:
        mask[y0:y0 + h, x0:x0 + w] = 200 + 55 * rng.random()


def facade_atlas(rng):
    n = 512
    img = np.zeros((n, n, 3))
    mask = np.zeros((n, n))
    for k, kind in enumerate(KINDS):
        y0 = k * BAND
        band = img[y0:y0 + BAND]
        m = mask[y0:y0 + BAND]
        f = fbm(n, rng, 16, 3)[:BAND]
        grain = rng.random((BAND, n))
        bays = 4
        bw = n // bays
        if kind == "brick":
            yy, xx = np.mgrid[0:BAND, 0:n]
            course = (yy // 4) % 2
            mortar = (yy % 4 == 0) | (((xx + course * 4) % 8) == 0)
            base = np.stack([150 + 20 * f, 72 + 12 * f, 52 + 10 * f], axis=-1) * (0.9 + 0.2 * grain[..., None])
            band[:] = np.where(mortar[..., None], np.array([178, 170, 160]), base)
            for b in range(bays):
                _window(band, m, b * bw + 34, 14, bw - 68, 36, (220, 214, 200), (60, 80, 100), rng, 0.45)
        elif kind == "plaster":
            band[:] = np.stack([222 + 10 * f, 206 + 10 * f, 170 + 8 * f], axis=-1) * (0.95 + 0.1 * grain[..., None])
            band[BAND - 5:BAND - 2] *= 0.85
            for b in range(bays):
                _window(band, m, b * bw + 40, 12, bw - 80, 38, (240, 240, 236), (70, 90, 110), rng, 0.4)
                band[12:50, b * bw + 30:b * bw + 38] = (90, 110, 90)
                band[12:50, b * bw + bw - 38:b * bw + bw - 30] = (90, 110, 90)
        elif kind == "glass":
            band[:] = np.stack([70 + 30 * f, 100 + 30 * f, 125 + 30 * f], axis=-1)
            band[:, ::32] = (40, 44, 50)
            band[0:6] = (150, 155, 160)
            band[28:30] = (50, 54, 60)
            for x in range(0, n, 32):
                if rng.random() < 0.25:
                    m[9:27, x + 3:x + 29] = 170
                if rng.random() < 0.25:
                    m[32:BAND - 4, x + 3:x + 29] = 170
        elif kind == "concrete":
            band[:] = np.stack([165 + 15 * f] * 3, axis=-1) * (0.9 + 0.15 * grain[..., None])
            for b in range(bays * 2):
                _window(band, m, b * bw // 2 + 12, 16, bw // 2 - 24, 30, (120, 120, 124), (55, 70, 85), rng, 0.35)
        elif kind == "stone":
            yy, xx = np.mgrid[0:BAND, 0:n]
            joints = (yy % 16 == 0) | (((xx + (yy // 16) % 2 * 16) % 32) == 0)
            base = np.stack([200 + 12 * f, 188 + 12 * f, 160 + 10 * f], axis=-1) * (0.93 + 0.1 * grain[..., None])
            band[:] = np.where(joints[..., None], base * 0.8, base)
            for b in range(bays):
                band[8:12, b * bw + 26:b * bw + bw - 26] = (170, 160, 140)
                _window(band, m, b * bw + 36, 14, bw - 72, 40, (90, 70, 50), (60, 78, 96), rng, 0.5)
        elif kind in ("shop1", "shop2"):
            wall = (90, 60, 50) if kind == "shop1" else (60, 66, 74)
            band[:] = np.array(wall) * (0.9 + 0.2 * f[..., None])
            awning = [(190, 40, 40), (40, 110, 60), (30, 80, 160), (220, 150, 30)]
            for b in range(bays):
                x0 = b * bw
                # Fascia with a sign, a big window, and an entrance on every other bay.
                band[2:14, x0 + 8:x0 + bw - 8] = awning[(b + k) % 4]
                band[5:11, x0 + 30:x0 + bw - 30] = (240, 236, 220)
                band[18:BAND - 4, x0 + 12:x0 + bw - 12] = (30, 40, 50)
                band[18:BAND - 4, x0 + 14:x0 + bw - 14] = np.array((80, 105, 125)) * (0.9 + 0.2 * rng.random())
                band[18:26, x0 + 14:x0 + bw - 14] *= 1.3
                if b % 2 == 0:
                    band[24:BAND - 4, x0 + bw // 2 - 14:x0 + bw // 2 + 14] = (45, 35, 30)
                    band[26:BAND - 4, x0 + bw // 2 - 11:x0 + bw // 2 + 11] = (110, 130, 140)
                m[18:BAND - 4, x0 + 14:x0 + bw - 14] = 255
                m[2:14, x0 + 8:x0 + bw - 8] = 255
        else:
            band[:] = np.stack([110 + 30 * f, 108 + 30 * f, 104 + 30 * f], axis=-1) * (0.8 + 0.4 * grain[..., None])
    img[img > 255] = 255
    return img, mask


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = np.random.default_rng(1955)
    save("asphalt", asphalt(rng))
    save("asphalt_lot", asphalt(rng, tone=(100, 100, 102)))
    save("paving", paving(rng))
    save("grass", grass(rng, 256))
    save("concrete", concrete(rng))
    save("concrete_dark", concrete(rng, tone=(118, 116, 112), joints=4))
    save("water", water(rng))
    save("rock", rock(rng))
    save("tiles", tiles(rng))
    atlas, mask = facade_atlas(rng)
    save("facades", atlas)
    Image.fromarray(mask.astype(np.uint8), "L").convert("RGB").save(
        os.path.join(OUT, "facades_night.png"), optimize=True)
    total = sum(os.path.getsize(os.path.join(OUT, f)) for f in os.listdir(OUT))
    print(f"{len(os.listdir(OUT))} textures, {total / 1024:.0f} KB")


if __name__ == "__main__":
    main()
