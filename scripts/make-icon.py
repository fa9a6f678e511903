#!/usr/bin/env python3
"""Draws Kestrin's icon: a 32 x 32 picture in 16 colours, written as a Windows icon file
(one 4-bit image with its AND mask, 766 bytes). Run it to remake src/gui/kestrin.ico."""
import struct
import sys

W = H = 32
# The classic 16-colour palette (index: B, G, R, 0).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]  # as (R, G, B)
BLACK, DGRAY, LGRAY, WHITE, NAVY, BLUE, YELLOW, OLIVE = 0, 8, 7, 15, 4, 12, 11, 3

pixels = [[None] * W for _ in range(H)]  # None: transparent


def rect(x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pixels[y][x] = c


def sheet(x0, y0, fill):
    """A sheet of paper with a folded corner and a few lines of text."""
    x1, y1 = x0 + 15, y0 + 19
    rect(x0, y0, x1, y1, BLACK)
    rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)
    for i in range(5):  # folded corner
        for j in range(5 - i):
            pixels[y0 + i][x1 - j] = None
        pixels[y0 + i][x1 - 5 + i] = BLACK
        rect(x1 - 5 + i + 1, y0 + 5, x1 - 1, y0 + 5, BLACK) if i == 4 else None
    for j in range(5):
        pixels[y0 + 5][x1 - 4 + j] = BLACK
        pixels[y0 + j][x1 - 4 + j] = BLACK
    for k, row in enumerate(range(y0 + 8, y1 - 2, 3)):
        rect(x0 + 3, row, x1 - 3 - (k % 2) * 3, row, DGRAY)


sheet(1, 1, LGRAY)
sheet(15, 11, WHITE)
# The arrow from the first sheet to the second.
for i in range(7):
    rect(8 + i, 22 + i // 2, 9 + i, 23 + i // 2, BLUE)
rect(10, 25, 17, 27, NAVY)
for i in range(5):
    rect(13 + i, 21 + i, 13 + i, 31 - i, NAVY)
rect(2, 26, 10, 27, YELLOW)
rect(2, 28, 8, 29, OLIVE)


def build():
    xor = bytearray()
    andmask = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up rows
        row = pixels[y]
        for x in range(0, W, 2):
            a = row[x] if row[x] is not None else 0
            b = row[x + 1] if row[x + 1] is not None else 0
            xor.append((a << 4) | b)
        bits = 0
        for x in range(W):
            bits = (bits << 1) | (1 if row[x] is None else 0)
        andmask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, W, H * 2, 1, 4, 0, len(xor) + len(andmask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    image = header + palette + bytes(xor) + bytes(andmask)
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", W, H, 16, 0, 1, 4, len(image), 6 + 16)
    return icondir + entry + image


data = build()
assert len(data) == 766, len(data)
out = sys.argv[1] if len(sys.argv) > 1 else "src/gui/kestrin.ico"
with open(out, "wb") as f:
    f.write(data)
