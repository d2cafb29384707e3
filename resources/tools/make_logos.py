#!/usr/bin/env python3
"""Draws the saver's two logo bitmaps: vexal.bmp (72 x 36, the partner's
word-mark) and torvlogo.bmp (32 x 32, the maker's letter logo).

Both are 4 bits per pixel, uncompressed, with a 40-byte info header and the
16-colour table of the old VGA palette.  Run it from anywhere; it writes the
files next to the resource script.  The build uses the committed files."""
import os
import struct

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_BLUE, TEAL, GREY, DARK_GREY = 0, 4, 6, 7, 8
RED, YELLOW, WHITE = 9, 11, 15

# 5 x 7 letter shapes of our own.
LETTERS = {
    "V": ["X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."],
    "E": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"],
    "X": ["X...X", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "X...X"],
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "L": ["X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"],
}


def write_bmp(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    row_bytes = ((width * 4 + 31) // 32) * 4
    rows = []
    for row in reversed(pixels):          # bottom-up
        data = bytearray()
        for i in range(0, width, 2):
            hi = row[i]
            lo = row[i + 1] if i + 1 < width else 0
            data.append((hi << 4) | lo)
        data += b"\0" * (row_bytes - len(data))
        rows.append(bytes(data))
    bits = b"".join(rows)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(bits), 2835, 2835, 16, 0)
    with open(path, "wb") as f:
        f.write(header + info + table + bits)


def vexal():
    w, h = 72, 36
    px = [[DARK_BLUE] * w for _ in range(h)]
    for x in range(w):                    # a frame and a red rule under the letters
        px[0][x] = px[h - 1][x] = DARK_GREY
        px[29][x] = px[30][x] = RED if 4 <= x < w - 4 else DARK_BLUE
    for y in range(h):
        px[y][0] = px[y][w - 1] = DARK_GREY
    sx, sy = 2, 3                         # letters 10 x 21 pixels
    left, top = 5, 5
    for n, ch in enumerate("VEXAL"):
        for r, line in enumerate(LETTERS[ch]):
            for c, mark in enumerate(line):
                if mark != "X":
                    continue
                for dy in range(sy):
                    for dx in range(sx):
                        x = left + n * 13 + c * sx + dx
                        y = top + r * sy + dy
                        px[y][x] = YELLOW
                        if y + 1 < 29 and x + 1 < w - 1 and px[y + 1][x + 1] == DARK_BLUE:
                            px[y + 1][x + 1] = BLACK  # a drop shadow
    return px


def torvlogo():
    n = 32
    px = [[TEAL] * n for _ in range(n)]
    for i in range(n):                    # a bevelled square
        px[0][i] = px[i][0] = WHITE
        px[n - 1][i] = px[i][n - 1] = DARK_GREY
    for y in range(5, 9):                 # the T's bar
        for x in range(5, 27):
            px[y][x] = WHITE
    for y in range(9, 27):                # its stem
        for x in range(13, 19):
            px[y][x] = WHITE
    for y in range(6, 10):                # shadow right of the bar, then of the stem and below
        if px[y][27] == TEAL:
            px[y][27] = BLACK
    for x in range(14, 20):
        px[27][x] = BLACK
    for y in range(10, 28):
        if px[y][19] == TEAL:
            px[y][19] = BLACK
    return px


here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
write_bmp(os.path.join(here, "vexal.bmp"), vexal())
write_bmp(os.path.join(here, "torvlogo.bmp"), torvlogo())
