#!/usr/bin/env python3
"""Data source of the body-hash table in WizardTests.cpp.

Computes the keys under which set pieces share their part bodies from the description of the hash alone: the
state starts at 0x5E81C8ED and takes one SuperFastHash fold per value, each with the previous result as its initial
value: the kind's type id, the parameters in the kind's hash order (floats by their float32 bits) and, for kinds of
several parts, the part identifier. A fold of one 4-byte value is one round over its two 16-bit halves, then the
final avalanche. Printed as the int32 keys the store holds."""

import struct

M = 0xFFFFFFFF
SEED = 0x5E81C8ED


def avalanche(h):
    h ^= (h << 3) & M
    h = (h + (h >> 5)) & M
    h ^= (h << 4) & M
    h = (h + (h >> 17)) & M
    h ^= (h << 25) & M
    h = (h + (h >> 6)) & M
    return h


def fold(h, v):
    v &= M
    h = (h + (v & 0xFFFF)) & M
    h = ((h << 16) & M) ^ (((v >> 16) << 11) & M) ^ h
    h = (h + (h >> 11)) & M
    return avalanche(h)


def bits(f):
    return struct.unpack("<I", struct.pack("<f", f))[0]


def key(type_id, floats, part=None):
    h = fold(SEED, type_id)
    for f in floats:
        h = fold(h, bits(f))
    if part is not None:
        h = fold(h, part)
    return h


ROWS = [
    ("box 2 x 2 x 2", key(0x220000, [2.0, 2.0, 2.0])),
    ("box 1 x 2 x 3", key(0x220000, [1.0, 2.0, 3.0])),
    ("triangle 2, 2, 2, 1", key(0x2D0000, [2.0, 2.0, 2.0, 1.0])),
    ("black box floor", key(0x210000, [15.0, 7.0, 15.0], 0x210001)),
    ("black box walls", key(0x210000, [15.0, 7.0, 15.0], 0x210002)),
    ("speaker cabinet", key(0x290000, [0.34, 0.54, 0.91, 0.76], 0x290001)),
    ("speaker front", key(0x290000, [0.34, 0.54, 0.91, 0.76], 0x290002)),
    ("proscenium floor", key(0x280000, [20, 20, 8, 16, 2, 6, 12, 4], 0x280001)),
    ("proscenium wall", key(0x280000, [20, 20, 8, 16, 2, 6, 12, 4], 0x280002)),
]

if __name__ == "__main__":
    for name, value in ROWS:
        print(f"{name}: 0x{value:08X}")
