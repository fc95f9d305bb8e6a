#!/usr/bin/env python3
"""Data source of the content-hash table in BodyModelTests.cpp. Computes the content hash of small body models
from the description of the hash alone: a 32-bit state starts at 0xdde5bd23 and goes through one SuperFastHash
step per item (per polygon block: the colour word R<<24 | G<<16 | B<<8 | A as 4 little-endian bytes, the 16
canonical bytes of the image identity or of the nil identity, the polygon count as 4 little-endian bytes; then the
raw bytes of the positions, normals, texture coordinates, edge flags and lines, each buffer one step, an empty
buffer no step). The models here are the ones the test builds through the test-file writer."""

import struct

M = 0xFFFFFFFF


def superfasthash(state, data):
    """Paul Hsieh's SuperFastHash with the running value started from state; no data leaves state unchanged."""
    if not data:
        return state
    h = state
    n = len(data)
    i = 0

    def get16(k):
        return data[k] | (data[k + 1] << 8)

    def signed(b):
        return (b - 256 if b >= 128 else b) & M

    for _ in range(n >> 2):
        h = (h + get16(i)) & M
        tmp = ((get16(i + 2) << 11) ^ h) & M
        h = ((h << 16) ^ tmp) & M
        i += 4
        h = (h + (h >> 11)) & M
    rem = n & 3
    if rem == 3:
        h = (h + get16(i)) & M
        h ^= (h << 16) & M
        h ^= (signed(data[i + 2]) << 18) & M
        h = (h + (h >> 11)) & M
    elif rem == 2:
        h = (h + get16(i)) & M
        h ^= (h << 11) & M
        h = (h + (h >> 17)) & M
    elif rem == 1:
        h = (h + signed(data[i])) & M
        h ^= (h << 10) & M
        h = (h + (h >> 1)) & M
    h ^= (h << 3) & M
    h = (h + (h >> 5)) & M
    h ^= (h << 4) & M
    h = (h + (h >> 17)) & M
    h ^= (h << 25) & M
    h = (h + (h >> 6)) & M
    return h


def floats(values):
    return b"".join(struct.pack("<f", v) for v in values)


def content_hash(blocks, triangles, lines):
    """blocks: (r, g, b, a, image identity bytes or None, count); triangles: (positions[3], normals[3],
    coordinates[3], edge flags[3]); lines: (start, end, (r, g, b, a))."""
    h = 0xDDE5BD23
    for r, g, b, a, image, count in blocks:
        h = superfasthash(h, struct.pack("<I", (r << 24) | (g << 16) | (b << 8) | a))
        h = superfasthash(h, image if image else bytes(16))
        h = superfasthash(h, struct.pack("<I", count))
    positions = b"".join(floats(p) for t in triangles for p in t[0])
    normals = b"".join(floats(n) for t in triangles for n in t[1])
    coordinates = b"".join(floats(c) for t in triangles for c in t[2])
    flags = bytes(f for t in triangles for f in t[3])
    # A line lies as start, end and the colour bytes blue, green, red, alpha.
    line_bytes = b"".join(floats(s) + floats(e) + bytes((c[2], c[1], c[0], c[3])) for s, e, c in lines)
    for part in (positions, normals, coordinates, flags, line_bytes):
        h = superfasthash(h, part)
    return h


UP = (0.0, 0.0, 1.0)
T0 = ((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0))
T1 = ((1.0, 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 0.0))
T2 = ((0.0, 0.0, 2.0), (2.0, 0.0, 2.0), (0.0, 2.0, 2.0))
TRI0 = (T0, (UP, UP, UP), ((0.0, 0.0), (1.0, 0.0), (0.0, 1.0)), (1, 0, 1))
TRI1 = (T1, (UP, UP, UP), ((1.0, 0.0), (1.0, 1.0), (0.0, 1.0)), (0, 1, 1))
TRI2 = (T2, (UP, UP, UP), ((0.5, 0.25), (0.0, 0.0), (2.0, 2.0)), (1, 1, 1))
LINE = ((-1.0, 0.5, 0.0), (3.0, 0.5, 4.0), (1, 2, 3, 4))
RED = (255, 0, 0, 255)
GREY = (200, 200, 200, 255)
IMAGE_A = bytes.fromhex("00112233445566778899AABBCCDDEEFF")
IMAGE_B = bytes.fromhex("F0112233445566778899AABBCCDDEEFF")

CASES = {
    "empty": ([], [], []),
    "one triangle": ([(10, 20, 30, 40, None, 1)], [TRI0], []),
    "two blocks and a line": ([(*GREY, None, 1), (*RED, None, 1)], [TRI0, TRI1], [LINE]),
    "only a line": ([], [], [LINE]),
    # Blocks red, grey, red as read; the merge puts the grey block first (its colour word is smaller) and joins the
    # two red blocks, their triangles in the order read.
    "red grey red as read": ([(*RED, None, 1), (*GREY, None, 1), (*RED, None, 1)], [TRI0, TRI1, TRI2], []),
    "red grey red merged": ([(*GREY, None, 1), (*RED, None, 2)], [TRI1, TRI0, TRI2], []),
    # Triangles read with images A, A, B, A (the image identities below): blocks A, B, A as read; the merge puts
    # A before B (A's identity is smaller) and joins the A triangles in the order read.
    "images A A B A as read": ([(*GREY, IMAGE_A, 2), (*GREY, IMAGE_B, 1), (*GREY, IMAGE_A, 1)],
                               [TRI0, TRI1, TRI2, TRI0], []),
    "images A A B A merged": ([(*GREY, IMAGE_A, 3), (*GREY, IMAGE_B, 1)], [TRI0, TRI1, TRI0, TRI2], []),
}

if __name__ == "__main__":
    for name, (blocks, triangles, lines) in CASES.items():
        print(f'{{"{name}", 0x{content_hash(blocks, triangles, lines):08X}u}},')
