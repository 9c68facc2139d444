#!/usr/bin/python3
"""Draws Tarvick.ico, the icon of ratedesk's file dialogs, in four sizes.

A rounded navy tile holding a white rate sheet: a header band, grid lines
and one cell marked red, the way ratedesk marks a rate that needs a look.
Written with the standard library only: each image is a 32-bit BGRA DIB with
its AND mask, the form every ICO reader understands.
"""
import struct
import sys

NAVY = (0x1F, 0x3A, 0x5F, 255)
TEAL = (0x2A, 0x9D, 0x8F, 255)
WHITE = (0xFF, 0xFF, 0xFF, 255)
GRID = (0xB8, 0xC4, 0xD0, 255)
RED = (0xE6, 0x39, 0x46, 255)
CLEAR = (0, 0, 0, 0)


def inside_rounded(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def pixel(x, y, n):
    # Work in a 64-unit design space, sampled at the pixel's centre.
    u = (x + 0.5) * 64.0 / n
    v = (y + 0.5) * 64.0 / n
    if not inside_rounded(u, v, 1, 1, 63, 63, 12):
        return CLEAR
    if not (12 <= u <= 52 and 10 <= v <= 54):
        return NAVY
    if v <= 20:
        return TEAL
    col = int((u - 12) // 10)
    row = int((v - 20) // 8.5)
    if col == 2 and row == 2:
        return RED
    on_line = (u - 12) % 10 < 1.2 or (v - 20) % 8.5 < 1.2
    return GRID if on_line else WHITE


def dib(n):
    rows = []
    for y in range(n - 1, -1, -1):  # bottom-up
        rows.append(b"".join(struct.pack("BBBB", p[2], p[1], p[0], p[3]) for p in (pixel(x, y, n) for x in range(n))))
    xor = b"".join(rows)
    mask_row = ((n + 31) // 32) * 4
    and_mask = bytes(mask_row * n)  # alpha decides; the mask stays clear
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def main(path):
    sizes = [16, 32, 48, 64]
    images = [dib(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Tarvick.ico")
