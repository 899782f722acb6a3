#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_terraindata: a mode byte (low two bits: 0
plain, 1 swapped, 2 converting, 3 converting swapped; 4 x the record: 0
terrain data, 1 terrain collider, 2 wind zone, 3 terrain, 4 tree), then the record in its
stream form. The terrain data: empty name, an empty splat database, a
detail database with one patch and two trees (one with a bad index), and a
17 x 17 heightmap. The collider: no game object or material, enabled, a
data reference, tree colliders off. The zone: spherical, NaN radius. The
tree: no game object, a wind asset reference to nothing."""
import os
import struct


def record(e):
    out = struct.pack(e + "i", 0)  # name
    out += struct.pack(e + "iiiii", 0, 0, 512, 512, -1) + b"\1\1\0\0"  # splat
    # Detail: one patch (bounds, 1 layer of index 3, 4 counts), no prototypes.
    out += struct.pack(e + "i6f", 1, 0, 0, 0, 1, 1, 1) + struct.pack(e + "i", 1) + b"\3\0\0\0"
    out += struct.pack(e + "i", 4) + b"\1\2\3\4"
    out += struct.pack(e + "iii", 0, 0, 2) + struct.pack(e + "i", 0)  # prototypes, count, samples, rotations
    out += struct.pack(e + "4f3f", 0.7, 0.6, 0.5, 0, 0.5, 0.5, 0.5)
    tree = struct.pack(e + "6f", -0.5, 2, 0.3, 1, 1, 0) + b"\xff\xff\xff\xff" * 2
    out += struct.pack(e + "i", 2) + tree + struct.pack(e + "i", 0) + tree + struct.pack(e + "i", 7)
    out += struct.pack(e + "i", 1) + struct.pack(e + "iqf", 0, 0, 1.0)  # one prototype
    out += struct.pack(e + "i", 0)  # atlas list
    heights = [((x * 977 + z * 131) % 30000) - 2000 for x in range(17) for z in range(17)]
    out += struct.pack(e + "i", len(heights)) + struct.pack(e + "%dh" % len(heights), *heights)
    out += b"\0" * (-len(heights) * 2 % 4)
    out += struct.pack(e + "i", 1) + struct.pack(e + "f", 0)  # error table
    out += struct.pack(e + "i", 2) + struct.pack(e + "2f", 0, 1)  # min-max table
    out += struct.pack(e + "iifi3f", 17, 17, 1.0, 0, 1, 16, 1)
    return out


def collider(e):
    pptr = struct.pack(e + "iq", 0, 0)
    out = pptr + pptr + b"\1\0\0\0"  # game object, material, enabled, aligned
    return out + struct.pack(e + "iq", 0, 1234) + b"\0"  # terrain data, tree colliders off


def tree(e):
    pptr = struct.pack(e + "iq", 0, 0)
    return pptr + struct.pack(e + "iq", 0, 4321)  # game object, wind asset


def wind_zone(e):
    out = struct.pack(e + "iq", 0, 0) + b"\1\0\0\0"  # game object, enabled, aligned
    return out + struct.pack(e + "i5f", 1, float("nan"), 2, 3, 0.5, 0.01)


if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(__file__), "corpus", "fuzz_terraindata")
    os.makedirs(folder, exist_ok=True)
    for mode, order in ((0, "<"), (1, ">"), (2, "<"), (3, ">")):
        with open(os.path.join(folder, "seed%d" % mode), "wb") as f:
            f.write(bytes([mode]) + record(order))
    # Levels out of range, both ways, on the plain seed.
    base = record("<")
    for name, levels in (("levels_negative", -1), ("levels_40", 40)):
        bad = base[:-16] + struct.pack("<i", levels) + base[-12:]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bytes([0]) + bad)
    for kind, make in ((1, collider), (2, wind_zone), (4, tree)):
        for mode, order in ((0, "<"), (1, ">"), (2, "<"), (3, ">")):
            with open(os.path.join(folder, "seed_kind%d_mode%d" % (kind, mode)), "wb") as f:
                f.write(bytes([mode + 4 * kind]) + make(order))
