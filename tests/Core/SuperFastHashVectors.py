#!/usr/bin/env python3
"""Data source of SuperFastHashTests.cpp: Paul Hsieh's SuperFastHash as published (16-bit little-endian reads,
signed char tails), with the running value started from a given state instead of the length. Prints the table
rows: seed, bytes, expected state."""


def superfasthash(state, data):
    m = 0xFFFFFFFF
    if not data:
        return state
    h = state
    n = len(data)
    rem = n & 3
    i = 0

    def get16(k):
        return data[k] | (data[k + 1] << 8)

    def signed(b):
        return (b - 256 if b >= 128 else b) & m

    for _ in range(n >> 2):
        h = (h + get16(i)) & m
        tmp = ((get16(i + 2) << 11) ^ h) & m
        h = ((h << 16) ^ tmp) & m
        i += 4
        h = (h + (h >> 11)) & m
    if rem == 3:
        h = (h + get16(i)) & m
        h ^= (h << 16) & m
        h ^= (signed(data[i + 2]) << 18) & m
        h = (h + (h >> 11)) & m
    elif rem == 2:
        h = (h + get16(i)) & m
        h ^= (h << 11) & m
        h = (h + (h >> 17)) & m
    elif rem == 1:
        h = (h + signed(data[i])) & m
        h ^= (h << 10) & m
        h = (h + (h >> 1)) & m
    h ^= (h << 3) & m
    h = (h + (h >> 5)) & m
    h ^= (h << 4) & m
    h = (h + (h >> 17)) & m
    h ^= (h << 25) & m
    h = (h + (h >> 6)) & m
    return h


CASES = [
    (0x00000000, b"a"),
    (0x5E81C8ED, b"\x80"),
    (0x5E81C8ED, b"\xff"),
    (0x00000000, b"ab"),
    (0x5E81C8ED, b"\xff\xfe"),
    (0x00000000, b"abc"),
    (0x5E81C8ED, b"ab\x9c"),
    (0x12345678, b"\x00\x00\xff"),
    (0x00000000, b"abcd"),
    (0x5E81C8ED, b"\xde\xad\xbe\xef"),
    (0x5E81C8ED, b"abcde"),
    (0x5E81C8ED, b"abcdef"),
    (0x5E81C8ED, b"abcdefg"),
    (0xFFFFFFFF, b"The quick brown fox jumps over the lazy dog"),
    (0x00000000, bytes(range(256))),  # the test builds these bytes itself
]

if __name__ == "__main__":
    for seed, data in CASES:
        print(f'{{0x{seed:08X}u, "{data.hex()}", 0x{superfasthash(seed, data):08X}u}},')
    # The String form hashes the UTF-8 text with its NUL: "abc" is 61 62 63 00.
    print("String abc from 0x5E81C8ED:", hex(superfasthash(0x5E81C8ED, b"abc\x00")))
    # The Uuid form hashes the canonical bytes.
    canonical = bytes.fromhex("6F9619FF8B86D011B42D00C04FC964FF")
    print("Uuid 6F9619FF-8B86-D011-B42D-00C04FC964FF from 0x5E81C8ED:", hex(superfasthash(0x5E81C8ED, canonical)))
    # The Vector3f form chains one call per component: (1, -2, 3) as stored floats.
    h = 0x5E81C8ED
    for component in (b"\x00\x00\x80\x3f", b"\x00\x00\x00\xc0", b"\x00\x00\x40\x40"):
        h = superfasthash(h, component)
    print("Vector3f (1, -2, 3) from 0x5E81C8ED:", hex(h))
    # Chaining two calls differs from one call over the whole.
    print("chained ab|cd from 0:", hex(superfasthash(superfasthash(0, b"ab"), b"cd")), "whole:",
          hex(superfasthash(0, b"abcd")))
