"""Independent model of the particle noise samplers.

Each input line is "dimensions frequency x y z"; each output line the two
derivatives the sampler should return. The model evaluates the noise value
itself (gradient tables, quintic fade, lattice hashing) in float64 and takes
the derivatives by central differences, so it shares no derivative algebra
with the engine.
"""
import sys

import numpy as np

PERM = np.array([
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37,
    240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177,
    33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146,
    158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25,
    63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100,
    109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206,
    59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153,
    101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218,
    246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107,
    49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205,
    93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180])
assert sorted(PERM.tolist()) == list(range(256))
P = np.concatenate([PERM, PERM])
D = np.sqrt(0.5)
G2 = np.array([(1, 0), (-1, 0), (0, 1), (0, -1), (D, D), (-D, D), (D, -D), (-D, -D)])
# The twelve edge gradients in their published order, then the four padding ones.
G3 = np.array([(1, 1, 0), (-1, 1, 0), (1, -1, 0), (-1, -1, 0), (1, 0, 1), (-1, 0, 1), (1, 0, -1), (-1, 0, -1),
               (0, 1, 1), (0, -1, 1), (0, 1, -1), (0, -1, -1), (1, 1, 0), (0, -1, 1), (-1, 1, 0), (0, -1, -1)])


def fade(t):
    return t * t * t * (t * (t * 6 - 15) + 10)


def noise(point):
    cells = [int(np.floor(c)) & 255 for c in point]
    offsets = [c - np.floor(c) for c in point]
    n = len(point)
    total = 0.0
    for corner in range(1 << n):
        bits = [(corner >> a) & 1 for a in range(n)]
        h = 0
        for a in range(n):
            h = P[h + cells[a] + bits[a]] if a > 0 else P[cells[0] + bits[0]]
        rel = [offsets[a] - bits[a] for a in range(n)]
        if n == 1:
            dot = (1.0 if h & 1 == 0 else -1.0) * rel[0]
        elif n == 2:
            dot = float(np.dot(G2[h & 7], rel))
        else:
            dot = float(np.dot(G3[h & 15], rel))
        weight = 1.0
        for a in range(n):
            w = fade(offsets[a])
            weight *= w if bits[a] else 1 - w
        total += weight * dot
    return total


def derivative(point, axis):
    h = 1e-6
    up = list(point)
    down = list(point)
    up[axis] += h
    down[axis] -= h
    return (noise(up) - noise(down)) / (2 * h)


for line in sys.stdin:
    fields = line.split()
    if not fields:
        continue
    dims = int(fields[0])
    f = float(fields[1])
    point = [float(v) * f for v in fields[2:2 + dims]]
    scale = {1: 2.0, 2: np.sqrt(2.0), 3: 1.0}[dims] * f
    d0 = derivative(point, 0) * scale
    d1 = derivative(point, 1) * scale if dims > 1 else 0.0
    print("%.9g %.9g" % (d0, d1))
