#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_treewind: a mode byte (0 plain, 1 swapped,
2 converting, 3 converting swapped), then a SpeedTreeWindAsset's stored
record: its name (length and bytes, padded to 4), the wind's 337 floats and
its 28 flag bytes. Three records: every value zero (responses of 0, flat
curves), every float NaN, and every float near the float limit; flags
alternate."""
import os
import struct


def record(e, value):
    name = b"Oak"
    out = struct.pack(e + "i", len(name)) + name + b"\0" * (-len(name) % 4)
    out += struct.pack(e + "337f", *([value] * 337))
    out += bytes([i % 2 for i in range(28)])
    return out


if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(__file__), "corpus", "fuzz_treewind")
    os.makedirs(folder, exist_ok=True)
    for label, value in (("zero", 0.0), ("nan", float("nan")), ("huge", 3.0e38)):
        for mode, order in ((0, "<"), (1, ">"), (2, "<"), (3, ">")):
            with open(os.path.join(folder, "%s_mode%d" % (label, mode)), "wb") as f:
                f.write(bytes([mode]) + record(order, value))
