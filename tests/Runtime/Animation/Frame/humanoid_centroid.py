"""The sample humanoid's left hand against its expected place: the centroid
of the pure white pixels of the box on the hand in each frame, and the
hand's world position at the frame's time (given by the caller, from the
avatar's own evaluation steps), projected as the mover's check does.

usage: humanoid_centroid.py png:frame:x:y:z...
Prints one line per frame and exits 1 when a centroid lies more than 2
pixels from the projected hand, or when the frames' hands lie less than
3 pixels apart although their expected places do not."""

import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mover_centroid import project  # noqa: E402
from slider_centroid import WINDOW, near  # noqa: E402


def main(argv):
    failed = False
    seen = []
    for arg in argv[1:]:
        path, number, x, y, z = arg.rsplit(":", 4)
        image = np.asarray(Image.open(path).convert("RGB")).astype(np.int32)
        height, width = image.shape[:2]
        # The box is small and far: its outline's centroid is its centre's
        # projection within a fraction of a pixel.
        expected = project(np.array([[float(x), float(y), float(z)]]), width, height)[0]
        # Only the hand's own neighbourhood: other checks of the scene draw
        # pure white elsewhere in the frame.
        mask = (image[:, :, 0] > 245) & (image[:, :, 1] > 245) & (image[:, :, 2] > 245)
        mask &= near(mask.shape, expected, WINDOW)
        ys, xs = np.nonzero(mask)
        if len(xs) < 100:
            print(f"frame {number}: no white hand ({len(xs)} pixels)")
            failed = True
            continue
        centroid = np.array([xs.mean() + 0.5, ys.mean() + 0.5])
        distance = float(np.linalg.norm(centroid - expected))
        print(f"frame {number}: centroid {centroid[0]:.2f} {centroid[1]:.2f} "
              f"expected {expected[0]:.2f} {expected[1]:.2f} distance {distance:.2f}")
        failed |= distance > 2.0
        seen.append((number, centroid, expected))
    for (a, ca, ea), (b, cb, eb) in zip(seen, seen[1:]):
        if np.linalg.norm(ea - eb) > 6.0 and np.linalg.norm(ca - cb) < 3.0:
            print(f"frames {a} and {b} show the hand in one place")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
