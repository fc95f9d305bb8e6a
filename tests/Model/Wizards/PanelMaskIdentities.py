#!/usr/bin/env python3
"""Data source of the mask-identity table in PanelMaskTextureTests.cpp.

The identity of a panel mask image is the version-5 identifier (uuid.uuid5, SHA-1 over the namespace's 16 bytes
and the name) in the namespace 671AC8E5-0EE6-49E2-B153-F6631FD01A4F, named by the 4 bytes (least significant
first) of a hash: from the seed 0x5E81C8ED one SuperFastHash fold per 32-bit value, each with the previous result
as its initial value, over the kind, fraction x and fraction y (float32 bits) and the size 128."""

import hashlib
import struct
import uuid

from WizardBodyHashes import SEED, bits, fold

NAMESPACE = uuid.UUID("671AC8E5-0EE6-49E2-B153-F6631FD01A4F")


def mask_hash(kind, fx, fy):
    h = fold(SEED, kind)
    h = fold(h, bits(fx))
    h = fold(h, bits(fy))
    return fold(h, 128)


def uuid5_of_bytes(namespace, name):
    """uuid.uuid5 over name bytes. Python 3.12 takes bytes; 3.11 only text, so the body of its uuid5 is used, after
    checking on a name that is also UTF-8 text that it gives what uuid.uuid5 gives."""
    try:
        return uuid.uuid5(namespace, name)
    except TypeError:
        pass
    same = uuid.UUID(bytes=hashlib.sha1(namespace.bytes + b"mask").digest()[:16], version=5)
    assert same == uuid.uuid5(namespace, "mask")
    return uuid.UUID(bytes=hashlib.sha1(namespace.bytes + name).digest()[:16], version=5)


ROWS = [(0, 0.45, 0.225), (1, 0.25, 0.0), (0, 1.0, 0.5), (1, 0.0, 0.125)]

if __name__ == "__main__":
    for kind, fx, fy in ROWS:
        h = mask_hash(kind, fx, fy)
        identity = uuid5_of_bytes(NAMESPACE, struct.pack("<I", h))
        print(f'{{{kind}, {fx}f, {fy}f, 0x{h:08X}u, "{identity}"}},')
