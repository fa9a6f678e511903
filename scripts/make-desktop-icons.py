#!/usr/bin/env python3
"""Draws Kestrin's desktop icons: the picture of the window icon (two sheets of paper and an
arrow from the first to the second) as shapes, written as a scalable SVG and as PNG files at
the sizes a desktop's icon theme asks for, with its own anti-aliased rasteriser (no other
tool needed). The 32 x 32 16-colour window icon stays as scripts/make-icon.py draws it.

Run it to remake data/icons/:  scripts/make-desktop-icons.py [output folder]"""
import os
import struct
import sys
import zlib

NAME = "org.example.kestrin"
SIZES = [16, 24, 32, 48, 64, 128, 256]
UNITS = 256  # the drawing's own coordinate range, 0..UNITS in both directions

OUTLINE = (0x20, 0x24, 0x2B)
BACK_SHEET = (0xC8, 0xCD, 0xD4)
BACK_FOLD = (0x9A, 0xA1, 0xAB)
FRONT_SHEET = (0xFF, 0xFF, 0xFF)
FRONT_FOLD = (0xD5, 0xDA, 0xE0)
TEXT_LINE = (0x7A, 0x82, 0x8C)
ARROW = (0x1E, 0x63, 0xC4)

STROKE = 8  # outline width in units


def inset(polygon, distance):
    """The convex polygon moved inwards by `distance` on every edge."""
    n = len(polygon)
    area = sum(polygon[i][0] * polygon[(i + 1) % n][1] - polygon[(i + 1) % n][0] * polygon[i][1]
               for i in range(n))
    turn = 1 if area > 0 else -1
    lines = []
    for i in range(n):
        (x0, y0), (x1, y1) = polygon[i], polygon[(i + 1) % n]
        length = ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5
        nx, ny = -(y1 - y0) / length * turn, (x1 - x0) / length * turn  # inward normal
        lines.append(((x0 + nx * distance, y0 + ny * distance), (x1 - x0, y1 - y0)))
    result = []
    for i in range(n):
        (p, d), (q, e) = lines[i - 1], lines[i]
        cross = d[0] * e[1] - d[1] * e[0]
        t = ((q[0] - p[0]) * e[1] - (q[1] - p[1]) * e[0]) / cross
        result.append((p[0] + d[0] * t, p[1] + d[1] * t))
    return result


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def sheet(x, y, fill, fold, stroke):
    """A sheet of paper with its top right corner folded over and three lines of text."""
    w, h, corner = 132, 156, 36
    outer = [(x, y), (x + w - corner, y), (x + w, y + corner), (x + w, y + h), (x, y + h)]
    shapes = [(OUTLINE, outer), (fill, inset(outer, stroke))]
    fold_outer = [(x + w - corner, y), (x + w, y + corner), (x + w - corner, y + corner)]
    shapes += [(OUTLINE, fold_outer), (fold, inset(fold_outer, stroke * 0.6))]
    for k, (top, right) in enumerate([(60, 28), (86, 52), (112, 28)]):
        shapes.append((TEXT_LINE, rect(x + 24, y + top, x + w - right, y + top + 10), "detail"))
    return shapes


def drawing(stroke=STROKE):
    """The shapes in painting order: (colour, polygon[, "detail"]). Details are left out where
    they would only smear (the smallest sizes)."""
    shapes = sheet(12, 12, BACK_SHEET, BACK_FOLD, stroke)
    shapes += sheet(112, 88, FRONT_SHEET, FRONT_FOLD, stroke)
    arrow = [(20, 192), (96, 192), (96, 168), (150, 210), (96, 252), (96, 228), (20, 228)]
    shapes += [(OUTLINE, arrow), (ARROW, inset(arrow, stroke))]
    return shapes


def svg():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
             % (UNITS, UNITS, UNITS, UNITS)]
    for shape in drawing():
        colour, polygon = shape[0], shape[1]
        points = " ".join("%g,%g" % (round(px, 2), round(py, 2)) for px, py in polygon)
        parts.append('  <polygon fill="#%02x%02x%02x" points="%s"/>' % (colour + (points,)))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def coverage(polygon, size, rows_per_pixel=8):
    """How much of each pixel the polygon covers (0..1), row by row: exact across each span,
    sampled on `rows_per_pixel` lines down each pixel."""
    scale = size / UNITS
    points = [(px * scale, py * scale) for px, py in polygon]
    cover = [[0.0] * size for _ in range(size)]
    edges = list(zip(points, points[1:] + points[:1]))
    weight = 1.0 / rows_per_pixel
    for row in range(size):
        line = cover[row]
        for sub in range(rows_per_pixel):
            y = row + (sub + 0.5) * weight
            xs = sorted(x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                        for (x0, y0), (x1, y1) in edges if (y0 <= y < y1) or (y1 <= y < y0))
            for left, right in zip(xs[0::2], xs[1::2]):
                left, right = max(left, 0.0), min(right, float(size))
                if right <= left:
                    continue
                first, last = int(left), min(int(right), size - 1)
                if first == last:
                    line[first] += (right - left) * weight
                    continue
                line[first] += (first + 1 - left) * weight
                for px in range(first + 1, last):
                    line[px] += weight
                line[last] += (right - last) * weight
    return cover


def render(size):
    """RGBA pixels, straight alpha, each shape painted over what lies below it."""
    pixels = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    # Outlines never thinner than one pixel, so that the shapes stay apart at small sizes.
    stroke = max(STROKE, UNITS / size)
    for shape in drawing(stroke):
        if len(shape) > 2 and size < 32:
            continue
        colour, polygon = shape[0], shape[1]
        cover = coverage(polygon, size)
        for y in range(size):
            for x in range(size):
                a = min(cover[y][x], 1.0)
                if a <= 0.0:
                    continue
                r, g, b, below = pixels[y][x]
                out = a + below * (1 - a)
                mix = [(c * a + d * below * (1 - a)) / out for c, d in zip(colour, (r, g, b))]
                pixels[y][x] = (mix[0], mix[1], mix[2], out)
    return pixels


def png(pixels):
    size = len(pixels)
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes((round(r), round(g), round(b), round(a * 255)))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "data/icons"
    scalable = os.path.join(out, "hicolor", "scalable", "apps")
    os.makedirs(scalable, exist_ok=True)
    with open(os.path.join(scalable, NAME + ".svg"), "w") as f:
        f.write(svg())
    for size in SIZES:
        folder = os.path.join(out, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, NAME + ".png"), "wb") as f:
            f.write(png(render(size)))


if __name__ == "__main__":
    main()
