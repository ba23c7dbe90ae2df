#!/usr/bin/env python3
"""Writes small raw bitmap records (one per pixel format, some with palette or alpha) as seeds
for fuzz_rawrecord. Usage: make_raw_seeds.py <folder>"""
import struct
import sys

BITS = {1: 1, 2: 8, 3: 8, 4: 16, 5: 24, 6: 32, 7: 32, 8: 48, 9: 24, 10: 32}


def record(fmt, w, h, palette=0, alpha=False):
    row = (w * BITS[fmt] + 31) // 32 * 4
    out = b"TVKBITMAPRAW" + struct.pack("<ii", 13610, palette) + bytes(range(palette * 3))
    out += struct.pack("<iiBBidd", w, h, fmt, 0, palette, 0.0, 1.0)
    out += struct.pack("<iiiBii", 0, 0, 0, 0, 0, 32)
    out += bytes((i * 7) & 255 for i in range(row * h))
    out += bytes([1 if alpha else 0])
    if alpha:
        out += bytes((i * 13) & 255 for i in range((w + 3) // 4 * 4 * h)) + b"\0"
    return out


folder = sys.argv[1]
for fmt in BITS:
    with open(f"{folder}/fmt{fmt}.raw", "wb") as f:
        f.write(record(fmt, 5, 3, palette=4 if fmt == 2 else 0, alpha=fmt == 5))
