"""Improved noise in 2D (z = 0) in double precision, written from the
algorithm's steps; prints "x y value" for n points of a seeded spread."""
import math
import random
import sys

P = [151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99,
     37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32,
     57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27,
     166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102,
     143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116,
     188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118,
     126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248,
     152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79,
     113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162,
     241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115,
     121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66,
     215, 61, 156, 180]
assert sorted(P) == list(range(256))
PERM = P + P


def fade(t):
    return t * t * t * (t * (t * 6 - 15) + 10)


def lerp(t, a, b):
    return a + t * (b - a)


def grad(h, x, y):
    h &= 15
    u = x if h < 8 else y
    v = y if h < 4 else (x if h in (12, 14) else 0.0)
    return (-u if h & 1 else u) + (-v if h & 2 else v)


def noise(x, y):
    x, y = abs(x), abs(y)
    X, Y = int(x) & 255, int(y) & 255
    fx, fy = min(x - math.trunc(x), 1.0), min(y - math.trunc(y), 1.0)
    u, v = fade(fx), fade(fy)
    A = PERM[X] + Y
    AA, AB = PERM[A], PERM[A + 1]
    B = PERM[X + 1] + Y
    BA, BB = PERM[B], PERM[B + 1]
    return lerp(v, lerp(u, grad(PERM[AA], fx, fy), grad(PERM[BA], fx - 1, fy)),
                lerp(u, grad(PERM[AB], fx, fy - 1), grad(PERM[BB], fx - 1, fy - 1)))


def main():
    n = int(sys.argv[1])
    rng = random.Random(218)
    for i in range(n):
        # Exactly representable as float: a multiple of 1/1024 within +-600.
        x = rng.randint(-600 * 1024, 600 * 1024) / 1024.0
        y = rng.randint(-600 * 1024, 600 * 1024) / 1024.0
        print("%.10f %.10f %.12f" % (x, y, noise(x, y)))


main()
