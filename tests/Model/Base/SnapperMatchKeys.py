#!/usr/bin/env python3
"""Data source of the match keys in SnapperTests.cpp, from the description of the key alone: SuperFastHash of
the match text's UTF-8 bytes with their terminating NUL byte, started from the state 0x5E81C8ED."""

import importlib.util
import pathlib

spec = importlib.util.spec_from_file_location("hashes", pathlib.Path(__file__).with_name("BodyModelHashes.py"))
hashes = importlib.util.module_from_spec(spec)
spec.loader.exec_module(hashes)

for text in ["Stage left", "A", "Zürich"]:
    data = text.encode("utf-8") + b"\0"
    print(f'{{"{text}", 0x{hashes.superfasthash(0x5E81C8ED, data):08X}u}},')
