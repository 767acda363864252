#!/usr/bin/env python3
"""Writes the page's home-screen icons (a bus on the game's blue) as PNG: make_icons.py DIR."""
import struct
import sys
import zlib

BLUE = (0x20, 0x5A, 0x9A)
ORANGE = (0xF8, 0x9C, 0x1C)
GLASS = (0xCF, 0xE8, 0xFF)
DARK = (0x1B, 0x1B, 0x22)


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def pixel(u, v):
    """The colour at (u, v) in 0..1, v downwards."""
    for wx in (0.27, 0.45, 0.63):
        if inside_round_rect(u, v, wx - 0.07, 0.34, wx + 0.07, 0.5, 0.015):
            return GLASS
    if inside_round_rect(u, v, 0.74, 0.34, 0.84, 0.62, 0.015):
        return GLASS
    for wx in (0.3, 0.7):
        if (u - wx) ** 2 + (v - 0.7) ** 2 <= 0.075 ** 2:
            return DARK
    if inside_round_rect(u, v, 0.12, 0.28, 0.88, 0.7, 0.06):
        return ORANGE
    return BLUE


def png(size):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows.extend(pixel((x + 0.5) / size, (y + 0.5) / size))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1]
    for size in (192, 512):
        with open(f"{out}/icon-{size}.png", "wb") as f:
            f.write(png(size))
