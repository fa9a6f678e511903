#!/usr/bin/env python3
"""Draws the folder button's icon (folder-N.rgba for each size: N x N pixels, 4 bytes each,
red, green, blue and alpha, row by row from the top) with nothing but the standard library,
so that the picture can be made again or changed without an image editor. The window shows
these bytes as they are, without an image decoder. (The window's own icon, kestrin-32.rgba,
is kestrin.ico's picture: `convert src/gui/kestrin.ico -depth 8 RGBA:src/gui/icons/kestrin-32.rgba`.)

    python3 src/gui/icons/make-folder-icon.py src/gui/icons
"""
import sys
from pathlib import Path

OUTLINE = (150, 110, 20, 255)
BACK = (222, 170, 50, 255)    # the folder's back and its tab
FRONT = (248, 206, 90, 255)   # the open front flap
CLEAR = (0, 0, 0, 0)


def folder(size):
    s = size / 16.0
    px = [[CLEAR] * size for _ in range(size)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(round(y0 * s), round(y1 * s)):
            for x in range(round(x0 * s), round(x1 * s)):
                px[y][x] = colour

    def frame(x0, y0, x1, y1, fillcolour):
        fill(x0, y0, x1, y1, OUTLINE)
        w = max(1, round(s)) / s
        fill(x0 + w, y0 + w, x1 - w, y1 - w, fillcolour)

    frame(1, 2, 7, 5, BACK)        # tab
    frame(1, 4, 15, 14, BACK)      # back
    frame(1, 7, 15, 14, FRONT)     # front
    return px


if __name__ == "__main__":
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    for size in (16, 24, 32, 48):
        pixels = folder(size)
        (out / f"folder-{size}.rgba").write_bytes(b"".join(bytes(p) for row in pixels for p in row))
