#!/usr/bin/env python3
"""Data source of RandomGeneratorTests.cpp: WELL512a written as in Panneton, L'Ecuyer and Matsumoto's reference
code (the MAT0/MAT3/MAT4 transforms with M1 = 13, M2 = 9), over 16 words filled by the Mersenne Twister's
initialisation recurrence. Prints the first numbers for a few seeds."""

M = 0xFFFFFFFF


def seed_words(s):
    words = [s & M]
    for i in range(1, 16):
        prev = words[-1]
        words.append((1812433253 * (prev ^ (prev >> 30)) + i) & M)
    return words


def well512a(state, count):
    i = 0
    out = []

    def mat0pos(t, v):
        return v ^ (v >> t)

    def mat0neg(t, v):
        return (v ^ (v << t)) & M

    def mat3neg(t, v):
        return (v << t) & M

    def mat4neg(t, b, v):
        return v ^ ((v << t) & b)

    for _ in range(count):
        z0 = state[(i + 15) & 15]
        z1 = mat0neg(16, state[i]) ^ mat0neg(15, state[(i + 13) & 15])
        z2 = mat0pos(11, state[(i + 9) & 15])
        state[i] = z1 ^ z2
        state[(i + 15) & 15] = (mat0neg(2, z0) ^ mat0neg(18, z1) ^ mat3neg(28, z2) ^
                                mat4neg(5, 0xDA442D24, state[i])) & M
        i = (i + 15) & 15
        out.append(state[i])
    return out


if __name__ == "__main__":
    for s in (42, 0, 5489, 0xDEADBEEF):
        words = seed_words(s)
        print(f"seed {s}: word[1] = 0x{words[1]:08X}, word[15] = 0x{words[15]:08X}")
        print("  " + ", ".join(f"0x{v:08X}" for v in well512a(words, 20)))
