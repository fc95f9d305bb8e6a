#!/usr/bin/env python3
"""Data source of the body-hash table in WizardTests.cpp.

Computes the keys under which set pieces share their part bodies from the description of the hash alone: the
state starts at 0x5E81C8ED and takes one SuperFastHash fold per value, each with the previous result as its initial
value: the kind's type id, the parameters in the kind's hash order (floats by their float32 bits, counts as
int32, flags as one byte) and, for kinds of several parts, the part identifier. A fold of one 4-byte value is one
round over its two 16-bit halves, a fold of one byte the tail step of one byte; each ends with the final avalanche. Printed as the int32 keys the store holds."""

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


def fold_byte(h, b):
    h = (h + b) & M
    h ^= (h << 10) & M
    h = (h + (h >> 1)) & M
    return avalanche(h)


class Int(int):
    """A whole-number value: hashed as its int32 bits, not as a float."""


class Flag:
    """A bool: hashed as one byte."""

    def __init__(self, value):
        self.value = 1 if value else 0


def key(type_id, values, part=None):
    h = fold(SEED, type_id)
    for v in values:
        if isinstance(v, Flag):
            h = fold_byte(h, v.value)
        elif isinstance(v, Int):
            h = fold(h, v)
        else:
            h = fold(h, bits(v))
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
    ("arch", key(0x200000, [3.0, 0.5, 5.0, 0.5, 90.0, 1.0])),
    ("curtain", key(0x230000, [4.0, 2.5, 0.3])),
    ("cylinder", key(0x240000, [1.0, 1.0, 2.0, Int(10), 0.0, 0.0])),
    ("cylinder hull", key(0x250000, [2.0, 2.0, 0.5, 0.5, 90.0, 2.0, Int(10)])),
    ("sphere hull", key(0x2A0000, [2.0, 2.0, 2.0, 0.01, 90.0, 90.0, 0.0, Int(15), Int(15)])),
    ("stage deck deck", key(0x2B0000, [Int(0), 2.0, 1.0, 0.1, 1.0], 0x2B0001)),
    ("stage deck support", key(0x2B0000, [Int(0), 2.0, 1.0, 0.1, 1.0], 0x2B0002)),
    ("staircase", key(0x2C0000, [3.0, 2.0, 2.0, 5.0, 0.0, 0.5, Int(15), Flag(True)])),
    ("staircase without sides", key(0x2C0000, [3.0, 2.0, 2.0, 5.0, 0.0, 0.5, Int(15), Flag(False)])),
]

if __name__ == "__main__":
    for name, value in ROWS:
        print(f"{name}: 0x{value:08X}")
