#!/usr/bin/python3
"""Data source of the table Encoded in TextureGeneratorTests.cpp, from colorspacious (Debian
python3-colorspacious).

Each DMX level 0 to 255 is taken as linear light, level / 255, encoded with colorspacious's sRGB transfer
function and stored as the byte int(v * 255 + 0.5). Levels whose scaled value lies within 0.0001 of a rounding
edge, where a single-precision computation could give the other byte, are named on standard error; there are
none (the closest, level 129, lies 0.0006 above its edge)."""

import sys

import numpy as np
from colorspacious.basics import sRGB1_linear_to_sRGB1

values = []
for level in range(256):
    encoded = float(sRGB1_linear_to_sRGB1(np.array([level / 255.0]))[0]) * 255 + 0.5
    if abs(encoded - round(encoded)) < 0.0001:
        print("near an edge:", level, file=sys.stderr)
    values.append(int(encoded))

for start in range(0, 256, 22):
    print("    " + " ".join("%3d," % v for v in values[start:start + 22]))
