#!/usr/bin/env python3
"""Writes the hostile GIF fixtures of this folder, one per failure class (python3 make_hostile.py).

Each file is tiny and hand-made; tests/gif/gif_hostile_test.cpp holds what reading each must give.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def pack(codes, m):
    """Packs LZW codes least significant bit first with the widths a decoder expects."""
    clear, end = 1 << m, (1 << m) + 1
    width, avail, first = m + 1, clear + 2, True
    acc = bits = 0
    out = bytearray()
    for c in codes:
        acc |= c << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
        if c == clear:
            width, avail, first = m + 1, clear + 2, True
        elif c == end:
            pass
        elif first:
            first = False
        else:
            if avail < 4096:
                avail += 1
                if avail == (1 << width) and width < 12:
                    width += 1
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data, terminate=True):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    if terminate:
        out.append(0)
    return bytes(out)


def head(w, h, colors=((0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 0, 255))):
    bits = max(1, (len(colors) - 1).bit_length())
    table = b"".join(bytes(c) for c in colors) + bytes(3 * ((1 << bits) - len(colors)))
    return b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80 | (bits - 1), 0, 0) + table


def image(x, y, w, h, m, data, terminate=True):
    return (b"\x2c" + struct.pack("<HHHHB", x, y, w, h, 0) + bytes([m]) +
            sub_blocks(data, terminate))


def gce(disposal=1, transparent=None):
    flags = (disposal << 2) | (1 if transparent is not None else 0)
    return b"\x21\xf9\x04" + struct.pack("<BHB", flags, 0, transparent or 0) + b"\x00"


def pixels(n, m=2):
    """n literal pixels of colour 1 with a clear code first and the end code last."""
    return pack([1 << m] + [1] * n + [(1 << m) + 1], m)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    # Code 7 after clear and one literal, when the next free code is 6.
    write("lzw-code-beyond-table.gif",
          head(4, 1) + image(0, 0, 4, 1, 2, pack([4, 0, 7, 5], 2)) + b"\x3b")
    # Data that starts with a literal instead of a clear code.
    write("first-code-not-clear.gif",
          head(2, 2) + image(0, 0, 2, 2, 2, pack([1, 2, 3, 0, 5], 2)) + b"\x3b")
    # 5000 codes with no clear: the table fills at 4096 and the width must stay at 12 bits.
    m = 2
    codes = [1 << m] + [i % 4 for i in range(5000)] + [(1 << m) + 1]
    write("code-size-12-overflow.gif", head(100, 50) + image(0, 0, 100, 50, m, pack(codes, m)) + b"\x3b")
    write("lzw-code-size-zero.gif", head(2, 1) + image(0, 0, 2, 1, 0, b"\x01\x01") + b"\x3b")
    write("lzw-code-size-12.gif", head(2, 1) + image(0, 0, 2, 1, 12, b"\x01\x01") + b"\x3b")
    # Frames beyond the logical screen: larger than it, and placed far outside it.
    write("frame-larger-than-screen.gif",
          head(2, 2) + gce() + image(0, 0, 4, 4, 2, pixels(16)) +
          gce() + image(0, 0, 1, 1, 2, pixels(1)) + b"\x3b")
    write("frame-outside-screen.gif",
          head(2, 2) + gce() + image(0, 0, 2, 2, 2, pixels(4)) +
          gce() + image(60000, 60000, 2, 2, 2, pixels(4)) + b"\x3b")
    # Two one-pixel frames on a 65535 x 65535 screen: the composed screen is refused.
    write("tiny-file-claims-65535x65535-screen.gif",
          head(65535, 65535) + gce() + image(0, 0, 1, 1, 2, pixels(1)) +
          gce() + image(1, 1, 1, 1, 2, pixels(1)) + b"\x3b")
    # The same below the pixel limit: refused because 72 bytes cannot back 256 million pixels.
    write("tiny-file-claims-16000x16000-screen.gif",
          head(16000, 16000) + gce() + image(0, 0, 1, 1, 2, pixels(1)) +
          gce() + image(1, 1, 1, 1, 2, pixels(1)) + b"\x3b")
    # One frame claiming 65535 x 65535 pixels from six bytes of data.
    write("frame-claims-65535x65535-from-six-bytes.gif",
          head(65535, 65535) + image(0, 0, 65535, 65535, 2, pixels(4)) + b"\x3b")
    write("missing-trailer.gif", head(2, 2) + image(0, 0, 2, 2, 2, pixels(4)))
    write("missing-block-terminator.gif",
          head(2, 2) + image(0, 0, 2, 2, 2, pixels(4), terminate=False))
    # A comment extension whose sub-block runs past the end of the file.
    write("comment-runs-past-end.gif",
          head(2, 2) + image(0, 0, 2, 2, 2, pixels(4)) + b"\x21\xfe\xf0cut")


if __name__ == "__main__":
    main()
