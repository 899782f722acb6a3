#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_navcomponents: a selector byte (class in
the low bits: 0 NavMeshSettings, 1 NavMeshProjectSettings, 2 NavMeshAgent;
bit 6 the converting read, bit 7 the other byte order), then the stored
object. Lone selector bytes round-trip each class's defaults."""
import math
import os
import struct

FOLDER = os.path.join(os.path.dirname(__file__), "corpus", "fuzz_navcomponents")


def behaviour(e):
    return struct.pack(e + "iq", 0, 0) + bytes([1, 0, 0, 0])


def agent(e, radius, speed, accel, priority, angular, stopping, height, offset, mask, avoidance):
    out = behaviour(e)
    out += struct.pack(e + "fffif f".replace(" ", ""), radius, speed, accel, priority, angular, stopping)
    out += bytes([1, 1, 1, 0])
    out += struct.pack(e + "ffIi", height, offset, mask, avoidance)
    return out


def areas(e, count, names):
    out = struct.pack(e + "i", count)
    for name, cost in names:
        raw = name.encode()
        out += struct.pack(e + "i", len(raw)) + raw + b"\0" * (-len(raw) % 4) + struct.pack(e + "f", cost)
    return out


def main():
    os.makedirs(FOLDER, exist_ok=True)
    seeds = {
        "defaults_settings": bytes([0]),
        "defaults_areas": bytes([1]),
        "defaults_agent": bytes([2]),
        "defaults_agent_converting": bytes([0x42]),
        "agent_nan": bytes([2]) + agent("<", math.nan, math.inf, -math.inf, 10000, math.nan, math.inf, math.inf,
                                        math.nan, 0xFFFFFFFF, 77),
        "agent_swapped": bytes([0x82]) + agent(">", 2.0, 5.0, 1.0, -4, 30.0, 0.5, 1.0, 0.25, 1, 0),
        "areas_nan_cost": bytes([1]) + areas("<", 3, [("Default", math.nan), ("Water", math.inf), ("x", -2.0)]),
        "areas_ten_thousand": bytes([1]) + areas("<", 10000, [("a", 1.0)] * 4),
        "areas_long_name": bytes([0x81]) + struct.pack(">ii", 1, 1 << 20) + b"n" * 64,
        "settings_reference": bytes([0]) + struct.pack("<iq", 12345, 0),
    }
    for name, data in seeds.items():
        with open(os.path.join(FOLDER, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
