#!/usr/bin/env python3
"""Data source of the match keys in SnapperTests.cpp, from the description of the key alone: SuperFastHash of
the match text's UTF-8 bytes with their terminating NUL byte, started from the state 0x5E81C8ED."""

import pathlib
import sys

# The hash itself comes from the body-model hash script beside this one.
sys.path.insert(0, str(pathlib.Path(__file__).parent))
import BodyModelHashes as hashes  # noqa: E402

for text in ["Stage left", "A", "Zürich"]:
    data = text.encode("utf-8") + b"\0"
    print(f'{{"{text}", 0x{hashes.superfasthash(0x5E81C8ED, data):08X}u}},')
