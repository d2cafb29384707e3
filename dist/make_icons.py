#!/usr/bin/env python3
"""Makes the desktop entry's icons from the program's own letter logo,
resources/torvlogo.bmp (32 x 32, 4 bits per pixel): tessaly-32.png as it
is and tessaly-64.png with every pixel doubled, so that the logo keeps its
hard edges.  Run it from anywhere after changing the logo."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
LOGO = os.path.join(HERE, "..", "resources", "torvlogo.bmp")


def read_bmp(path):
    data = open(path, "rb").read()
    assert data[:2] == b"BM"
    bits_at = struct.unpack_from("<I", data, 10)[0]
    header = struct.unpack_from("<IiiHH", data, 14)
    size, width, height, _, depth = header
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


def doubled(rows):
    out = []
    for row in rows:
        wide = [px for px in row for _ in range(2)]
        out += [wide, list(wide)]
    return out


logo = read_bmp(LOGO)
write_png(os.path.join(HERE, "tessaly-32.png"), logo)
write_png(os.path.join(HERE, "tessaly-64.png"), doubled(logo))
