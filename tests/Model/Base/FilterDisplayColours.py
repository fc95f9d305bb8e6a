#!/usr/bin/python3
"""Data source of the display-colour table of FilterTests.cpp, from colorspacious (Debian python3-colorspacious)
and numpy: the filter's XYZ from xyY, Bradford adaptation from the Planckian white of its reference temperature
(Kim et al.'s cubic fit, the temperature clamped to 1667-25000 K) to D65 (0.95047, 1, 1.08883), then
colorspacious's linear sRGB, clipped to 0-1, and its sRGB transfer; each component becomes int(c * 255 + 0.5).

Prints one table row per filter: x, y, Y, reference temperature, then red, green, blue. A component within 0.02
of a rounding edge is marked, so that rows whose byte depends on float rounding stay out of the table."""

import numpy as np
from colorspacious import cspace_convert

BRADFORD = np.array([[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]])
D65 = np.array([0.95047, 1.0, 1.08883])


def planckian_white(kelvin):
    t = min(max(kelvin, 1667.0), 25000.0)
    if t < 4000.0:
        x = -0.2661239e9 / t**3 - 0.2343589e6 / t**2 + 0.8776956e3 / t + 0.179910
    else:
        x = -3.0258469e9 / t**3 + 2.1070379e6 / t**2 + 0.2226347e3 / t + 0.240390
    if t < 2222.0:
        y = -1.1063814 * x**3 - 1.34811020 * x**2 + 2.18555832 * x - 0.20219683
    elif t < 4000.0:
        y = -0.9549476 * x**3 - 1.37418593 * x**2 + 2.09137015 * x - 0.16748867
    else:
        y = 3.0817580 * x**3 - 5.87338670 * x**2 + 3.75112997 * x - 0.37001483
    return np.array([x / y, 1.0, (1.0 - x - y) / y])


def bradford(source, destination):
    s = BRADFORD @ source
    d = BRADFORD @ destination
    return np.linalg.inv(BRADFORD) @ np.diag(d / s) @ BRADFORD


FILTERS = [
    (0.31272662, 0.32902312, 1.0, 6504),
    (0.62, 0.33, 0.25, 6504),
    (0.30, 0.60, 0.7152, 5600),
    (0.15, 0.06, 0.0722, 3200),
    (0.45, 0.41, 0.5, 3200),
    (0.25, 0.30, 0.4, 8000),
    (0.3457, 0.3585, 0.8, 5000),
    (0.55, 0.42, 0.35, 2700),
    (0.20, 0.45, 0.25, 10000),
    (0.38, 0.20, 0.1, 6000),
    (0.5, 0.35, 0.05, 1500),
    (0.28, 0.29, 0.9, 30000),
    (0.42, 0.50, 0.6, 4500),
    (0.33, 0.33, 0.02, 6504),
]

for x, y, Y, kelvin in FILTERS:
    xyz = cspace_convert([x, y, Y], "xyY1", "XYZ1")
    adapted = bradford(planckian_white(kelvin), D65) @ xyz
    linear = np.clip(cspace_convert(adapted * 100.0, "XYZ100", "sRGB1-linear"), 0.0, 1.0)
    srgb = cspace_convert(linear, "sRGB1-linear", "sRGB1")
    scaled = srgb * 255.0 + 0.5
    edge = any(abs(v - np.floor(v) - 0.0) < 0.02 or abs(v - np.floor(v) - 1.0) < 0.02 for v in scaled if v < 255)
    bytes_ = [int(v) for v in scaled]
    print("        {%sf, %sf, %sf, %sf, %d, %d, %d},%s" % (
        repr(x), repr(y), repr(Y), repr(float(kelvin)), bytes_[0], bytes_[1], bytes_[2],
        " // near a rounding edge" if edge else ""))
