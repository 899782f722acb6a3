"""The sample's animated cube against numpy: the centroid of its pure green
pixels in each frame, and the clip's Hermite segment evaluated at the
frame's time, projected by the sample camera (5 units behind the origin,
looking down +z, 60 degree vertical field of view): the centroid of the
outline of the cube's eight projected corners.

usage: mover_centroid.py start_x start_y end_x end_y length size frame_rate png:frame...
Prints one line per frame and exits 1 when a centroid lies more than 2
pixels from the projection, or when two frames show the cube alike."""

import sys

import numpy as np
from PIL import Image


def hermite(p0, p1, m0, m1, length, t):
    s = t / length
    h00 = 2 * s**3 - 3 * s**2 + 1
    h10 = s**3 - 2 * s**2 + s
    h01 = -2 * s**3 + 3 * s**2
    h11 = s**3 - s**2
    return h00 * p0 + h10 * length * m0 + h01 * p1 + h11 * length * m1


def project(points, width, height):
    focal = (height / 2.0) / np.tan(np.pi / 6.0)
    depth = points[:, 2] + 5.0
    return np.stack([width / 2.0 + points[:, 0] / depth * focal, height / 2.0 - points[:, 1] / depth * focal], 1)


def outline_centroid(points):
    # Convex hull (monotone chain), then the polygon's area centroid.
    pts = sorted(map(tuple, points))

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    hull = np.array(lower[:-1] + upper[:-1])
    x, y = hull[:, 0], hull[:, 1]
    xn, yn = np.roll(x, -1), np.roll(y, -1)
    c = x * yn - xn * y
    area = c.sum() / 2.0
    return np.array([((x + xn) * c).sum() / (6.0 * area), ((y + yn) * c).sum() / (6.0 * area)])


def main(argv):
    sx, sy, ex, ey, length, size, rate = (float(a) for a in argv[1:8])
    p0, p1 = np.array([sx, sy]), np.array([ex, ey])
    slope = (p1 - p0) / length  # the sample's keys carry the line's slope
    failed = False
    seen = []
    half = size / 2.0
    corners = np.array([[dx, dy, dz] for dx in (-half, half) for dy in (-half, half) for dz in (-half, half)])
    for arg in argv[8:]:
        path, number = arg.rsplit(":", 1)
        image = np.asarray(Image.open(path).convert("RGB")).astype(np.int32)
        height, width = image.shape[:2]
        mask = (image[:, :, 0] < 10) & (image[:, :, 1] > 245) & (image[:, :, 2] < 10)
        ys, xs = np.nonzero(mask)
        if len(xs) < 100:
            print(f"frame {number}: no green cube ({len(xs)} pixels)")
            failed = True
            continue
        centroid = np.array([xs.mean() + 0.5, ys.mean() + 0.5])
        # Presented frame n is drawn at time (n - 1) / rate; the clip loops.
        t = np.fmod((int(number) - 1) / rate, length)
        x, y = hermite(p0, p1, slope, slope, length, t)
        expected = outline_centroid(project(corners + np.array([x, y, 0.0]), width, height))
        distance = float(np.linalg.norm(centroid - expected))
        print(f"frame {number}: t {t:.4f} centroid {centroid[0]:.2f} {centroid[1]:.2f} "
              f"expected {expected[0]:.2f} {expected[1]:.2f} distance {distance:.2f}")
        failed |= distance > 2.0
        seen.append(centroid)
    for i in range(len(seen)):
        for j in range(i + 1, len(seen)):
            if np.linalg.norm(seen[i] - seen[j]) < 5.0:
                print(f"frames {i} and {j} show the cube in one place")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
