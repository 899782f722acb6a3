#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_navmeshdata: a mode byte (0 plain, 1
swapped, 2 converting, 3 converting swapped), then a NavMeshData in its
stream form with one tile blob, one heightmap, one height mesh and a link."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "Runtime", "Navigation"))
import nav_peer  # noqa: E402


def asset(e):
    out = struct.pack(e + "i", 0)  # empty name
    blob = nav_peer.tile(e)
    out += struct.pack(e + "ii", 1, len(blob)) + blob + b"\0" * (-len(blob) % 4)
    out += struct.pack(e + "5f", 4.0, 2.0, 0.5, 0.4, 0.2)
    out += struct.pack(e + "i3fiq", 1, 0.0, 0.0, 0.0, 0, 0)
    out += struct.pack(e + "ii9fi3i6fi6fii", 1, 3, 0, 1, 0, 0, 1, 4, 4, 1, 0, 3, 0, 1, 2,
                       2, 1, 2, 2, 0, 2, 1, 0, 0, 0, 4, 1, 4, 0, 1)
    out += struct.pack(e + "i7fHBB", 1, 1, 0, 1, 3, 0, 3, 0.5, 0, 0, 1)
    return out


if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(__file__), "corpus", "fuzz_navmeshdata")
    for mode, order in ((0, "<"), (1, ">"), (2, "<"), (3, ">")):
        with open(os.path.join(folder, "seed%d" % mode), "wb") as f:
            f.write(bytes([mode]) + asset(order))
