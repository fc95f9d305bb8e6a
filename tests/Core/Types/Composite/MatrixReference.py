#!/usr/bin/env python3
"""Independent reference values for the matrix tests, in double precision with plain Python.

The matrices here are written as nested row lists straight from the textbook formulas (right-handed
rotations, column vectors), not from the C++ code. Run it to reprint the tables pasted into
Matrix4fTests.cpp and FrustumTests.cpp.
"""
from fractions import Fraction
import math


def mul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def ident():
    return [[1.0 if r == c else 0.0 for c in range(4)] for r in range(4)]


def trans(x, y, z):
    m = ident(); m[0][3], m[1][3], m[2][3] = x, y, z; return m


def scale(x, y, z):
    m = ident(); m[0][0], m[1][1], m[2][2] = x, y, z; return m


def rot_axis(u, t):
    """Right-handed rotation by t about the unit axis u (Rodrigues)."""
    x, y, z = u
    c, s, k = math.cos(t), math.sin(t), 1 - math.cos(t)
    r = [[k * x * x + c, k * x * y - s * z, k * x * z + s * y, 0],
         [k * x * y + s * z, k * y * y + c, k * y * z - s * x, 0],
         [k * x * z - s * y, k * y * z + s * x, k * z * z + c, 0],
         [0, 0, 0, 1]]
    return r


def rx(t): return rot_axis((1, 0, 0), t)
def ry(t): return rot_axis((0, 1, 0), t)
def rz(t): return rot_axis((0, 0, 1), t)


def apply(m, p, w=1.0):
    v = list(p) + [w]
    return [sum(m[r][c] * v[c] for c in range(4)) for r in range(4)]


def column_major(m):
    return [m[i % 4][i // 4] for i in range(16)]


def det(m):
    """Exact determinant by Gaussian elimination over fractions."""
    a = [[Fraction(v) for v in row] for row in m]
    n, d = 4, Fraction(1)
    for i in range(n):
        p = next((r for r in range(i, n) if a[r][i] != 0), None)
        if p is None:
            return Fraction(0)
        if p != i:
            a[i], a[p] = a[p], a[i]; d = -d
        d *= a[i][i]
        for r in range(i + 1, n):
            f = a[r][i] / a[i][i]
            a[r] = [a[r][c] - f * a[i][c] for c in range(n)]
    return d


def inverse(m):
    """Gauss-Jordan over fractions."""
    a = [[Fraction(v) for v in row] + [Fraction(int(r == c)) for c in range(4)] for r, row in enumerate(m)]
    for i in range(4):
        p = next(r for r in range(i, 4) if a[r][i] != 0)
        a[i], a[p] = a[p], a[i]
        piv = a[i][i]
        a[i] = [v / piv for v in a[i]]
        for r in range(4):
            if r != i:
                f = a[r][i]
                a[r] = [a[r][c] - f * a[i][c] for c in range(8)]
    return [[float(a[r][4 + c]) for c in range(4)] for r in range(4)]


def fmt(values):
    return "{" + ", ".join("%.9g" % v for v in values) + "}"


if __name__ == "__main__":
    print("-- composite transforms applied to points")
    composite = mul(mul(mul(mul(trans(1, 2, 3), rx(0.3)), ry(-0.7)), rz(1.1)), scale(2, 0.5, 3))
    for p in [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (-2.5, 4, 0.75)]:
        print(p, fmt(apply(composite, p)[:3]))
    axis = [v / math.sqrt(14) for v in (1, 2, 3)]
    print("rotation about (1,2,3)/sqrt14 by 0.8, right-handed:", fmt(column_major(rot_axis(axis, 0.8))))
    print("-- euler (0.1, 0.2, 0.3):", fmt(column_major(mul(mul(rx(0.1), ry(0.2)), rz(0.3)))))
    g = mul(mul(rx(0.4), ry(math.pi / 2)), rz(0.2))
    print("-- gimbal rx(0.4) ry(pi/2) rz(0.2): az = atan2(m10, m11) =", "%.9g" % math.atan2(g[1][0], g[1][1]))
    print("-- determinants")
    dets = {
        "int_a": [[2, 0, 1, 3], [1, -1, 4, 0], [0, 5, -2, 1], [3, 1, 0, 2]],
        "int_b": [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 15, 16]],
        "int_c": [[4, -2, 0, 1], [3, 7, -1, 2], [0, 1, 5, -3], [2, 0, 3, 6]],
    }
    for k, m in dets.items():
        print(k, det(m))
    quarter = [[0, -1, 0, 0], [1, 0, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]
    print("mirror x rz(pi/2):", det(mul(scale(-1, 1, 1), quarter)))
    print("-- inverses (column-major)")
    for k in ("int_a", "int_c"):
        print(k, fmt(column_major(inverse(dets[k]))))
    persp = [[1.5, 0, 0, 0], [0, 2, 0, 0], [0, 0, -1.2, -2.2], [0, 0, -1, 0]]
    print("persp", fmt(column_major(inverse(persp))))
    print("-- perspective projective points")
    for p in [(0.5, -1, -2), (3, 2, -10), (0, 0, -1)]:
        v = apply(persp, p)
        print(p, fmt([v[0] / v[3], v[1] / v[3], v[2] / v[3]]))
    # With an explicit w the translation still enters x, y and z once; only the bottom row sees w.
    v, w = apply(persp, (1, 2, -4)), apply(persp, (1, 2, -4), 0.5)[3]
    print((1, 2, -4), "w=0.5", fmt([v[0] / w, v[1] / w, v[2] / w]))
