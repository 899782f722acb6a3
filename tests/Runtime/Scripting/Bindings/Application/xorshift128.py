#!/usr/bin/env python3
"""xorshift-128 peer: prints `count` draws (one per line) from the state x y z w."""
import sys

M = 0xFFFFFFFF


def draws(x, y, z, w, count):
    for _ in range(count):
        t = (x ^ (x << 11)) & M
        x, y, z = y, z, w
        w = (w ^ (w >> 19) ^ t ^ (t >> 8)) & M
        yield w


if __name__ == "__main__":
    x, y, z, w, count = (int(a) for a in sys.argv[1:6])
    for d in draws(x, y, z, w, count):
        print(d)
