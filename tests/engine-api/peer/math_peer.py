#!/usr/bin/env python3
"""An independent numpy model of the managed maths value types.

Each operation is written here from its definition in float32 numpy arrays
(one rounding per operation, sums left to right), fed 10^5 random records
and compared with what the C++ driver computes. Floats compare bit for bit;
a NaN result matches any NaN (IEEE leaves the payload of a produced NaN
open). The double-precision MathUtil forms are checked against Python's
math module (the same C library) narrowed to float32; the arc cosine of
Vector3.Angle, the one single-precision library call, within one unit in
the last place of the correctly rounded value.
"""
import argparse
import ctypes
import math
import struct
import subprocess
import sys

import numpy as np

F = np.float32


def f32(v):
    return np.asarray(v, dtype=np.float32)


# ---------------------------------------------------------------------------
# Inputs


def random_floats(rng, n):
    """float32 values of every class: small and moderate ranges, random bit
    patterns (denormals, huge values, NaN, infinities) and special values."""
    kind = rng.integers(0, 10, n)
    uniform1 = rng.uniform(-1.0, 1.0, n).astype(np.float32)
    uniform = rng.uniform(-1000.0, 1000.0, n).astype(np.float32)
    bits = rng.integers(0, 1 << 32, n, dtype=np.uint64).astype(np.uint32).view(np.float32)
    tiny = (rng.uniform(-1.0, 1.0, n) * 1e-5).astype(np.float32)
    denormal = rng.integers(0, 1 << 23, n, dtype=np.uint64).astype(np.uint32)
    denormal |= (rng.integers(0, 2, n).astype(np.uint32) << 31)
    denormal = denormal.view(np.float32)
    special_pool = f32([0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 2.5, np.inf, -np.inf, np.nan,
                        3.4028235e38, -3.4028235e38, 1.17549435e-38, 1.4e-45, 1e-5, 1e30])
    special = special_pool[rng.integers(0, len(special_pool), n)]
    out = np.where(kind < 3, uniform1, uniform)
    out = np.where(kind == 5, bits, out)
    out = np.where(kind == 6, tiny, out)
    out = np.where(kind == 7, denormal, out)
    out = np.where(kind == 8, special, out)
    return out.astype(np.float32)


def records(rng, n, width):
    return np.stack([random_floats(rng, n) for _ in range(width)], axis=1)


# ---------------------------------------------------------------------------
# The model

def dot3(a, b):
    return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]


def normalize3(v):
    m = np.sqrt(dot3(v, v))
    ok = m > F(1e-5)
    zero = F(0.0)
    return [np.where(ok, c / m, zero) for c in v]


def clamp01(t):
    return np.where(t < 0, F(0.0), np.where(t > 1, F(1.0), t))


def clamp(v, lo, hi):
    return np.where(v < lo, lo, np.where(v > hi, hi, v))


def approx_equal(a, b):
    eps = F(1.17549435e-38)
    aa, ab = np.abs(a), np.abs(b)
    m = np.where(aa > ab, aa, ab)
    rel = F(1e-6) * m
    floor = F(8.0) * eps
    tol = np.where(rel > floor, rel, floor)
    return np.abs(b - a) < tol


def cols(x, i, k):
    return [x[:, i + j] for j in range(k)]


def model(op, x):
    """The expected result columns for the records x (N x width)."""
    if op == 'v3.dot':
        return [dot3(cols(x, 0, 3), cols(x, 3, 3))]
    if op == 'v3.cross':
        a, b = cols(x, 0, 3), cols(x, 3, 3)
        return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
    if op == 'v3.normalize':
        return normalize3(cols(x, 0, 3))
    if op == 'v3.magnitude':
        v = cols(x, 0, 3)
        return [np.sqrt(dot3(v, v))]
    if op == 'v3.distance':
        d = [p - q for p, q in zip(cols(x, 0, 3), cols(x, 3, 3))]
        return [np.sqrt(dot3(d, d))]
    if op == 'v3.lerp':
        a, b, t = cols(x, 0, 3), cols(x, 3, 3), clamp01(x[:, 6])
        return [p + (q - p) * t for p, q in zip(a, b)]
    if op == 'v3.equal':
        d = [p - q for p, q in zip(cols(x, 0, 3), cols(x, 3, 3))]
        s = dot3(d, d)
        return [(s < F(9.9999994e-11)).astype(np.int64), (s >= F(9.9999994e-11)).astype(np.int64)]
    if op == 'v4.dot':
        a, b = cols(x, 0, 4), cols(x, 4, 4)
        return [((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + a[3] * b[3]]
    if op == 'mu.smoothstep':
        frm, to, t = x[:, 0], x[:, 1], clamp01(x[:, 2])
        h = t * (t * F(3.0)) + t * (t * (t * F(-2.0)))
        return [to * h + frm * (F(1.0) - h)]
    if op == 'mu.damp':
        return damp(x)
    if op == 'mu.wrap':
        t, length = x[:, 0], x[:, 1]
        return [t - np.floor(t / length) * length]
    if op == 'mu.lerp':
        a, b, t = x[:, 0], x[:, 1], x[:, 2]
        return [(b - a) * clamp01(t) + a]
    if op == 'mu.inverselerp':
        a, b, v = x[:, 0], x[:, 1], x[:, 2]
        return [np.where(a == b, F(0.0), clamp01((v - a) / (b - a)))]
    if op == 'mu.approx':
        return [approx_equal(x[:, 0], x[:, 1]).astype(np.int64)]
    if op == 'mu.round':
        v = x[:, 0].astype(np.float64)
        r = np.rint(v)  # half to even
        # The rule's first branch takes -0 as not negative: floor(-0 + 0.5) is +0.
        r = np.where(r == 0, np.where(v < 0, r, 0.0), r)
        return [r.astype(np.float32), saturate(r), saturate(np.ceil(v)), saturate(np.floor(v))]
    if op == 'q.mul':
        x1, y1, z1, w1 = cols(x, 0, 4)
        x2, y2, z2, w2 = cols(x, 4, 4)
        return [((w1 * x2 + x1 * w2) + y1 * z2) - z1 * y2,
                ((w1 * y2 + y1 * w2) + z1 * x2) - x1 * z2,
                ((w1 * z2 + z1 * w2) + x1 * y2) - y1 * x2,
                ((w1 * w2 - x1 * x2) - y1 * y2) - z1 * z2]
    if op == 'q.rotate':
        qx, qy, qz, qw = cols(x, 0, 4)
        vx, vy, vz = cols(x, 4, 3)
        tx, ty, tz = qx + qx, qy + qy, qz + qz
        xx, yy, zz = qx * tx, qy * ty, qz * tz
        xy, xz, yz = qx * ty, qx * tz, qy * tz
        wx, wy, wz = qw * tx, qw * ty, qw * tz
        one = F(1.0)
        return [((one - (yy + zz)) * vx + (xy - wz) * vy) + (xz + wy) * vz,
                ((xy + wz) * vx + (one - (xx + zz)) * vy) + (yz - wx) * vz,
                ((xz - wy) * vx + (yz + wx) * vy) + (one - (xx + yy)) * vz]
    if op == 'm.mul':
        def e(base, r, c):
            return x[:, base + r + 4 * c]
        out = []
        for k in range(4):
            for r in range(4):
                out.append(((e(0, r, 0) * e(16, 0, k) + e(0, r, 1) * e(16, 1, k)) + e(0, r, 2) * e(16, 2, k))
                           + e(0, r, 3) * e(16, 3, k))
        # flat index r + 4k: column k, row r
        return out
    if op in ('m.point', 'm.affine', 'm.vector', 'm.vec4'):
        def m(r, c):
            return x[:, r + 4 * c]
        p = cols(x, 16, 4 if op == 'm.vec4' else 3)
        if op == 'm.vec4':
            return [((m(r, 0) * p[0] + m(r, 1) * p[1]) + m(r, 2) * p[2]) + m(r, 3) * p[3] for r in range(4)]
        lin = [(m(r, 0) * p[0] + m(r, 1) * p[1]) + m(r, 2) * p[2] for r in range(4)]
        if op == 'm.vector':
            return lin[:3]
        t = [m(r, 3) + lin[r] for r in range(3)]
        if op == 'm.affine':
            return t
        w = m(3, 3) + lin[3]
        k = F(1.0) / w
        return [c * k for c in t]
    if op == 'rect.ops':
        rx, ry, rw, rh = cols(x, 0, 4)
        ox, oy, ow, oh = cols(x, 4, 4)
        v = x[:, 8]
        contains = (rx <= ox) & (ox < rx + rw) & (ry <= oy) & (oy < ry + rh)

        def overlaps(ax, ay, aw, ah, bx, by, bw, bh):
            return (bw + bx > ax) & (bx < aw + ax) & (bh + by > ay) & (by < ah + ay)

        def order(px, pw):
            far = px + pw
            neg = px > far
            return np.where(neg, far, px), np.where(neg, px - far, pw)

        qx, qw = order(rx, rw)
        qy, qh = order(ry, rh)
        px2, pw2 = order(ox, ow)
        py2, ph2 = order(oy, oh)
        return [contains.astype(np.int64), overlaps(rx, ry, rw, rh, ox, oy, ow, oh).astype(np.int64),
                overlaps(qx, qy, qw, qh, px2, py2, pw2, ph2).astype(np.int64),
                qx, qy, qw, qh,
                rx + rw * F(0.5), ry + rh * F(0.5),
                v, (rw + rx) - v, v - ry,
                ow - ox, oh - oy]
    if op == 'plane.ops':
        n, pt, o, d = cols(x, 0, 3), cols(x, 3, 3), cols(x, 6, 3), cols(x, 9, 3)
        s = x[:, 12]
        normal = normalize3(n)
        dist = -dot3(n, pt)
        to_point = dot3(normal, o) + dist
        vdot = dot3(d, normal)
        ndot = dot3(o, normal)
        parallel = approx_equal(vdot, np.zeros_like(vdot))
        enter = np.where(parallel, F(0.0), (-ndot - dist) / vdot)
        hit = (~parallel) & (enter > 0)
        point = [oc + dc * s for oc, dc in zip(o, d)]
        return normal + [dist, to_point, hit.astype(np.int64), enter] + point
    if op == 'plane.three':
        a, b, c = cols(x, 0, 3), cols(x, 3, 3), cols(x, 6, 3)
        u = [p - q for p, q in zip(b, a)]
        w = [p - q for p, q in zip(c, a)]
        cross = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]]
        normal = normalize3(cross)
        return normal + [-dot3(normal, a)]
    raise SystemExit('no model for ' + op)


def saturate(r):
    out = np.where(np.isnan(r), 0.0, np.clip(r, -2147483648.0, 2147483647.0))
    return out.astype(np.int64)


def damp(x):
    current, target, velocity, smooth, max_speed, dt = cols(x, 0, 6)
    st = np.where(smooth < F(1e-4), F(1e-4), smooth)
    omega = F(2.0) / st
    xx = omega * dt
    k = F(1.0) / (((F(1.0) + xx) + xx * (xx * F(0.48))) + xx * (xx * (xx * F(0.235))))
    change = current - target
    max_change = max_speed * st
    change = np.where(change < -max_change, -max_change, np.where(change > max_change, max_change, change))
    clamped_target = current - change
    temp = (velocity + omega * change) * dt
    output = clamped_target + (change + temp) * k
    arrived = (target - current > 0) == (output > target)
    # At rest the velocity is +0, for a step of 0 too.
    new_velocity = np.where(arrived, F(0.0), (velocity - omega * temp) * k)
    return [np.where(arrived, target, output), new_velocity]


# ---------------------------------------------------------------------------
# The double-precision forms against Python's math module

LIBM = ctypes.CDLL('libm.so.6')
LIBM.pow.restype = ctypes.c_double
LIBM.pow.argtypes = [ctypes.c_double, ctypes.c_double]
LIBM.log.restype = ctypes.c_double
LIBM.log.argtypes = [ctypes.c_double]


def narrow(fn, *args):
    """math's value narrowed to float32; where math refuses an IEEE special
    value (a domain or range error) the C library's own result."""
    try:
        return F(fn(*args))
    except (ValueError, OverflowError):
        if fn is math.pow:
            return F(LIBM.pow(*args))
        if fn is math.log:
            return F(LIBM.log(*args))
        return F(np.nan)


def model_double(x):
    out = [[] for _ in range(8)]
    # One error state for the whole loop: entering it per record cost more
    # than the record's model.
    with np.errstate(all='ignore'):
        for xv, pv in zip(x[:, 0].tolist(), x[:, 1].tolist()):
            out[0].append(narrow(math.sin, xv))
            out[1].append(narrow(math.cos, xv))
            out[2].append(narrow(math.tan, xv))
            out[3].append(narrow(math.asin, xv))
            out[4].append(narrow(math.acos, xv))
            out[5].append(narrow(math.log, xv))
            out[6].append(narrow(math.pow, xv, pv))
            try:
                la, lb = LIBM.log(xv), LIBM.log(pv)
                q = np.float64(la) / np.float64(lb)
                out[7].append(F(0.0) if q == 0 else F(q))
            except Exception:
                out[7].append(F(np.nan))
    return [np.array(c, dtype=np.float32) for c in out]


# ---------------------------------------------------------------------------
# Comparison

def as_words(column):
    column = np.asarray(column)
    if column.dtype == np.float32:
        return column.view(np.uint32).astype(np.int64)
    return column.astype(np.int64)


def compare(op, expected, got, x):
    """got: the driver's result words (records x columns, uint32)."""
    if got.shape != (x.shape[0], len(expected)):
        raise SystemExit('%s: driver gave shape %s, expected %s' % (op, got.shape, (x.shape[0], len(expected))))
    bad = 0
    for c, column in enumerate(expected):
        column = np.asarray(column)
        want = as_words(column)
        words = got[:, c]
        # Floats as their bit patterns, integers and booleans as int32.
        have = (words if column.dtype == np.float32 else words.view(np.int32)).astype(np.int64)
        same = want == have
        if column.dtype == np.float32:
            nan_want = np.isnan(column)
            nan_have = np.isnan(words.view(np.float32))
            same = np.where(nan_want | nan_have, nan_want & nan_have, same)
        for i in np.nonzero(~same)[0][:5]:
            print('%s: record %d column %d: expected %d, got %d; inputs %s' % (
                op, i, c, want[i], have[i], ' '.join(str(v) for v in x[i].view(np.uint32))))
        bad += int(np.count_nonzero(~same))
    return bad


def check_angle(x, got):
    """Vector3.Angle: the clamped dot product bit for bit; the angle as
    acosf within one unit in the last place of the correctly rounded arc
    cosine, times 57.29578."""
    a, b = cols(x, 0, 3), cols(x, 3, 3)
    d = clamp(dot3(normalize3(a), normalize3(b)), F(-1.0), F(1.0))
    if got.shape != (x.shape[0], 2):
        raise SystemExit('v3.angle: driver gave shape %s, expected %s' % (got.shape, (x.shape[0], 2)))
    bad = compare('v3.angle(dot)', [d], got[:, :1], x)
    angle = got[:, 1].view(np.float32)
    exact = np.array([F(math.acos(float(v))) for v in d.tolist()], dtype=np.float32)
    k = F(57.29578)
    ok = np.zeros(len(d), dtype=bool)
    for cand in (exact, np.nextafter(exact, F(np.inf)), np.nextafter(exact, F(-np.inf))):
        ok |= (cand * k).view(np.uint32) == angle.view(np.uint32)
    off = int(np.count_nonzero((exact * k).view(np.uint32) != angle.view(np.uint32)))
    for i in np.nonzero(~ok)[0][:5]:
        print('v3.angle: record %d: dot %r gives %r, arc cosine %r' % (i, d[i], angle[i], exact[i]))
    print('  v3.angle: %d of %d arc cosines one unit off the correctly rounded value' % (off, len(d)))
    return bad + int(np.count_nonzero(~ok))


WIDTHS = {
    'v3.dot': 6, 'v3.cross': 6, 'v3.normalize': 3, 'v3.magnitude': 3, 'v3.distance': 6, 'v3.lerp': 7,
    'v3.equal': 6, 'v3.angle': 6, 'v4.dot': 8, 'mu.smoothstep': 3, 'mu.damp': 6, 'mu.wrap': 2, 'mu.lerp': 3,
    'mu.inverselerp': 3, 'mu.approx': 2, 'mu.round': 1, 'mu.double': 2, 'q.mul': 8, 'q.rotate': 7,
    'm.mul': 32, 'm.point': 19, 'm.affine': 19, 'm.vector': 19, 'm.vec4': 20, 'rect.ops': 9,
    'plane.ops': 13, 'plane.three': 9,
}


def unit_records(rng, n, width):
    """Moderate values in [-2, 2], where results stay finite and the
    interesting branches (normalised, hit, not parallel) are taken."""
    return rng.uniform(-2.0, 2.0, (n, width)).astype(np.float32)


class Driver:
    """The C++ driver, started once and serving one operation after
    another: requests and responses as little-endian 32-bit words (see
    MathPeerDriver.cpp)."""

    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def fail(self, op, what):
        self.proc.kill()
        code = self.proc.wait()
        raise SystemExit('driver failed on %s: %s (exit %d)' % (op, what, code))

    def read(self, op, size):
        data = self.proc.stdout.read(size)
        if len(data) != size:
            self.fail(op, 'response cut off after %d of %d bytes' % (len(data), size))
        return data

    def run(self, op, x):
        """The result words of op for the records x (N x width float32),
        as an N x columns uint32 array."""
        name = op.encode('ascii')
        words = np.ascontiguousarray(x, dtype='<f4').view('<u4')
        try:
            self.proc.stdin.write(struct.pack('<I', len(name)) + name + struct.pack('<II', *words.shape))
            self.proc.stdin.write(memoryview(words).cast('B'))
            self.proc.stdin.flush()
        except BrokenPipeError:
            self.fail(op, 'it stopped reading')
        records, columns = struct.unpack('<II', self.read(op, 8))
        data = self.read(op, records * columns * 4)
        return np.frombuffer(data, dtype='<u4').astype(np.uint32).reshape(records, columns)

    def close(self):
        self.proc.stdin.close()
        code = self.proc.wait()
        if code != 0:
            raise SystemExit('driver exited with status %d' % code)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--driver', required=True)
    parser.add_argument('--count', type=int, default=100000)
    parser.add_argument('--seed', type=int, default=20261217)
    parser.add_argument('--only', default='')
    args = parser.parse_args()
    rng = np.random.default_rng(args.seed)
    failures = 0
    np.seterr(all='ignore')
    driver = Driver(args.driver)
    for op, width in WIDTHS.items():
        if args.only and op != args.only:
            continue
        # Half the records from every float class, half moderate values.
        raw = records(rng, args.count - args.count // 2, width)
        x = np.concatenate([raw, unit_records(rng, args.count // 2, width)])
        got = driver.run(op, x)
        if len(got) != len(x):
            raise SystemExit('%s: %d results for %d records' % (op, len(got), len(x)))
        if op == 'v3.angle':
            bad = check_angle(x, got)
        elif op == 'mu.double':
            bad = compare(op, model_double(x), got, x)
        else:
            bad = compare(op, model(op, x), got, x)
        print('%-16s %d records, %d mismatches' % (op, len(x), bad))
        failures += bad
    driver.close()
    if failures:
        raise SystemExit('%d mismatches' % failures)


if __name__ == '__main__':
    main()
