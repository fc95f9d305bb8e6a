#!/usr/bin/python3
"""Data source of the conversion table of MaterialColorTests.cpp, from colorspacious (Debian python3-colorspacious)
and numpy.

sRGB colours (components in thousandths of an 8-bit step): colorspacious's sRGB transfer gives linear sRGB; the
4-digit sRGB-to-XYZ matrix of IEC 61966-2-1 (the one the material colour is specified with; colorspacious itself
inverts the 4-digit reverse matrix, which differs in the fourth decimal) gives XYZ; the published XYZ-to-AP1
matrix gives ACEScg, with no white-point adaptation in between.

CIE L*a*b* colours (thousandths): colorspacious's CIELab to XYZ100 with the D65 white (95.047, 100, 108.883),
scaled to Y = 1, then the AP1 matrix; and for the 8-bit colour colorspacious's XYZ to linear sRGB (the exact
4-digit matrix), clipped to 0-1, its sRGB transfer, each component int(c * 255 + 0.5).

Prints one table row per colour: model, the three components, the three ACEScg values and the 8-bit red, green
and blue. A component within 0.02 of a rounding edge is marked, so that rows whose byte depends on float rounding
stay out of the table."""

import numpy as np
from colorspacious import cspace_convert
from colorspacious.basics import XYZ100_to_sRGB1_linear, sRGB1_linear_to_sRGB1, sRGB1_to_sRGB1_linear

SRGB_TO_XYZ = np.array([[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722], [0.0193, 0.1192, 0.9505]])
XYZ_TO_AP1 = np.array([[1.6410234, -0.3248033, -0.2364247], [-0.66366285, 1.6153316, 0.016756348],
                       [0.011721894, -0.008284442, 0.98839486]])

COLOURS = [
    (0, (255000, 255000, 255000)),
    (0, (0, 0, 0)),
    (0, (255000, 128000, 0)),
    (0, (128000, 128000, 128000)),
    (0, (12345, 200400, 99999)),
    (0, (10000, 3000, 250000)),
    (1, (100000, 0, 0)),
    (2, (100000, 0, 0)),
    (1, (50000, 20000, -30000)),
    (2, (75500, -40250, 60000)),
    (1, (5000, 3000, -2000)),
    (1, (0, 0, 0)),
    (2, (50000, 100000, -100000)),
    (1, (32100, 45600, 12000)),
    (2, (88000, -10000, 60000)),
]


def edge(c):
    scaled = c * 255 + 0.5
    return abs(scaled - round(scaled)) < 0.02


for model, components in COLOURS:
    first, second, third = (v / 1000.0 for v in components)
    if model == 0:
        linear = sRGB1_to_sRGB1_linear(np.array([first, second, third]) / 255.0)
        xyz = SRGB_TO_XYZ @ linear
        channels = [int(v / 1000.0 + 0.5) for v in components]
        marks = " ".join("edge" for v in components if abs(v / 1000.0 % 1.0 - 0.5) < 0.02)
    else:
        xyz = cspace_convert([first, second, third], {"name": "CIELab", "XYZ100_w": "D65"}, "XYZ100") / 100.0
        srgb = sRGB1_linear_to_sRGB1(np.clip(XYZ100_to_sRGB1_linear(xyz * 100.0), 0.0, 1.0))
        channels = [int(c * 255 + 0.5) for c in srgb]
        marks = " ".join("edge" for c in srgb if edge(c))
    ap1 = XYZ_TO_AP1 @ xyz
    print("{%d, {%d, %d, %d}, {%.7ff, %.7ff, %.7ff}, {%d, %d, %d}}, %s" % (
        model, *components, *ap1, *channels, ("// " + marks) if marks else ""))
