#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_navcomponents: a selector byte (class in
the low bits: 0 NavMeshSettings, 1 NavMeshProjectSettings, 2 NavMeshAgent,
3 NavMeshObstacle, 4 OffMeshLink;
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


def obstacle(e, shape, extents, threshold, carve, only_stationary, center, time):
    out = behaviour(e) + struct.pack(e + "i3ff", shape, *extents, threshold)
    out += bytes([carve, only_stationary, 0, 0])
    return out + struct.pack(e + "3ff", *center, time)


def link(e, area, start, end, cost, flags):
    out = behaviour(e) + struct.pack(e + "Iiqiqf", area, 0, start, 0, end, cost)
    return out + bytes(flags) + b"\0"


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
        "defaults_obstacle": bytes([3]),
        "defaults_link": bytes([4]),
        "obstacle_nan": bytes([3]) + obstacle("<", 7, (math.nan, math.inf, -1.0), math.nan, 1, 1,
                                              (math.nan, 0.0, 0.0), math.nan) + struct.pack("<3f", math.nan, 0, 0),
        "obstacle_capsule_swapped": bytes([0x83]) + obstacle(">", 0, (0.5, 3.0, 0.5), 0.0, 1, 0, (0, 1, 0), -1.0),
        "obstacle_moving_carver": bytes([3]) + obstacle("<", 1, (1.0, 1.0, 1.0), 0.1, 1, 1, (0, 0, 0), 0.5)
        + struct.pack("<3f", 2.0, 0.0, -1.0),
        "link_area_40": bytes([4]) + link("<", 40, 0, 0, -1.0, [1, 1, 1]),
        "link_area_minus_one": bytes([4]) + link("<", 0xFFFFFFFF, 0, 0, math.nan, [0, 1, 1]),
        "link_not_transforms": bytes([4]) + link("<", 0, 3, -7, 3.5, [1, 0, 1]),
    }
    for name, data in seeds.items():
        with open(os.path.join(FOLDER, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
