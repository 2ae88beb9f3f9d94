#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the spin field's arrow images, 9 x 6 black triangles on a clear
background, and their twice-as-large twins for high-density displays."""
import struct
import sys
import zlib
from pathlib import Path

UP = [
    ".........",
    "....#....",
    "...###...",
    "..#####..",
    ".#######.",
    ".........",
]


def png(rows, scale):
    width, height = len(rows[0]) * scale, len(rows) * scale
    raw = bytearray()
    for row in rows:
        line = bytearray([0])  # filter type: none
        for ch in row:
            pixel = bytes([0, 0, 0, 255]) if ch == "#" else bytes([0, 0, 0, 0])
            line += pixel * scale
        raw += bytes(line) * scale

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main(out_dir):
    out = Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    down = list(reversed(UP))
    for name, rows in (("SPINUP", UP), ("SPINDOWN", down)):
        (out / f"{name}.png").write_bytes(png(rows, 1))
        (out / f"{name}@2x.png").write_bytes(png(rows, 2))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "classlib/images")
