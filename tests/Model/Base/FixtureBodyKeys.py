#!/usr/bin/env python3
"""Data source of the key tables in LightingFixtureBodyTests.cpp and LightingFixtureAccessoryBodyTests.cpp.

Computes the mesh keys of fixture housings and accessories from the description of the keys alone: a 32-bit
state goes through one fold per 32-bit value, in the order the class documents; a fold is one SuperFastHash
round over the value's two 16-bit halves followed by the final avalanche. Floats enter by their float32 bit
patterns, colours as the bytes r, g, b, a read as one little-endian word."""

import struct

M = 0xFFFFFFFF


def fold(h, v):
    v &= M
    h = (h + (v & 0xFFFF)) & M
    h = ((h << 16) & M) ^ (((v >> 16) << 11) & M) ^ h
    h = (h + (h >> 11)) & M
    h ^= (h << 3) & M
    h = (h + (h >> 5)) & M
    h ^= (h << 4) & M
    h = (h + (h >> 17)) & M
    h ^= (h << 25) & M
    h = (h + (h >> 6)) & M
    return h


def bits(f):
    return struct.unpack("<I", struct.pack("<f", f))[0]


def rgba(r, g, b, a):
    return r | g << 8 | b << 16 | a << 24


def signed(h):
    return h - (1 << 32) if h >= 1 << 31 else h


def housing_key(origin, shape, color, width, height, length, aperture, connector):
    h = 0x0BE80795
    for c in origin:
        h = fold(h, bits(c))
    h = fold(h, shape)
    h = fold(h, rgba(*color))
    for c in origin:
        h = fold(h, bits(c))
    for f in (width, height, length, aperture):
        h = fold(h, bits(f))
    return fold(h, connector)


def accessory_key(kind, color, point, width, height, depths, rotation):
    h = 199755669
    h = fold(h, kind)
    h = fold(h, rgba(*color))
    for f in (*point, width, height, *depths, rotation):
        h = fold(h, bits(f))
    return h


HOUSINGS = [
    ((0.0, 0.0, 0.0), 0, (48, 48, 48, 0), 0.3, 0.3, 0.5, 0.25, 0),
    ((0.1, -0.2, 0.3), 200, (0x10, 0x20, 0x30, 0x80), 0.4, 0.2, 0.6, 0.15, 3),
    ((0.1, -0.2, 0.3), 200, (0x10, 0x20, 0x30, 0x80), 0.4, 0.2, 0.6, 0.15, 5),
    ((0.0, 0.25, 0.0), 1, (255, 0, 0, 255), 0.2, 0.1, 0.3, 0.12, 0),
    ((0.0, 0.25, 0.0), 1, (0, 0, 255, 255), 0.2, 0.1, 0.3, 0.12, 0),
    ((0.0, 0.0, -0.1), -7, (1, 2, 3, 4), 0.0, 0.5, 1.0, 0.0, -1),
]

ACCESSORIES = [
    (0, (0, 0, 0, 0), (0.0, 0.0, 0.0), 0.0, 0.0, (0.0, 0.0, 0.0, 0.0), 0.0),
    (4, (48, 48, 48, 0), (0.0, -0.25, 0.0), 0.2, 0.2, (0.0, 0.5, 1.0, 0.25), 30.0),
    (4, (48, 48, 48, 0), (0.0, -0.25, 0.0), 0.2, 0.2, (0.0, 0.5, 1.0, 0.5), 30.0),
    (1, (10, 20, 30, 255), (0.1, -0.3, 0.05), 0.2, 0.1, (0.0, 0.0, 0.0, 0.0), 0.0),
    (5, (200, 100, 50, 255), (0.0, -0.4, 0.0), 0.3, 0.3, (0.0, 0.0, 0.0, 0.0), -90.0),
]

if __name__ == "__main__":
    for row in HOUSINGS:
        print(row, hex(housing_key(*row)), signed(housing_key(*row)))
    for row in ACCESSORIES:
        print(row, hex(accessory_key(*row)), signed(accessory_key(*row)))
