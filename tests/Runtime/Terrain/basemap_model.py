"""A model of the terrain's gamma base-map blend, for the suite to compare
its bytes against. Reads one case from the file named on the command line:

    B R n W L
    per layer: w h tileX tileZ offsetX offsetZ, then a line of w*h*4 hex
    bytes (R, G, B, A rows)
    a line of R*R*n hex weight bytes (texel-major)

and prints B*B*4 hex bytes. Nearest texels in 16.16 steps, each row
restarting x; a texel's weights scaled to 255 when they sum above it;
each channel the sum over layers of (channel * weight) >> 8.
"""
import sys

import numpy as np


def main():
    lines = open(sys.argv[1]).read().split("\n")
    b, r, n = (int(v) for v in lines[0].split()[:3])
    width, length = (float(v) for v in lines[0].split()[3:5])
    at = 1
    layers = []
    for _ in range(n):
        w, h = (int(v) for v in lines[at].split()[:2])
        tile_x, tile_z, off_x, off_z = (float(v) for v in lines[at].split()[2:6])
        pixels = np.frombuffer(bytes.fromhex(lines[at + 1]), dtype=np.uint8).reshape(h * w, 4)
        at += 2
        tx = width / tile_x
        tz = length / tile_z
        step_x = int(tx * w / b * 65536.0) & 0xFFFFFFFF
        step_y = int(tz * h / b * 65536.0) & 0xFFFFFFFF
        mask_x = w * 65536 - 1
        mask_y = h * 65536 - 1
        start_x = int(off_x / tile_x * w * 65536.0) & 0xFFFFFFFF
        y0 = ((int(off_z / tile_z * h * 65536.0) & 0xFFFFFFFF) + step_y // 2) & mask_y
        # The texel index each base-map texel reads, row by row.
        index = np.zeros((b, b), dtype=np.int64)
        y = y0
        for row in range(b):
            x = (start_x + step_x // 2) & mask_x
            for col in range(b):
                index[row, col] = (y >> 16) * w + (x >> 16)
                x = (x + step_x) & mask_x
            y = (y + step_y) & mask_y
        layers.append(pixels[index.reshape(-1)].astype(np.int64))
    weights = np.frombuffer(bytes.fromhex(lines[at]), dtype=np.uint8).reshape(r * r, n).astype(np.int64)
    sums = weights.sum(axis=1, keepdims=True)
    weights = np.where(sums > 255, weights * 255 // np.maximum(sums, 1), weights)
    d = (r * 65536) // b
    rows = (np.arange(b) * d) >> 16
    texel = (rows[:, None] * r + rows[None, :]).reshape(-1)
    out = np.zeros((b * b, 4), dtype=np.int64)
    for s in range(n):
        out += (layers[s] * weights[texel, s][:, None]) >> 8
    print((out & 0xFF).astype(np.uint8).tobytes().hex())


main()
