#!/usr/bin/env python3
"""Data source of the key tables in PhotometricDataImageTests.cpp and IesDataTests.cpp, worked out from the
description of the keys alone: a table's content hash starts at 0x5E81C8ED and takes one SuperFastHash step over
the 4 little-endian bytes of its photometric type, then one over the raw floats of the horizontal angles, of the
vertical angles and of the samples (an empty array is no step). An image key chains SuperFastHash steps from
0x5E81C8ED over little-endian values (synthetic: type, 128, the aspect's float bytes, the outer flag as one byte;
table: its hash, a, b, 128, kind) and makes the final state a version 5 identifier with Python's uuid.uuid5 over
the namespace and the state's 4 little-endian bytes. Prints the rows the tests hold."""

import struct
import uuid

M = 0xFFFFFFFF
SEED = 0x5E81C8ED
APERTURE_NAMESPACE = uuid.UUID("E508B0A9-18B4-4320-9BCF-D9E1725A0476")
IES_NAMESPACE = uuid.UUID("EC74A3CE-DBA0-4FBE-9D3C-904C85601432")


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


def table_hash(photometric_type, vertical, horizontal, samples):
    h = superfasthash(SEED, struct.pack("<i", photometric_type))
    for array in (horizontal, vertical, samples):
        h = superfasthash(h, floats(array))
    return h


def uuid5_of_bytes(namespace, name):
    try:
        return uuid.uuid5(namespace, name)  # Python 3.12 takes the name as bytes
    except TypeError:
        # Older versions encode a text name only; the same bytes reach SHA-1 when they follow the namespace's.
        class Prefixed:
            bytes = namespace.bytes + name

        return uuid.uuid5(Prefixed, "")


def aperture_key(aperture_type, aspect, outer):
    h = SEED
    for part in (struct.pack("<i", aperture_type), struct.pack("<I", 128), struct.pack("<f", aspect),
                 bytes([1 if outer else 0])):
        h = superfasthash(h, part)
    return uuid5_of_bytes(APERTURE_NAMESPACE, struct.pack("<I", h))


def ies_key(hash_value, a, b, kind):
    h = SEED
    for part in (struct.pack("<I", hash_value), struct.pack("<f", a), struct.pack("<f", b), struct.pack("<I", 128),
                 struct.pack("<i", kind)):
        h = superfasthash(h, part)
    return uuid5_of_bytes(IES_NAMESPACE, struct.pack("<I", h))


# The tables of the tests: (name, type, vertical angles, horizontal angles, samples).
TABLES = [
    ("Small", 1, [0, 10, 20], [0, 90], [1, 0.5, 0, 1, 0.4, 0]),
    ("SmallType2", 2, [0, 10, 20], [0, 90], [1, 0.5, 0, 1, 0.4, 0]),
    ("Empty", 0, [], [], []),
    ("VerticalOnly", 3, [0, 5], [], []),
    ("SamplesOnly", 1, [], [], [2.5]),
]

APERTURES = [(0, 1.0, False), (0, 1.0, True), (1, 1.0, False), (4, 2.0, False), (7, 0.5, True), (13, 1.0, False),
             (-1, 1.0, False)]

IES_REQUESTS = [("Small", 20.0, 40.0, 0), ("Small", 20.0, 40.0, 3), ("SmallType2", 20.0, 40.0, 0),
                ("Small", 25.5, 51.0, 1)]

if __name__ == "__main__":
    hashes = {}
    print("// table hashes")
    for name, t, v, h, s in TABLES:
        hashes[name] = table_hash(t, v, h, s)
        print(f"{{\"{name}\", 0x{hashes[name]:08X}u}},")
    print("// aperture keys: type, aspect, outer, key")
    for t, aspect, outer in APERTURES:
        print(f"{{{t}, {aspect}f, {str(outer).lower()}, u\"{aperture_key(t, aspect, outer)}\"}},")
    print("// table image keys: table, a, b, kind, key")
    for name, a, b, kind in IES_REQUESTS:
        print(f"{{\"{name}\", {a}f, {b}f, {kind}, u\"{ies_key(hashes[name], a, b, kind)}\"}},")
