#!/usr/bin/env python3
"""Data source of the hash table in PlotSymbolTests.cpp. Works out the content hash of small plot symbols from the
description of the hash alone: the value starts at 1585563885 (0x5E81C8ED); per shape, in drawing order, one round
over the shape type t taken as an unsigned 32-bit number (h += t & 0xFFFF; h = (h << 16) ^ ((t >> 16) << 11) ^ h;
h += h >> 11), then the final avalanche (h ^= h << 3; h += h >> 5; h ^= h << 4; h += h >> 17; h ^= h << 25;
h += h >> 6), then SuperFastHash continued from h over the points' raw bytes (x then y, little-endian 32-bit floats,
8 bytes a point): pairs of 16-bit halves per 4 bytes and the same avalanche at the end; a shape without points
leaves h as it is after its avalanche. All arithmetic modulo 2^32.

Run it to print the table rows."""

import struct

M = 0xFFFFFFFF


def avalanche(h):
    h ^= (h << 3) & M
    h = (h + (h >> 5)) & M
    h ^= (h << 4) & M
    h = (h + (h >> 17)) & M
    h ^= (h << 25) & M
    h = (h + (h >> 6)) & M
    return h


def round4(h, low, high):
    h = (h + low) & M
    h = ((h << 16) & M) ^ ((high << 11) & M) ^ h
    return (h + (h >> 11)) & M


def points_hash(h, points):
    data = b"".join(struct.pack("<ff", x, y) for x, y in points)
    if not data:
        return h
    for i in range(0, len(data), 4):
        low = data[i] | (data[i + 1] << 8)
        high = data[i + 2] | (data[i + 3] << 8)
        h = round4(h, low, high)
    return avalanche(h)


def symbol_hash(shapes):
    h = 1585563885
    for shape_type, points in shapes:
        t = shape_type & M
        h = avalanche(round4(h, t & 0xFFFF, t >> 16))
        h = points_hash(h, points)
    return h


CASES = [
    ("no shapes", []),
    ("polyline (0, 0) (1, 0)", [(1, [(0, 0), (1, 0)])]),
    ("polygon without points", [(0, [])]),
    ("triangle then segment", [(0, [(0, 0), (1, 0), (0.5, 1)]), (1, [(-1, -2), (3, 4)])]),
    ("segment then triangle", [(1, [(-1, -2), (3, 4)]), (0, [(0, 0), (1, 0), (0.5, 1)])]),
    ("type -1 with one point", [(-1, [(0.25, -0.5)])]),
    ("type 0x12345 twice without points", [(0x12345, []), (0x12345, [])]),
]

if __name__ == "__main__":
    for name, shapes in CASES:
        print(f'    // {name}\n    0x{symbol_hash(shapes):08X},')
