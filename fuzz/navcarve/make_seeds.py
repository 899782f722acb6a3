#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_navcarve into corpus/fuzz_navcarve."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "fuzz_navcarve")


def shape(kind, centre, half, axes=((1, 0, 0), (0, 1, 0), (0, 0, 1))):
    lo = [c - h for c, h in zip(centre, half)]
    hi = [c + h for c, h in zip(centre, half)]
    floats = list(centre) + list(half) + [v for a in axes for v in a] + lo + hi
    return struct.pack("<i21f", kind, *floats)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


os.makedirs(OUT, exist_ok=True)
write("box_middle", bytes([0x80]) + shape(1, (4.5, 0.5, 4.5), (1, 1, 1)))
write("capsule_and_box", bytes([0x81]) + shape(0, (1.5, 1, 7.5), (0.4, 1, 0.4)) + shape(1, (6, 0.5, 2), (2, 0.5, 0.5)))
write("cover_all", bytes([0x80]) + shape(1, (4.5, 0, 4.5), (8, 1, 8)))
s = 0.70710677
write("turned_bar", bytes([0x80]) + shape(1, (4.5, 0.5, 4.5), (2, 0.5, 0.5), ((s, s, 0), (-s, s, 0), (0, 0, 1))))
write("nan_extents", bytes([0x80]) + shape(1, (4.5, 0.5, 4.5), (float("nan"), 1, float("inf"))))
write("garbage_blob", bytes([0x00]) + shape(1, (4.5, 0.5, 4.5), (1, 1, 1)) + b"VAND\x10\x00\x00\x00" + bytes(80))
