"""The sample's controller-driven cube against numpy: the centroid of its
pure blue pixels in each frame, and where the controller puts it at the
frame's time: held at the start while "Idle" plays (until its exit time),
then "Move" sliding it linearly from start to end (two dense rows) and
holding at the end. The graph advances by the frame's step before it is
evaluated, so presented frame n shows time n / rate; the time past the exit
carries into "Move". Projected as the mover's check does.

usage: slider_centroid.py start_x start_y end_x end_y idle move size frame_rate png:frame...
Prints one line per frame and exits 1 when a centroid lies more than 2
pixels from the expected one, when frames before the exit time (or after
the slide's end) show the cube in different places, or two frames of the
slide in one place."""

import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mover_centroid import outline_centroid, project  # noqa: E402

# Half the side of the square around the expected place that is searched.
WINDOW = 80


def near(shape, centre, half):
    """The pixels within half of centre (x, y), as a mask of the frame's shape."""
    ys, xs = np.mgrid[0:shape[0], 0:shape[1]]
    return (np.abs(xs + 0.5 - centre[0]) <= half) & (np.abs(ys + 0.5 - centre[1]) <= half)


def position(p0, p1, idle, move, t):
    if t < idle:
        return p0
    s = min((t - idle) / move, 1.0)
    return p0 + s * (p1 - p0)


def main(argv):
    sx, sy, ex, ey, idle, move, size, rate = (float(a) for a in argv[1:9])
    p0, p1 = np.array([sx, sy]), np.array([ex, ey])
    half = size / 2.0
    corners = np.array([[dx, dy, dz] for dx in (-half, half) for dy in (-half, half) for dz in (-half, half)])
    failed = False
    before, sliding, held = [], [], []
    for arg in argv[9:]:
        path, number = arg.rsplit(":", 1)
        image = np.asarray(Image.open(path).convert("RGB")).astype(np.int32)
        height, width = image.shape[:2]
        t = int(number) / rate
        x, y = position(p0, p1, idle, move, t)
        expected = outline_centroid(project(corners + np.array([x, y, 0.0]), width, height))
        # Only the cube's own neighbourhood: other checks of the scene draw
        # pure blue elsewhere in the frame.
        mask = (image[:, :, 0] < 10) & (image[:, :, 1] < 10) & (image[:, :, 2] > 245)
        mask &= near(mask.shape, expected, WINDOW)
        ys, xs = np.nonzero(mask)
        if len(xs) < 100:
            print(f"frame {number}: no blue cube ({len(xs)} pixels)")
            failed = True
            continue
        centroid = np.array([xs.mean() + 0.5, ys.mean() + 0.5])
        distance = float(np.linalg.norm(centroid - expected))
        print(f"frame {number}: t {t:.4f} centroid {centroid[0]:.2f} {centroid[1]:.2f} "
              f"expected {expected[0]:.2f} {expected[1]:.2f} distance {distance:.2f}")
        failed |= distance > 2.0
        (before if t < idle else sliding if t < idle + move else held).append((number, centroid))
    for frames, what in ((before, "before the exit time"), (held, "after the slide's end")):
        for (a, ca), (b, cb) in zip(frames, frames[1:]):
            if np.linalg.norm(ca - cb) > 0.5:
                print(f"frames {a} and {b}: the cube moved {what}")
                failed = True
    for (a, ca), (b, cb) in zip(sliding, sliding[1:]):
        if np.linalg.norm(ca - cb) < 5.0:
            print(f"frames {a} and {b} show the sliding cube in one place")
            failed = True
    if not before or not sliding:
        print("frames before the exit time and during the slide are needed")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
