#!/usr/bin/env python3
"""Draws the desktop's icons of Tessaly from the program's letter logo, a
white T with its shadow on a raised teal tile: dist/icons/tessaly-N.png at
each size the desktops ask for, and tessaly.svg for any other.

The logo's bitmap, resources/torvlogo.bmp (32 x 32, 16 colours), is drawn
here as rectangles on its 32-unit grid.  Each size is drawn afresh from
them, every edge on a whole pixel and every line at least one pixel wide,
so that the small icons keep the hard edges a scaled bitmap would blur.
The 32 px drawing must be the bitmap itself, pixel for pixel: the script
stops when the two differ.  Run it from anywhere after changing the logo."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
LOGO = os.path.join(HERE, "..", "resources", "torvlogo.bmp")
OUT = os.path.join(HERE, "icons")
SIZES = (16, 24, 32, 48, 64, 128, 256)
GRID = 32

TEAL = (0, 128, 128)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
BLACK = (0, 0, 0)

# The letter on the grid: (left, top, right, bottom), right and bottom outside.
BAR = (5, 5, 27, 9)
STEM = (13, 9, 19, 27)


def shapes(size):
    """The logo at size pixels as (colour, left, top, right, bottom), painted in order."""
    scale = size / GRID

    def at(unit):
        return int(unit * scale + 0.5)

    line = max(1, int(scale + 0.5))         # the bevel and the shadow
    bar = tuple(at(u) for u in BAR)
    stem = tuple(at(u) for u in STEM)
    return [
        (TEAL, 0, 0, size, size),
        # The raised tile: light above and left, dark below and right.
        (WHITE, 0, 0, size, line),
        (WHITE, 0, 0, line, size),
        (GREY, size - line, line, size, size),
        (GREY, line, size - line, size, size),
        # The T, and its shadow to the right of the bar and of the stem and under the stem.
        (WHITE,) + bar,
        (WHITE,) + stem,
        (BLACK, bar[2], bar[1] + line, bar[2] + line, bar[3] + line),
        (BLACK, stem[2], bar[3] + line, stem[2] + line, stem[3]),
        (BLACK, stem[0] + line, stem[3], stem[2] + line, stem[3] + line),
    ]


def draw(size):
    rows = [[TEAL] * size for _ in range(size)]
    for colour, left, top, right, bottom in shapes(size):
        for y in range(top, bottom):
            rows[y][left:right] = [colour] * (right - left)
    return rows


def svg():
    rects = "\n".join(
        f'  <rect x="{l}" y="{t}" width="{r - l}" height="{b - t}" fill="#{c[0]:02x}{c[1]:02x}{c[2]:02x}"/>'
        for c, l, t, r, b in shapes(GRID))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{GRID}" height="{GRID}" '
            f'viewBox="0 0 {GRID} {GRID}" shape-rendering="crispEdges">\n'
            f'  <title>Tessaly</title>\n{rects}\n</svg>\n')


def read_bmp(path):
    data = open(path, "rb").read()
    assert data[:2] == b"BM"
    bits_at = struct.unpack_from("<I", data, 10)[0]
    size, width, height, _, depth = struct.unpack_from("<IiiHH", data, 14)
    assert depth == 4, "the logo has 16 colours"
    palette = [tuple(data[14 + size + 4 * i + 2 - k] for k in range(3)) for i in range(16)]
    stride = ((width * depth + 31) // 32) * 4
    rows = []
    for y in range(abs(height)):
        row = data[bits_at + y * stride: bits_at + (y + 1) * stride]
        rows.append([palette[(row[x // 2] >> (4 if x % 2 == 0 else 0)) & 15] for x in range(width)])
    if height > 0:          # bottom-up, as most device-independent bitmaps
        rows.reverse()
    return rows


def write_png(path, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    open(path, "wb").write(png)


if draw(GRID) != read_bmp(LOGO):
    raise SystemExit("make_icons.py: the drawing at 32 px is no longer resources/torvlogo.bmp; "
                     "change its shapes with the logo")
os.makedirs(OUT, exist_ok=True)
for size in SIZES:
    write_png(os.path.join(OUT, f"tessaly-{size}.png"), draw(size))
open(os.path.join(OUT, "tessaly.svg"), "w").write(svg())
