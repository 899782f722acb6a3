#!/usr/bin/env python3
"""Separable-filter reference for the image resampler.

Reads: filter_h filter_v src_w src_h dst_w dst_h channels float(0/1) srgb(0/1)
alpha_index, then the source samples (one number per line) from stdin;
prints the destination samples. The kernels and the sample mapping are
written from the filter definitions: centre u = (i + 0.5) / scale - 0.5,
kernel widened by 1 / scale when shrinking, weights normalised, edges
clamped, horizontal pass first.
"""
import sys

import numpy as np


def cubic(b, c, x):
    x = abs(x)
    if x < 1:
        return ((12 - 9 * b - 6 * c) * x ** 3 + (-18 + 12 * b + 6 * c) * x ** 2 + (6 - 2 * b)) / 6
    if x < 2:
        return ((-b - 6 * c) * x ** 3 + (6 * b + 30 * c) * x ** 2 + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6
    return 0.0


def kernel(f, x):
    if f == 1:
        return 1.0 if -0.5 <= x < 0.5 else 0.0
    if f == 2:
        return max(0.0, 1 - abs(x))
    if f == 3:
        return cubic(1, 0, x)
    if f == 4:
        return cubic(0, 0.5, x)
    if f == 5:
        return cubic(1 / 3, 1 / 3, x)
    if f == 6:
        return (cubic(1 / 3, 1 / 3, x) + 2 / 27) * 27 / 35 if abs(x) < 2 else 0.0
    raise ValueError(f)


def support(f):
    return {1: 0.5, 2: 1.0}.get(f, 2.0)


def matrix(f, n_in, n_out):
    scale = n_out / n_in
    ks = min(scale, 1.0)
    radius = support(f) / ks
    m = np.zeros((n_out, n_in))
    for i in range(n_out):
        centre = (i + 0.5) / scale - 0.5
        lo = int(np.floor(centre - radius))
        hi = int(np.ceil(centre + radius))
        w = np.array([kernel(f, (j - centre) * ks) for j in range(lo, hi + 1)])
        if w.sum() != 0:
            w = w / w.sum()
        for k, j in enumerate(range(lo, hi + 1)):
            m[i, min(max(j, 0), n_in - 1)] += w[k]
    return m


def to_linear(c):
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def to_srgb(v):
    v = np.clip(v, 0, 1)
    return np.where(v <= 0.0031308, 12.92 * v, 1.055 * v ** (1 / 2.4) - 0.055)


def main():
    data = sys.stdin.read().split()
    fh, fv, sw, sh, dw, dh, ch, is_float, srgb, alpha = (int(v) for v in data[:10])
    src = np.array([float(v) for v in data[10:]]).reshape(sh, sw, ch)
    if not is_float:
        src = src / 255.0
        if srgb:
            for c in range(ch):
                if c != alpha:
                    src[:, :, c] = to_linear(src[:, :, c])
    mh = matrix(fh, sw, dw)
    mv = matrix(fv, sh, dh)
    out = np.einsum("yi,xj,ijc->yxc", mv, mh, src)
    if not is_float:
        if srgb:
            for c in range(ch):
                if c != alpha:
                    out[:, :, c] = to_srgb(out[:, :, c])
        out = np.floor(np.clip(out, 0, 1) * 255 + 0.5)
    print("\n".join(repr(float(v)) for v in out.reshape(-1)))


main()
