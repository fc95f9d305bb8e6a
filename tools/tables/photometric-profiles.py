#!/usr/bin/env python3
"""Writes the built-in beam data of the synthetic photometric images: six radial profiles of 80 relative
intensities (radii 0, 1/79, ... 1) and two 40 x 40 footprints (row 0 at the top).

Each curve is a monotone piecewise cubic (Fritsch-Carlson) through a few anchor points: the values every profile
and footprint is known by (centre value, peak and where it lies, the first entry below one half, the entries at
20, 40, 60 and 79; the footprints' ranges above 0.5 and 0.1 and their peaks), plus an anchor or two that keeps
the shape (a ring, a bell, a steep fall). A monotone cubic never overshoots its anchors, so each peak stays the
peak and each threshold is crossed where it should be; the script checks all of that before it writes.

Usage: photometric-profiles.py > src/Model/Base/Library/PhotometricProfiles.inc
       photometric-profiles.py --check src/Model/Base/Library/PhotometricProfiles.inc   (exit 1 when it differs)"""

import argparse
import struct
import sys


def f32(x):
    """x rounded to single precision, as the program stores it."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def monotone_cubic(points, xs):
    """Fritsch-Carlson interpolation through points [(x, y)] (x ascending), evaluated at xs."""
    n = len(points)
    px = [p[0] for p in points]
    py = [p[1] for p in points]
    h = [px[i + 1] - px[i] for i in range(n - 1)]
    delta = [(py[i + 1] - py[i]) / h[i] for i in range(n - 1)]
    d = [0.0] * n
    for i in range(1, n - 1):
        if delta[i - 1] * delta[i] <= 0:
            d[i] = 0.0  # a local extremum: flat, so the anchor stays the extreme value
        else:
            w1 = 2 * h[i] + h[i - 1]
            w2 = h[i] + 2 * h[i - 1]
            d[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i])

    def end(h0, h1, d0, d1):
        s = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1)
        if s * d0 <= 0:
            return 0.0
        if d0 * d1 <= 0 and abs(s) > abs(3 * d0):
            return 3 * d0
        return s

    if n > 2:
        d[0] = end(h[0], h[1], delta[0], delta[1])
        d[-1] = end(h[-1], h[-2], delta[-1], delta[-2])
    else:
        d[0] = d[-1] = delta[0]
    out = []
    for x in xs:
        i = 0
        while i < n - 2 and x > px[i + 1]:
            i += 1
        t = (x - px[i]) / h[i]
        t2, t3 = t * t, t * t * t
        y = ((2 * t3 - 3 * t2 + 1) * py[i] + (t3 - 2 * t2 + t) * h[i] * d[i] + (-2 * t3 + 3 * t2) * py[i + 1] +
             (t3 - t2) * h[i] * d[i + 1])
        out.append(y)
    return out


def profile(anchors):
    """80 values through the anchors [(index, value)]; the anchors themselves are kept exactly."""
    values = monotone_cubic(anchors, list(range(80)))
    for index, value in anchors:
        values[index] = value
    return [f32(v) for v in values]


# Anchors by profile: the table's values first, then the shape anchors (marked).
PROFILES = {
    "P0": [(0, 1.0), (20, 0.89346), (40, 0.721697), (58, 0.499676), (60, 0.469677), (79, 0.109766)],
    # A ring: slowly up from the centre, a peak at 37, a fall past 47.
    "P2": [(0, 0.629573), (20, 0.681921), (37, 0.99059), (40, 0.846564), (47, 0.479317), (60, 0.0731145),
           (79, 0.00642500212)],
    "P3": [(0, 0.994766), (2, 1.0), (20, 0.742128), (28, 0.48255), (40, 0.237821), (60, 0.0635337),
           (79, 0.0202796906)],
    "P4": [(0, 0.997895), (20, 0.703269), (29, 0.476389), (40, 0.236529), (60, 0.0661637), (79, 0.0349263102)],
    "P7": [(0, 0.999615), (4, 0.999996), (20, 0.861907), (33, 0.495721), (40, 0.337848), (60, 0.0823663),
           (79, 0.0241999291)],
    # Steep from the centre (shape anchor at 6).
    "P11": [(0, 1.0), (6, 0.72), (13, 0.491181), (20, 0.378141), (40, 0.100727), (60, 0.028369),
            (79, 0.00894100405)],
}

# What each profile is known by: P[0], peak value and its first index, first index below 0.5 and its value,
# P[20], P[40], P[60], P[79].
PROFILE_FACTS = {
    "P0": (1.0, 1.0, 0, 58, 0.499676, 0.89346, 0.721697, 0.469677, 0.109766),
    "P2": (0.629573, 0.99059, 37, 47, 0.479317, 0.681921, 0.846564, 0.0731145, 0.006425),
    "P3": (0.994766, 1.0, 2, 28, 0.48255, 0.742128, 0.237821, 0.0635337, 0.0202797),
    "P4": (0.997895, 0.997895, 0, 29, 0.476389, 0.703269, 0.236529, 0.0661637, 0.0349263),
    "P7": (0.999615, 0.999996, 4, 33, 0.495721, 0.861907, 0.337848, 0.0823663, 0.0241999),
    "P11": (1.0, 1.0, 0, 13, 0.491181, 0.378141, 0.100727, 0.028369, 0.008941),
}


def close(a, b):
    return abs(a - b) <= 5e-7 + 1e-6 * abs(b)


def check_profile(name, p):
    p0, peak, at, below, below_value, p20, p40, p60, p79 = PROFILE_FACTS[name]
    assert len(p) == 80
    assert all(0 < v <= 1 for v in p), name
    assert close(p[0], p0), (name, p[0])
    top = max(p)
    assert close(top, peak) and p.index(top) == at, (name, top, p.index(top))
    first = next(i for i, v in enumerate(p) if v < 0.5)
    assert first == below and close(p[first], below_value), (name, first, p[first])
    for index, value in ((20, p20), (40, p40), (60, p60), (79, p79)):
        assert close(p[index], value), (name, index, p[index])


def footprint5():
    """Symmetric about both centre lines: the level sets above 0.5 and 0.1 are rectangles, so the footprint is
    the smaller of a row curve and a column curve (both in the distance from the centre line, 19.5)."""
    distances = [abs(i - 19.5) for i in range(40)]
    rows = monotone_cubic([(0.5, 0.995), (1.5, 0.97), (5.5, 0.52), (6.5, 0.45), (12.5, 0.12), (13.5, 0.09),
                           (19.5, 0.00092035)], distances)
    # The columns dip slightly in the middle, so the peak lies on columns 18 and 21.
    columns = monotone_cubic([(0.5, 0.97), (1.5, 0.980683), (5.5, 0.52), (6.5, 0.45), (9.5, 0.12), (10.5, 0.08),
                              (19.5, 0.00092035)], distances)
    return [[f32(min(rows[r], columns[c])) for c in range(40)] for r in range(40)]


def footprint6():
    """The light in the upper half: a row curve peaking at row 14 that falls sharply after row 22 into a weak
    tail, times a column curve symmetric about column 21.5."""
    rows = monotone_cubic([(0, 0.04), (5, 0.09), (6, 0.15), (14, 0.973632), (22, 0.2), (23, 0.045), (39, 0.03)],
                          list(range(40)))
    columns = monotone_cubic([(0.5, 1.0), (10.5, 0.13), (11.5, 0.09), (17.5, 0.04), (21.5, 0.025)],
                             [abs(c - 21.5) for c in range(40)])
    return [[f32(rows[r] * columns[c]) for c in range(40)] for r in range(40)]


def bounds(grid, threshold):
    cells = [(r, c) for r in range(40) for c in range(40) if grid[r][c] > threshold]
    return (min(r for r, _ in cells), max(r for r, _ in cells), min(c for _, c in cells), max(c for _, c in cells))


def first_peak(grid):
    top = max(max(row) for row in grid)
    return top, next((r, c) for r in range(40) for c in range(40) if grid[r][c] == top)


def check_footprints(f5, f6):
    # Type 5: symmetric both ways; above 0.5 exactly the square 14..25, above 0.1 rows 7..32 and columns 10..29.
    for r in range(40):
        for c in range(40):
            assert f5[r][c] == f5[39 - r][c] == f5[r][39 - c]
            assert (f5[r][c] > 0.5) == (14 <= r <= 25 and 14 <= c <= 25)
            assert (f5[r][c] > 0.1) == (7 <= r <= 32 and 10 <= c <= 29)
    top, where = first_peak(f5)
    assert close(top, 0.980683) and where == (19, 18), (top, where)
    assert close(min(min(row) for row in f5), 0.00092035)
    # Type 6: mirrored about column 21.5, above 0.1 within rows 6..22 and columns 11..32, peak at row 14, column
    # 21; below 0.05 from row 23 down; the smallest values (about 0.001) at the corners.
    for r in range(40):
        for c in range(4, 40):
            assert f6[r][c] == f6[r][43 - c]
    assert bounds(f6, 0.1) == (6, 22, 11, 32), bounds(f6, 0.1)
    top, where = first_peak(f6)
    assert close(top, 0.973632) and where == (14, 21), (top, where)
    assert all(v < 0.05 for row in f6[23:] for v in row)
    corners = [f6[0][0], f6[0][39], f6[39][0], f6[39][39]]
    assert min(min(row) for row in f6) == min(corners) and all(0.0005 < v < 0.002 for v in corners), corners


def literal(v):
    text = f"{v:.9g}"
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def block(name, values, per_line):
    lines = [f"static const float {name}[{len(values)}] = {{"]
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(literal(v) for v in values[i:i + per_line]) + ",")
    lines.append("};")
    return lines


def render():
    profiles = {name: profile(anchors) for name, anchors in PROFILES.items()}
    for name, p in profiles.items():
        check_profile(name, p)
    f5, f6 = footprint5(), footprint6()
    check_footprints(f5, f6)
    lines = ["// Generated by tools/tables/photometric-profiles.py: radial profiles of 80 relative intensities",
             "// (radii 0, 1/79, ... 1) and 40 x 40 footprints (row 0 at the top) of the synthetic beam images.",
             "// clang-format off"]
    for name, p in profiles.items():
        lines += block(f"Profile{name[1:]}", p, 8)
    lines += block("Footprint5", [v for row in f5 for v in row], 8)
    lines += block("Footprint6", [v for row in f6 for v in row], 8)
    lines.append("// clang-format on")
    return "\n".join(lines) + "\n"


def main():
    # -h and --help print the usage; an unknown option or argument is refused with exit code 2.
    parser = argparse.ArgumentParser(prog="photometric-profiles.py",
                                     description=__doc__.split("Usage:")[0].strip(),
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", metavar="FILE", help="compare FILE with what the script writes (exit 1 when "
                        "it differs) instead of writing")
    arguments = parser.parse_args()
    text = render()
    if arguments.check is not None:
        with open(arguments.check, encoding="utf-8") as stored:
            if stored.read() != text:
                print(f"{arguments.check!r} differs from what the script writes", file=sys.stderr)
                return 1
        return 0
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
