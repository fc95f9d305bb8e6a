#!/usr/bin/env python3
"""Data source of the geometry-hash table in TrussGeometryTests.cpp. Computes the content key of truss parameters
from the description of the key alone: a 32-bit value starts at 0x5E81C8ED and takes, word by word, the type,
endings, the vertical, top and bottom bracing patterns, the colour (bytes b, g, r, a as one little-endian word)
and the IEEE-754 single-precision bit patterns of tube diameter, brace diameter, section width, section height,
section length, circle angle, circle diameter and the six corner lengths (north, east, south, west, down, up).
Each word v goes through one round of the SuperFastHash loop over its two 16-bit halves and the final avalanche:
    h += v & 0xFFFF;  h ^= (h << 16) ^ ((v >> 16) << 11);  h += h >> 11
    h ^= h << 3;  h += h >> 5;  h ^= h << 4;  h += h >> 17;  h ^= h << 25;  h += h >> 6
The cases are those of the test, in its order."""

import struct

M = 0xFFFFFFFF


def bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def mix(h, v):
    h = (h + (v & 0xFFFF)) & M
    h ^= ((h << 16) & M) ^ (((v >> 16) << 11) & M)
    h = (h + (h >> 11)) & M
    h ^= (h << 3) & M
    h = (h + (h >> 5)) & M
    h ^= (h << 4) & M
    h = (h + (h >> 17)) & M
    h ^= (h << 25) & M
    h = (h + (h >> 6)) & M
    return h


def key(type_=0, endings=0, vertical=0, top=0, bottom=0, bgra=(220, 200, 200, 0), tube=0.05, brace=0.02,
        width=0.34, height=0.34, length=2.0, angle=0.0, diameter=6.0, corners=(0, 0, 0, 0, 0, 0)):
    h = 0x5E81C8ED
    for word in (type_, endings, vertical, top, bottom):
        h = mix(h, word & M)
    b, g, r, a = bgra
    h = mix(h, b | g << 8 | r << 16 | a << 24)
    for value in (tube, brace, width, height, length, angle, diameter) + tuple(corners):
        h = mix(h, bits(value))
    return h


CASES = [
    ("the defaults", {}),
    ("type 400", {"type_": 400}),
    ("a curved bar", {"type_": 100, "angle": 90.0}),
    ("a corner with arms", {"type_": 401, "length": 0.0, "corners": (0.5, 0.5, 0, 0, 0, 0)}),
    ("bracings, endings and a negative type", {"type_": -7, "endings": 3, "vertical": 1, "top": 2, "bottom": 3}),
    ("another colour", {"type_": 400, "bgra": (1, 2, 3, 255)}),
]

if __name__ == "__main__":
    for name, arguments in CASES:
        print('{"%s", 0x%08X},' % (name, key(**arguments)))
