#!/usr/bin/env python3
"""Independent model of the battle's fixed-point collision tests.

Fixed-point numbers are raw / 100 signed 32-bit integers with wrap-around;
multiply and divide truncate toward zero; Dot sums the raw products on 32 bits
and divides once, SqrMagnitude divides each product; Square works on the
unsigned square. The model builds random shapes (edges weighted: touching
faces, axis-parallel rays, origins inside), runs them through the C++ driver
and compares every result.

    collision_model.py --driver PATH [--emulator CMD] [--count N] [--seed S]

Standard library only.
"""

import argparse
import math
import random
import shlex
import subprocess
import sys

M32 = 0xFFFFFFFF
INT_MAX = (1 << 31) - 1


def s32(v):
    v &= M32
    return v - (1 << 32) if v & 0x80000000 else v


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def add(a, b):
    return s32(a + b)


def sub(a, b):
    return s32(a - b)


def neg(a):
    return s32(-a)


def mul(a, b):
    return tdiv(s32(a * b), 100)


def div(a, b):
    if b == 0:
        return 0
    n = s32(a * 100)
    if b == -1:
        return s32(-n)
    return tdiv(n, b)


def square(a):
    return s32(((a * a) & M32) // 100)


def fsqrt(a):
    return s32(math.isqrt((a * 100) & M32))


def vadd(a, b):
    return tuple(add(x, y) for x, y in zip(a, b))


def vsub(a, b):
    return tuple(sub(x, y) for x, y in zip(a, b))


def vmul(v, s):
    return tuple(mul(x, s) for x in v)


def dot(a, b):
    return tdiv(s32(sum(x * y for x, y in zip(a, b))), 100)


def sqrmag(v):
    return add(add(mul(v[0], v[0]), mul(v[1], v[1])), mul(v[2], v[2]))


SKIN = 2
NEG = [(-100, 0, 0), (0, -100, 0), (0, 0, -100)]
POS = [(100, 0, 0), (0, 100, 0), (0, 0, 100)]


def bounds_overlap(a, b):
    _, _, amin, amax = a
    _, _, bmin, bmax = b
    for i in range(3):
        if amax[i] < bmin[i] or amin[i] > bmax[i]:
            return False
    return True


def axis_d2(v, lo, hi):
    if v < lo:
        return square(sub(lo, v))
    if v > hi:
        return square(sub(v, hi))
    return 0


def bounds_d2(p, b):
    return add(add(axis_d2(p[0], b[2][0], b[3][0]), axis_d2(p[1], b[2][1], b[3][1])), axis_d2(p[2], b[2][2], b[3][2]))


def sphere_bounds(s, b):
    return bounds_d2(s[0], b) <= mul(s[1], s[1])


def sphere_sphere(a, b):
    d = vsub(a[0], b[0])
    r = add(a[1], b[1])
    return dot(d, d) <= mul(r, r)


def point_in_sphere(p, pr, c, r):
    return sqrmag(vsub(p, c)) <= square(add(pr, r))


def point_in_bounds(p, m, b):
    lo = vsub(b[2], (m, m, m))
    hi = vadd(b[3], (m, m, m))
    for i in range(3):
        if p[i] > hi[i] or p[i] < lo[i]:
            return False
    return True


def closest_on_obox(p, o):
    c, he, axes = o
    d = vsub(p, c)
    q = c
    for i in range(3):
        f = dot(d, axes[i])
        e = he[i]
        if f > e:
            f = e
        if f < neg(e):
            f = neg(e)
        q = vadd(q, vmul(axes[i], f))
    return q


def point_in_obox(p, r, o):
    q = closest_on_obox(p, o)
    return sqrmag(vsub(p, q)) <= square(r)


def sphere_obox(p, r, o):
    q = closest_on_obox(p, o)
    d = vsub(q, p)
    return dot(d, d) <= mul(r, r)


def ray_bounds(o, d, b, hit, maxd):
    centre, _, bmin, bmax = b
    tmin, tmax = 0, INT_MAX
    for a in range(3):
        if d[a] == 0:
            if o[a] < bmin[a] or o[a] > bmax[a]:
                return False
            continue
        t1 = div(sub(bmin[a], o[a]), d[a])
        t2 = div(sub(bmax[a], o[a]), d[a])
        swap = t1 > t2
        near, far = (t2, t1) if swap else (t1, t2)
        tmin = max(tmin, near)
        tmax = min(tmax, far)
        if tmin > tmax:
            return False
        if tmin == near:
            hit["n"] = POS[a] if swap else NEG[a]
        elif tmin == far:
            hit["n"] = NEG[a] if swap else POS[a]
        elif tmin == 0:
            if o[a] < centre[a]:
                hit["n"] = NEG[a]
            elif o[a] > centre[a]:
                hit["n"] = POS[a]
    if not tmin <= maxd:
        return False
    hit["d"] = max(sub(tmin, SKIN), 0)
    hit["p"] = vadd(o, vmul(d, hit["d"]))
    return True


def grow(b, r):
    rr = (r, r, r)
    return (b[0], b[1], vsub(b[2], rr), vadd(b[3], rr))


def ray_bounds_thick(o, r, d, b, hit, maxd):
    if not ray_bounds(o, d, grow(b, r), hit, maxd):
        return False
    hit["p"] = vadd(o, vmul(d, add(hit["d"], r)))
    return True


def ray_sphere(o, d, s, hit, maxd):
    m = vsub(o, s[0])
    b = dot(m, d)
    c = sub(dot(m, m), mul(s[1], s[1]))
    if c > 0 and b > 0:
        return False
    disc = sub(mul(b, b), c)
    if disc < 0:
        return False
    t = sub(neg(b), fsqrt(disc))
    if t < 0:
        t = 0
    if not t <= maxd:
        return False
    hit["d"] = max(sub(t, SKIN), 0)
    hit["p"] = vadd(o, vmul(d, hit["d"]))
    hit["n"] = tuple(neg(x) for x in d)
    return True


def to_local(o, v):
    return tuple(add(add(mul(ax[0], v[0]), mul(ax[1], v[1])), mul(ax[2], v[2])) for ax in o[2])


def to_world(o, v):
    axes = o[2]
    return tuple(add(add(mul(v[0], axes[0][r]), mul(v[1], axes[1][r])), mul(v[2], axes[2][r])) for r in range(3))


def ray_obox(o, d, ob, hit, maxd, thick=None):
    he = ob[1]
    lb = ((0, 0, 0), vmul(he, 200), tuple(neg(x) for x in he), he)
    if thick is not None:
        lb = grow(lb, thick)
    lo = to_local(ob, vsub(o, ob[0]))
    ld = to_local(ob, d)
    if not ray_bounds(lo, ld, lb, hit, maxd):
        return False
    if thick is None:
        hit["p"] = vadd(to_world(ob, hit["p"]), ob[0])
    else:
        hit["p"] = vadd(o, vmul(d, add(hit["d"], thick)))
    return True


# ---------------------------------------------------------------- inputs


def rvec(rng, lim):
    return tuple(rng.randint(-lim, lim) for _ in range(3))


def rbounds(rng, lim=2000):
    c = rvec(rng, lim)
    size = tuple(rng.choice((0, 1, 2, 100, 200)) if rng.random() < 0.1 else rng.randint(0, lim) for _ in range(3))
    half = tuple(mul(s, 50) for s in size)
    return (c, size, vsub(c, half), vadd(c, half))


def touching(rng, a):
    # b shares a face (or a corner) with a
    axis = rng.randrange(3)
    size = tuple(rng.randint(0, 1000) for _ in range(3))
    bmin = list(rvec(rng, 2000))
    bmin[axis] = a[3][axis]
    bmin = tuple(bmin)
    return (bmin, size, bmin, vadd(bmin, size))


def rdir(rng):
    k = rng.random()
    if k < 0.3:
        v = [0, 0, 0]
        v[rng.randrange(3)] = rng.choice((100, -100))
        return tuple(v)
    if k < 0.5:
        v = list(rvec(rng, 100))
        v[rng.randrange(3)] = 0
        return tuple(v)
    x, y, z = (rng.gauss(0, 1) for _ in range(3))
    n = math.sqrt(x * x + y * y + z * z) or 1.0
    return (round(x / n * 100), round(y / n * 100), round(z / n * 100))


def aim(rng, o, target, d):
    # half the rays head for the shape's centre, so that hits are common
    if rng.random() < 0.5:
        return d
    v = [t - x for t, x in zip(target, o)]
    n = math.sqrt(sum(x * x for x in v)) or 1.0
    return tuple(round(x / n * 100) for x in v)


def rorigin(rng, b):
    if rng.random() < 0.2:  # inside
        return tuple(rng.randint(min(b[2][i], b[3][i]), max(b[2][i], b[3][i])) for i in range(3))
    return rvec(rng, 4000)


def raxes(rng):
    if rng.random() < 0.3:
        return ((100, 0, 0), (0, 100, 0), (0, 0, 100))
    a = math.radians(rng.randint(0, 359))
    c, s = round(math.cos(a) * 100), round(math.sin(a) * 100)
    return ((c, 0, -s), (0, 100, 0), (s, 0, c))


def robox(rng):
    return (rvec(rng, 2000), tuple(rng.randint(0, 1000) for _ in range(3)), raxes(rng))


def flat(*parts):
    out = []
    for p in parts:
        if isinstance(p, (tuple, list)):
            out.extend(flat(*p))
        else:
            out.append(p)
    return out


def cases(rng, count):
    for _ in range(count):
        op = rng.choice(("bo", "bo", "sb", "ss", "ps", "pb", "po", "so", "rb", "rb", "rb", "rbt", "rs", "rst",
                         "ro", "rot"))
        if op == "bo":
            a = rbounds(rng)
            b = touching(rng, a) if rng.random() < 0.3 else rbounds(rng)
            yield op, (a, b), bounds_overlap(a, b)
        elif op == "sb":
            s = (rvec(rng, 3000), rng.randint(0, 1500))
            b = rbounds(rng)
            yield op, (s, b), sphere_bounds(s, b)
        elif op == "ss":
            a = (rvec(rng, 2000), rng.randint(0, 2000))
            b = (rvec(rng, 2000), rng.randint(0, 2000))
            yield op, (a, b), sphere_sphere(a, b)
        elif op == "ps":
            args = (rvec(rng, 2000), rng.randint(0, 1000), rvec(rng, 2000), rng.randint(0, 2000))
            yield op, args, point_in_sphere(*args)
        elif op == "pb":
            b = rbounds(rng)
            args = (rorigin(rng, b), rng.randint(0, 300), b)
            yield op, args, point_in_bounds(*args)
        elif op in ("po", "so"):
            ob = robox(rng)
            p, r = rvec(rng, 3000), rng.randint(0, 1000)
            res = point_in_obox(p, r, ob) if op == "po" else sphere_obox(p, r, ob)
            yield op, (p, r, ob), res
        else:
            hit = {"d": rng.randint(-5, 5), "n": rvec(rng, 100), "p": rvec(rng, 100)}
            before = (hit["d"], hit["n"], hit["p"])
            o, d = None, rdir(rng)
            r = rng.randint(0, 200)
            maxd = rng.choice((INT_MAX, rng.randint(0, 6000)))
            if op in ("rb", "rbt"):
                shape = rbounds(rng)
                o = rorigin(rng, shape)
                d = aim(rng, o, shape[0], d)
                ok = ray_bounds(o, d, shape, hit, maxd) if op == "rb" else ray_bounds_thick(o, r, d, shape, hit, maxd)
            elif op in ("rs", "rst"):
                shape = (rvec(rng, 2000), rng.randint(0, 1500))
                o = rvec(rng, 3000)
                d = aim(rng, o, shape[0], d)
                if op == "rs":
                    ok = ray_sphere(o, d, shape, hit, maxd)
                else:
                    ok = ray_sphere(o, d, (shape[0], add(shape[1], r)), hit, maxd)
            else:
                shape = robox(rng)
                o = rvec(rng, 3000)
                d = aim(rng, o, shape[0], d)
                ok = ray_obox(o, d, shape, hit, maxd, None if op == "ro" else r)
            args = (o, d, r, maxd, before, shape)
            yield op, args, (ok, hit["d"], hit["n"], hit["p"])


def expect_text(op, res):
    if isinstance(res, bool):
        return "1" if res else "0"
    ok, d, n, p = res
    return " ".join(str(v) for v in [1 if ok else 0, d, *n, *p])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", required=True)
    ap.add_argument("--emulator", default="")
    ap.add_argument("--count", type=int, default=100000)
    ap.add_argument("--seed", type=int, default=20261219)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    records, expected = [], []
    for op, parts, res in cases(rng, args.count):
        records.append(op + " " + " ".join(str(v) for v in flat(*parts)))
        expected.append(expect_text(op, res))
    cmd = shlex.split(args.emulator) + [args.driver]
    run = subprocess.run(cmd, input="\n".join(records) + "\n", capture_output=True, text=True, check=False)
    if run.returncode != 0:
        print(run.stderr, file=sys.stderr)
        print(f"0 passed, 1 failed: driver exited {run.returncode}")
        return 1
    got = run.stdout.splitlines()
    failed = 0
    for i, (rec, want) in enumerate(zip(records, expected)):
        have = got[i] if i < len(got) else "<missing>"
        if have != want:
            failed += 1
            if failed <= 10:
                print(f"mismatch: {rec}\n  model  {want}\n  driver {have}")
    if len(got) != len(records):
        print(f"driver wrote {len(got)} lines for {len(records)} records")
        failed = max(failed, 1)
    print(f"{len(records) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
