#!/usr/bin/env python3
"""Independent model of the game's deterministic arithmetic kernel.

Written from the behaviour the kernel promises (fixed-point numbers read as
raw / 100 with 32-bit wrap-around and truncation, whole-degree tables, the
multiply-with-carry random source, the text hash, the binary string forms
and the text codec), in plain Python integers, with no code shared with the
C++ side. It feeds the C++ driver random inputs (edges weighted: 0, +-1,
+-2^31, NaN) and compares every result.

    kernel_model.py --driver PATH [--emulator CMD] --group G [--count N]

Standard library only.
"""

import argparse
import binascii
import codecs
import collections
import functools
import itertools
import math
import operator
import os
import random
import select
import shlex
import struct
import subprocess
import sys

M32 = 0xFFFFFFFF
M64 = 0xFFFFFFFFFFFFFFFF
INT_MIN = -(1 << 31)
INT_MAX = (1 << 31) - 1
LONG_MIN = -(1 << 63)
LONG_MAX = (1 << 63) - 1


class KernelError(Exception):
    @property
    def kind(self):
        return self.args[0]


NULL_REFERENCE, INDEX, FORMAT, OVERFLOW, INVALID, KEY, ARGUMENT = 1, 2, 3, 4, 5, 6, 7


# ---------------------------------------------------------------- integers

def wrap(x):
    return ((x + 0x80000000) & M32) - 0x80000000


def wrap64(x):
    return ((x + (1 << 63)) & M64) - (1 << 63)


def tdiv(a, b):
    q = a // b  # floors: one below the truncated quotient when inexact and negative
    return q + 1 if q < 0 and q * b != a else q


def tmod(a, b):
    return a - tdiv(a, b) * b


def div_safe(a, b):
    if b == 0:
        return 0
    return wrap(tdiv(a, b))  # only INT_MIN / -1 leaves the range; it wraps back


# ---------------------------------------------------------------- floats

_F = struct.Struct('<f')
_FI = struct.Struct('<I')


def f32(x):
    try:
        return _F.unpack(_F.pack(x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def bits_to_float(bits):
    return _F.unpack(_FI.pack(bits & M32))[0]


def float_to_bits(f):
    return _FI.unpack(_F.pack(f))[0]


F001 = f32(0.01)


def round_to_int(m):
    """Nearest integer, exact halves to even, in double; saturating."""
    if math.isnan(m):
        return 0
    if math.isinf(m):
        return INT_MAX if m > 0 else INT_MIN
    fl = math.floor(m)
    if m - fl == 0.5:
        r = fl if fl % 2 == 0 else fl + 1
    elif m >= 0:
        r = math.floor(m + 0.5)
    else:
        r = math.ceil(m - 0.5)
    return max(INT_MIN, min(INT_MAX, r))


# ---------------------------------------------------------------- Fixed

def from_int(n):
    return wrap(n * 100)


def from_parts2(w, t):
    return wrap(w * 100 + t * 10)


def from_parts3(w, t, h):
    return wrap(w * 100 + t * 10 + h)


def from_thousandths(n):
    return tdiv(n, 10)


def from_float_bits(bits):
    f = bits_to_float(bits)
    if math.isnan(f):
        return 0
    return round_to_int(f32(f * 100.0))


def to_float_bits(raw):
    return float_to_bits(f32(f32(float(raw)) * F001))


def to_int(raw):
    return tdiv(raw, 100)


# The hottest helpers spell out wrap() and the truncating division by 100.

def f_add(a, b):
    return ((a + b + 0x80000000) & M32) - 0x80000000


def f_sub(a, b):
    return ((a - b + 0x80000000) & M32) - 0x80000000


def f_neg(a):
    return wrap(-a)


def f_mul(a, b):
    p = (a * b) & M32  # the wrapped product is p, or p - 2^32 from 2^31 on
    return p // 100 if p < 0x80000000 else -((0x100000000 - p) // 100)


def f_div(a, b):
    if b == 0:
        return 0
    p = ((a * 100 + 0x80000000) & M32) - 0x80000000
    q = p // b
    if q < 0 and q * b != p:
        q += 1
    return q if q != 0x80000000 else INT_MIN  # only INT_MIN / -1 leaves the range; it wraps back


def f_square(a):
    return ((a * a) & M32) // 100


def f_sqrt(a):
    return math.isqrt((a * 100) & M32)


def f_compare(a, b):
    return ((a == b) | (a != b) << 1 | (a < b) << 2 | (a <= b) << 3 | (a > b) << 4 | (a >= b) << 5)


def f_tostring(raw):
    return ('-%d.%02d' if raw < 0 else '%d.%02d') % divmod(abs(raw), 100)


WHITE = ' \t\n\v\f\r'


def parse_int(s):
    s = s.strip(WHITE)
    negative = False
    if s[:1] in ('-', '+'):
        negative = s[0] == '-'
        s = s[1:]
    if not (s.isascii() and s.isdigit()):  # ASCII digits only, at least one
        raise KernelError(FORMAT)
    v = int(s)
    if negative:
        v = -v
    if v < INT_MIN or v > INT_MAX:
        raise KernelError(OVERFLOW)
    return v


def f_parse(text):
    if text is None:
        raise KernelError(NULL_REFERENCE)
    pieces = text.split('.')
    if len(pieces) == 1:
        return from_int(parse_int(pieces[0]))
    if len(pieces) > 2:
        return 0
    whole, frac = pieces
    if whole == '':
        raise KernelError(INDEX)
    lead = whole.lstrip(WHITE)
    minus = lead[:1] == '-'
    W = wrap(parse_int(whole) * 100)
    h = parse_int(frac)
    if W > 0 or (W == 0 and not minus):
        return wrap(W + h)
    return wrap(W - h)


# ---------------------------------------------------------------- helpers

def i_abs(a):
    return wrap(-a) if a < 0 else a


def i_clamp(v, lo, hi):
    return hi if v > hi else (lo if v < lo else v)


def i_lerp(frm, to, step, steps):
    if steps == 0:
        return to
    s = steps if step > steps else (0 if step < 0 else step)
    p = wrap((to - frm) * s)
    return wrap(frm + div_safe(p, steps))


def i_round(v, step):
    if step == 0:
        return v
    q = div_safe(wrap(v + tdiv(step, 2)), step)
    return wrap(q * step)


def mul_ceil(a, b):
    p = wrap(a * b)
    q = tdiv(p, 100)
    return q + 1 if tmod(p, 100) > 0 else q


def mul_div(a, b, d):
    return 0 if d == 0 else wrap(tdiv(a * b, d))


def mul_div_saturate(a, b, d):
    return 0 if d == 0 else max(INT_MIN, min(INT_MAX, tdiv(a * b, d)))


def trunc_to_int(m):
    """Toward zero; beyond the int32 range saturating, NaN 0."""
    if math.isnan(m):
        return 0
    if m >= INT_MAX:
        return INT_MAX
    if m <= INT_MIN:
        return INT_MIN
    return int(m)


def trunc_float_bits(bits):
    return trunc_to_int(bits_to_float(bits))


def trunc_hundredfold_bits(bits):
    return trunc_to_int(bits_to_float(bits) * 100.0)


def seconds_to_ticks_bits(bits):
    # (float)60 * s in single precision: the double product of the two is
    # exact, so rounding it once to single gives the float product.
    return trunc_to_int(f32(60.0 * bits_to_float(bits)))


def fm_abs(a):
    return a if a > 0 else wrap(-a)


def fm_ceil(a):
    return to_int(wrap(a + 99))


def fm_clamp(v, lo, hi):
    return hi if v > hi else (lo if v < lo else v)


def fm_lerp(a, b, t):
    return wrap(a + f_mul(wrap(b - a), fm_clamp(t, 0, 100)))


def fm_move(cur, tgt, d):
    diff = wrap(tgt - cur)
    if diff > 0:
        return wrap(cur + min(diff, d))
    return wrap(cur - min(wrap(-diff), d))


def half_away(x):
    r = math.floor(abs(x) + 0.5)
    return r if x >= 0 else -r


SIN = [half_away(math.sin(math.radians(d)) * 100) for d in range(360)]
COS = [half_away(math.cos(math.radians(d)) * 100) for d in range(360)]
ACOS = [half_away(math.degrees(math.acos((i - 100) / 100))) for i in range(201)]


def fm_sin(deg):
    return SIN[deg % 360]


def fm_cos(deg):
    return COS[deg % 360]


def fm_acos(c):
    if c < -99:
        return 180
    if c > 99:
        return 0
    return ACOS[c + 100]


# ---------------------------------------------------------------- vectors

def v2_dot(ax, ay, bx, by):
    return f_add(f_mul(ax, bx), f_mul(ay, by))


def v2_dotp(ax, ay, bx, by):
    return tdiv(wrap(ax * bx + ay * by), 100)


def v2_mag(x, y):
    return f_sqrt(v2_dot(x, y, x, y))


def v2_norm(x, y):
    m = v2_mag(x, y)
    return f_div(x, m), f_div(y, m)


# Wrapping after each addition of a sum is wrapping once at its end.

def v3_sqrmag(x, y, z):
    return wrap(f_mul(x, x) + f_mul(y, y) + f_mul(z, z))


def v3_mag(x, y, z):
    return math.isqrt((x * x + y * y + z * z) & M32)


def v3_magc(x, y, z):
    return math.isqrt(v3_sqrmag(x, y, z) & M32) * 10


def v3_norm(x, y, z):
    m = v3_mag(x, y, z)
    if m == 0:
        return 0, 0, 0
    return f_div(x, m), f_div(y, m), f_div(z, m)


def v3_dot(a, b):
    return tdiv(wrap(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]), 100)


def v3_cross(a, b):
    ax, ay, az = a
    bx, by, bz = b
    return (f_sub(f_mul(ay, bz), f_mul(az, by)),
            f_sub(f_mul(az, bx), f_mul(ax, bz)),
            f_sub(f_mul(ax, by), f_mul(ay, bx)))


def v3_add(a, b):
    return wrap(a[0] + b[0]), wrap(a[1] + b[1]), wrap(a[2] + b[2])


def v3_sub(a, b):
    return wrap(a[0] - b[0]), wrap(a[1] - b[1]), wrap(a[2] - b[2])


def v3_scale(v, s):
    return f_mul(v[0], s), f_mul(v[1], s), f_mul(v[2], s)


def v3_divs(v, s):
    return f_div(v[0], s), f_div(v[1], s), f_div(v[2], s)


def v3_move(cur, tgt, d):
    diff = v3_sub(tgt, cur)
    if v3_sqrmag(*diff) > f_mul(d, d):
        ln = v3_mag(*diff)
        if ln > 0:
            return v3_add(cur, v3_divs(v3_scale(diff, d), ln))
        return cur
    return tgt


def axis_matrix(axis, deg):
    x, y, z = axis
    s, c = fm_sin(deg), fm_cos(deg)
    t = f_sub(100, c)
    xx, yy, zz = f_mul(x, x), f_mul(y, y), f_mul(z, z)
    xy, yz, zx = f_mul(x, y), f_mul(y, z), f_mul(z, x)
    xs, ys, zs = f_mul(x, s), f_mul(y, s), f_mul(z, s)
    txx, tyy, tzz = f_mul(t, xx), f_mul(t, yy), f_mul(t, zz)
    txy, tyz, tzx = f_mul(t, xy), f_mul(t, yz), f_mul(t, zx)
    return [f_add(txx, c), f_add(txy, zs), f_sub(tzx, ys),
            f_sub(txy, zs), f_add(tyy, c), f_add(tyz, xs),
            f_add(tzx, ys), f_sub(tyz, xs), f_add(tzz, c)]


def mat_transform(m, v):
    x, y, z = v
    return (wrap(f_mul(m[0], x) + f_mul(m[3], y) + f_mul(m[6], z)),
            wrap(f_mul(m[1], x) + f_mul(m[4], y) + f_mul(m[7], z)),
            wrap(f_mul(m[2], x) + f_mul(m[5], y) + f_mul(m[8], z)))


def mat_transpose(m):
    return [m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]]


def v3_bymatrix(v, m):
    x, y, z = v
    return (wrap(f_mul(x, m[0]) + f_mul(y, m[1]) + f_mul(z, m[2])),
            wrap(f_mul(x, m[3]) + f_mul(y, m[4]) + f_mul(z, m[5])),
            wrap(f_mul(x, m[6]) + f_mul(y, m[7]) + f_mul(z, m[8])))


def v3_rotate(cur, tgt, max_deg, max_delta):
    if cur == (0, 0, 0) or tgt == (0, 0, 0):
        return cur
    cm, tm = v3_mag(*cur), v3_mag(*tgt)
    cu, tu = v3_divs(cur, cm), v3_divs(tgt, tm)
    angle = fm_acos(v3_dot(cu, tu))
    axis = v3_cross(cu, tu)
    # Opposite directions: a perpendicular axis (Up when cu is horizontal,
    # else the normalised cross with Up, Right for a vertical cu).
    if axis == (0, 0, 0) and angle >= 90:
        if cu[1] == 0:
            axis = (0, 100, 0)
        else:
            axis = v3_norm(*v3_cross(cu, (0, 100, 0)))
            if axis == (0, 0, 0):
                axis = (100, 0, 0)
    r = mat_transform(axis_matrix(axis, min(max_deg, angle)), cu)
    return v3_scale(r, fm_move(cm, tm, max_delta))


def v3_lerp(a, b, t):
    u = f_sub(100, t)
    return (f_add(f_mul(a[0], u), f_mul(b[0], t)),
            f_add(f_mul(a[1], u), f_mul(b[1], t)),
            f_add(f_mul(a[2], u), f_mul(b[2], t)))


def v3_tostring(v):
    return '%s|%s|%s' % (f_tostring(v[0]), f_tostring(v[1]), f_tostring(v[2]))


def v3_parse(text):
    if text is None:
        raise KernelError(NULL_REFERENCE)
    pieces = text.split('|')
    if len(pieces) != 3:
        return 0, 0, 0
    return f_parse(pieces[0]), f_parse(pieces[1]), f_parse(pieces[2])


# ---------------------------------------------------------------- random

class Mwc:
    __slots__ = ('a', 'b', 'draws')

    def __init__(self, seed):
        self.a = seed & M32
        self.b = ~seed & M32
        self.draws = 0

    def next(self):
        a = ((self.a & M32) * 1800000000 + (self.a >> 32)) & M64
        b = ((self.b & M32) * 3696987654 + (self.b >> 32)) & M64
        self.a, self.b = a, b
        return ((b & M32) << 32) | (a & M32)

    def range(self, lo, hi):
        self.draws += 1
        if lo == hi:
            return lo
        if lo < hi:
            return wrap64(lo + self.next() % ((hi - lo) & M64))
        return wrap64(hi + self.next() % ((lo - hi) & M64))

    def range_fixed(self, lo, hi):
        self.draws += 1
        if lo == hi:
            return lo
        small, large = min(lo, hi), max(lo, hi)
        self.next()
        return wrap(small + (self.a & M32) % (large - small))

    def weighted(self, weights):
        r = self.range(0, sum(weights))
        total = 0
        for i, w in enumerate(weights):
            if total <= r < total + w:
                return i
            total += w
        return -1


# ---------------------------------------------------------------- texts

def text_hash(text):
    h = 0x2C2E64E5
    for c in map(ord, text):
        h = ((h + c) * 0x2C2E64E5) & M32
    return h


def stable_hash(text):
    if text is None:
        raise KernelError(NULL_REFERENCE)
    return wrap(text_hash(text))


def message_hash(text):
    if text is None:
        raise KernelError(NULL_REFERENCE)
    return text_hash(text)


# The codec functions themselves: str.encode would look the codec up by name
# on every call.
_UTF16, _FROM_UTF16 = codecs.utf_16_le_encode, codecs.utf_16_le_decode


def utf16(text):
    return _UTF16(text, 'surrogatepass')[0]


def wide_form(text):
    n = len(text)
    if n > 0xFFFF:
        # Refused: nothing is written, so the sized stream reads back empty.
        return 0, 2 + 2 * n, b'\0\0', 1, ''
    data = struct.pack('<H', n) + utf16(text)
    return 1, 2 + 2 * n, data, 1, text


def byte_form(text):
    low = utf16(text)[0::2]  # each code unit keeps its low byte
    return struct.pack('<H', len(text)) + low, low.decode('latin-1')


ALPHA_A = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/='
ALPHA_B = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_='


# Every three bytes make four 6-bit letters, a short tail is padded with '=':
# the standard grouping, spelled in either of the kernel's alphabets.
_STANDARD = b'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/='
_TO_ALPHA = {True: bytes.maketrans(_STANDARD, ALPHA_A.encode()),
             False: bytes.maketrans(_STANDARD, ALPHA_B.encode())}


def encode_bytes(data, use_a):
    return binascii.b2a_base64(data, newline=False).translate(_TO_ALPHA[bool(use_a)]).decode('ascii')


def utf8(text):
    # Paired surrogates join into one code point and a lone one becomes
    # U+FFFD, which is what reading the UTF-16 form with replacement does.
    return _FROM_UTF16(utf16(text), 'replace', True)[0].encode('utf-8')


B_INDEX = {c: i for i, c in enumerate(ALPHA_B)}


def decode_b(text):
    v = [B_INDEX.get(ch, 0) for ch in text]
    tail = len(v) % 4
    if tail:
        # A short last group keeps the previous group's later letters (none: 0).
        v += v[len(v) - 4:len(v) - tail] if len(v) > 4 else [0] * (4 - tail)
    out = bytearray()
    it = iter(v)
    for s0, s1, s2, s3 in zip(it, it, it, it):
        # '=' (64) ends the group's bytes.
        if s1 == 64:
            continue
        out.append(((s0 << 2) | ((s1 >> 4) & 3)) & 255)
        if s2 == 64:
            continue
        out.append((((s2 >> 2) & 15) | (s1 << 4)) & 255)
        if s3 == 64:
            continue
        out.append((s3 + (s2 << 6)) & 255)
    return bytes(out)


ROT13 = {c: (c - 84) % 26 + 97 for c in range(97, 123)} | {c: (c - 52) % 26 + 65 for c in range(65, 91)}


def rot13(text):
    return text.translate(ROT13)


@functools.cache
def escapes():
    # Per code unit: ASCII letters and digits stay, everything else is %XXXX.
    return [chr(c) if chr(c).isascii() and chr(c).isalnum() else '%%%04X' % c for c in range(0x10000)]


def escape(text):
    return text.translate(escapes())


def mask(data, key):
    if not key:
        return data
    return bytes(map(operator.xor, data, itertools.cycle(key)))


# ---------------------------------------------------------------- state hash

STATE_HASH_SEED = 20261217
STATE_HASH_COUNT = 100000
# The fingerprint of 10^5 seeded operations; the C++ suite holds the same.
STATE_HASH = 0x653DDF6B99F4DC10


def state_hash(seed, count):
    rng = Mwc(seed)
    h = 0xCBF29CE484222325

    def fold(v):
        nonlocal h
        h = ((h ^ (v & M32)) * 0x100000001B3) & M64

    for _ in range(count):
        n = rng.next()
        a, b = wrap(n & M32), wrap(n >> 32)
        c = wrap(a ^ b)
        op = rng.range(0, 12)
        if op == 0:
            fold(f_mul(a, b))
        elif op == 1:
            fold(f_div(a, b))
        elif op == 2:
            fold(f_sqrt(a))
        elif op == 3:
            fold(from_float_bits(a & M32))
        elif op == 4:
            fold(to_float_bits(a))
        elif op == 5:
            fold(v3_mag(a, b, c))
        elif op == 6:
            for v in v3_norm(tmod(a, 100000), tmod(b, 100000), tmod(c, 1000)):
                fold(v)
        elif op == 7:
            fold(fm_sin(a))
            fold(fm_cos(b))
        elif op == 8:
            fold(fm_acos(tmod(a, 250)))
        elif op == 9:
            fold(rng.range_fixed(a, b))
        elif op == 10:
            fold(stable_hash(f_tostring(a)))
        else:
            for v in v3_rotate((tmod(a, 1000), tmod(b, 1000), tmod(c, 1000)),
                               (tmod(b, 1000), tmod(c, 1000), tmod(a, 1000)),
                               tmod(a, 200), tmod(b, 500)):
                fold(v)
    fold(rng.draws)
    return h


# ---------------------------------------------------------------- inputs

EDGES = [0, 1, -1, 2, -2, INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, 100, -100, 99, -99, 50, -50]
LONG_EDGES = [0, 1, -1, LONG_MIN, LONG_MAX, INT_MIN, INT_MAX]
SPECIAL_FLOATS = [0.0, -0.0, math.nan, -math.nan, math.inf, -math.inf, 0.005, -0.005, 0.125, 0.375,
                  -0.125, 21474836.47, -21474836.48, 21474837.0, 3.4028234e38, 1e-45,
                  4e7, -4e7, 35791394.0, 35791396.0, -35791396.0, 2147483520.0, 2147483648.0,
                  -2147483648.0, -2147483904.0, 0.99, -0.99]
PARSE_ALPHABET = '0123456789-+. \t.x'
PARSE_SPECIALS = ['', '.5', '1.2.3', ' -0.05', '-0.25', '1.5', '-', '+', '2147483648', '21474836.48',
                  '-21474836.48', ' . ', '1.', '.', '9' * 12, '-0', '-0.-5', '1.-5', '\u0663']
UNITISH = [(100, 0, 0), (-100, 0, 0), (0, 100, 0), (0, -100, 0), (0, 0, 100), (0, 0, -100),
           (0, 0, 0), (70, 70, 0), (-70, -70, 0), (1, 1, 1)]


class Inputs:
    """The input distributions, drawn from one seeded stream.

    Each is a closure over the stream's bound methods: they run once per
    input value, so they avoid attribute look-ups."""

    def __init__(self, seed):
        rnd = random.Random(seed)
        uniform01, bits = rnd.random, rnd.getrandbits

        def below(n):
            # Uniform in [0, n): just enough bits, redrawn while too large.
            k = (n - 1).bit_length()
            r = bits(k)
            while r >= n:
                r = bits(k)
            return r

        def randint(lo, hi):
            n = hi - lo + 1  # below(n), spelled out: it is drawn often
            k = (n - 1).bit_length()
            r = bits(k)
            while r >= n:
                r = bits(k)
            return lo + r

        def choice(seq):
            return seq[below(len(seq))]

        def gen_int():
            r = uniform01()
            if r < 0.25:
                return EDGES[int(r * 60) % len(EDGES)]
            if r < 0.45:
                return bits(11) - 1024
            if r < 0.65:
                return bits(18) - 131072
            return bits(32) - 0x80000000

        def gen_small():
            r = uniform01()
            if r < 0.2:
                return EDGES[int(r * 75) % len(EDGES)]
            if r < 0.6:
                return bits(9) - 256
            return bits(17) - 65536

        def gen_long():
            r = uniform01()
            if r < 0.3:
                return choice(LONG_EDGES)
            if r < 0.6:
                return randint(-1000, 1000)
            return randint(LONG_MIN, LONG_MAX)

        special_bits = [float_to_bits(f32(f)) for f in SPECIAL_FLOATS]

        def gen_float_bits():
            r = uniform01()
            if r < 0.2:
                return choice(special_bits)
            if r < 0.4:
                return float_to_bits(f32(randint(-200000, 200000) * 0.005))  # ties after * 100
            if r < 0.7:
                return float_to_bits(f32(-30000000.0 + 60000000.0 * uniform01()))
            return bits(32)

        letters = len(PARSE_ALPHABET)

        def gen_parse_text():
            r = uniform01()
            if r < 0.02:
                return None
            if r < 0.35:
                return f_tostring(gen_int())
            if r < 0.55:
                return '%d.%d' % (randint(-99999, 99999), randint(0, 999))
            if r < 0.65:
                return choice(PARSE_SPECIALS)
            return ''.join([PARSE_ALPHABET[below(letters)] for _ in range(randint(0, 12))])

        def gen_units(n):
            # The most drawn values: below() spelled out (the 2^11 and 2^16
            # ranges need no redraw).
            units = []
            for _ in range(n):
                r = uniform01()
                if r < 0.5:
                    c = bits(7)
                    while c >= 95:
                        c = bits(7)
                    units.append(32 + c)  # printable ASCII
                elif r < 0.7:
                    units.append(bits(11))
                elif r < 0.8:
                    units.append(0xD800 + bits(11))  # surrogate code units, paired or not
                else:
                    units.append(bits(16))
            return ''.join(map(chr, units))

        def gen_text(nullable=False, max_len=16):
            if nullable and uniform01() < 0.02:
                return None
            n = randint(0, max_len)
            if uniform01() < 0.1:
                hi = chr(randint(0xD800, 0xDBFF))
                lo = chr(randint(0xDC00, 0xDFFF))
                return gen_units(n) + hi + lo
            return gen_units(n)

        def gen_bytes(max_len=40):
            return bytes(map(bits, itertools.repeat(8, randint(0, max_len))))

        b_letters = ALPHA_B + '*'

        def gen_b_text():
            if uniform01() < 0.5:
                return encode_bytes(gen_bytes(), False)
            return ''.join([choice(b_letters) for _ in range(randint(0, 20))])

        def gen_vector():
            return (gen_small(), gen_small(), gen_small())

        def gen_wide_vector():
            return (gen_int(), gen_int(), gen_int())

        def gen_unitish():
            r = uniform01()
            if r < 0.3:
                return choice(UNITISH)
            if r < 0.7:
                return (randint(-300, 300), randint(-300, 300), randint(-300, 300))
            return gen_vector()

        self.random, self.randint, self.choice = uniform01, randint, choice
        self.int, self.small, self.long, self.float_bits = gen_int, gen_small, gen_long, gen_float_bits
        self.uint = lambda: gen_int() & M32
        self.parse_text, self.text, self.bytes, self.b_text = gen_parse_text, gen_text, gen_bytes, gen_b_text
        self.nullable_text = lambda: gen_text(True)
        self.vector, self.wide_vector, self.unitish = gen_vector, gen_wide_vector, gen_unitish


# ---------------------------------------------------------------- encoding

def enc_text(t):
    return 'n' if t is None else 'x' + utf16(t).hex()


def enc_bytes(b):
    return 'x' + b.hex()


def line(*tokens):
    return ' '.join(map(str, tokens))


def guarded(fn):
    def run(*args):
        try:
            return fn(*args)
        except KernelError as e:
            return 'E%d' % e.kind
    return run


def lines(items):
    return '\n'.join(items) + '\n'


# Every operation: a batch function (inputs, n) -> (the text of n input lines,
# that of the n expected lines). '%s' formats as str() does.
def op_table():
    ops = {}

    def unary(name, model, gen='int'):
        def batch(src, n):
            g = getattr(src, gen)
            a = [g() for _ in range(n)]
            return lines(map(str, a)), lines(map(str, map(model, a)))
        ops[name] = batch

    # The operands of an input are drawn one after the other, so the draws in
    # order are the input lines' tokens.
    def binary(name, model, gen='int'):
        def batch(src, n):
            g = getattr(src, gen)
            x = [g() for _ in range(2 * n)]
            return '%s %s\n' * n % tuple(x), lines(map(str, map(model, x[0::2], x[1::2])))
        ops[name] = batch

    def ternary(name, model, gen='int'):
        def batch(src, n):
            g = getattr(src, gen)
            x = [g() for _ in range(3 * n)]
            return '%s %s %s\n' * n % tuple(x), lines(map(str, map(model, x[0::3], x[1::3], x[2::3])))
        ops[name] = batch

    # An operation with its own inputs: make(src) -> one() -> (input line, expected line).
    def each(name, make):
        def batch(src, n):
            one = make(src)
            ins, outs = zip(*[one() for _ in range(n)])
            return lines(ins), lines(outs)
        ops[name] = batch

    groups = {'fixed': [], 'math': [], 'vector': [], 'random': [], 'text': [], 'state': []}

    def group(g, *names):
        groups[g].extend(names)

    unary('f.fromint', from_int)
    binary('f.fromparts2', from_parts2)
    ternary('f.fromparts3', from_parts3)
    unary('f.fromthousandths', from_thousandths)
    unary('f.fromfloat', from_float_bits, 'float_bits')
    unary('f.tofloat', to_float_bits)
    unary('f.toint', to_int)
    binary('f.add', f_add)
    binary('f.sub', f_sub)
    unary('f.neg', f_neg)
    binary('f.mul', f_mul)
    binary('f.div', f_div)
    binary('f.mulint', lambda a, n: wrap(a * n))
    binary('f.divint', div_safe)
    unary('f.square', f_square)
    unary('f.sqrt', f_sqrt)
    binary('f.compare', f_compare)

    def tostring(src):
        g = src.int

        def one():
            a = g()
            return str(a), enc_text(f_tostring(a))
        return one
    each('f.tostring', tostring)
    parse = guarded(f_parse)

    def parse_op(src):
        g = src.parse_text

        def one():
            t = g()
            return enc_text(t), str(parse(t))
        return one
    each('f.parse', parse_op)
    group('fixed', 'f.fromint', 'f.fromparts2', 'f.fromparts3', 'f.fromthousandths', 'f.fromfloat',
          'f.tofloat', 'f.toint', 'f.add', 'f.sub', 'f.neg', 'f.mul', 'f.div', 'f.mulint', 'f.divint',
          'f.square', 'f.sqrt', 'f.compare', 'f.tostring', 'f.parse')

    unary('m.intsqrt', math.isqrt, 'uint')
    binary('m.imin', min)
    binary('m.imax', max)
    unary('m.iabs', i_abs)
    ternary('m.iclamp', i_clamp)

    def ilerp(src):
        gi, gs = src.int, src.small

        def one():
            a, b, step, steps = gi(), gi(), gs(), gs()
            return '%s %s %s %s' % (a, b, step, steps), str(i_lerp(a, b, step, steps))
        return one
    each('m.ilerp', ilerp)
    binary('m.iround', i_round)
    binary('m.mulceil', mul_ceil)
    ternary('m.muldiv', mul_div)
    ternary('m.muldivsat', mul_div_saturate)
    unary('m.truncf', trunc_float_bits, 'float_bits')
    unary('m.truncd', trunc_hundredfold_bits, 'float_bits')
    unary('m.secondsticks', seconds_to_ticks_bits, 'float_bits')
    binary('m.lmin', min, 'long')
    binary('m.lmax', max, 'long')
    ternary('m.lclamp', i_clamp, 'long')
    unary('m.fabs', fm_abs)
    unary('m.ceil', fm_ceil)
    ternary('m.flerp', fm_lerp)
    ternary('m.fclamp', fm_clamp)
    ternary('m.fmove', fm_move)
    unary('m.sin', fm_sin)
    unary('m.cos', fm_cos)

    def acos(src):
        g, uniform01, randint = src.int, src.random, src.randint

        def one():
            c = g() if uniform01() < 0.3 else randint(-120, 120)
            return str(c), str(fm_acos(c))
        return one
    each('m.acos', acos)
    group('math', 'm.intsqrt', 'm.imin', 'm.imax', 'm.iabs', 'm.iclamp', 'm.ilerp', 'm.iround', 'm.mulceil',
          'm.muldiv', 'm.muldivsat', 'm.truncf', 'm.truncd', 'm.secondsticks', 'm.lmin', 'm.lmax', 'm.lclamp', 'm.fabs', 'm.ceil', 'm.flerp', 'm.fclamp', 'm.fmove', 'm.sin',
          'm.cos', 'm.acos')

    # 2D vectors of small numbers.
    def v2_two(name, model):
        def make(src):
            g = src.small

            def one():
                a = (g(), g(), g(), g())
                return '%s %s %s %s' % a, str(model(*a))
            return one
        each(name, make)
    v2_two('v2.dot', v2_dot)
    v2_two('v2.dotp', v2_dotp)

    def v2_magnitude(src):
        g = src.small

        def one():
            x, y = g(), g()
            return '%s %s' % (x, y), str(v2_mag(x, y))
        return one
    each('v2.mag', v2_magnitude)

    def v2_normalised(src):
        g = src.small

        def one():
            x, y = g(), g()
            return '%s %s' % (x, y), '%s %s' % v2_norm(x, y)
        return one
    each('v2.norm', v2_normalised)

    def v3_one(name, model):
        def make(src):
            g = src.vector

            def one():
                v = g()
                return '%s %s %s' % v, str(model(*v))
            return one
        each(name, make)
    v3_one('v3.sqrmag', v3_sqrmag)
    v3_one('v3.mag', v3_mag)
    v3_one('v3.magc', v3_magc)

    def norm(src):
        g = src.vector

        def one():
            v = g()
            return '%s %s %s' % v, '%s %s %s' % v3_norm(*v)
        return one
    each('v3.norm', norm)

    def v3_two(name, model, gen='vector'):
        def make(src):
            g = getattr(src, gen)

            def one():
                a, b = g(), g()
                return '%s %s %s %s %s %s' % (*a, *b), model(a, b)
            return one
        each(name, make)
    v3_two('v3.dot', lambda a, b: str(v3_dot(a, b)))
    v3_two('v3.cross', lambda a, b: '%s %s %s' % v3_cross(a, b))
    v3_two('v3.angle', lambda a, b: str(fm_acos(v3_dot(a, b))), 'unitish')
    ternary('v3.movemag', fm_move)

    def move(src):
        gv, gs = src.vector, src.small

        def one():
            a, b, d = gv(), gv(), gs()
            return '%s %s %s %s %s %s %s' % (*a, *b, d), '%s %s %s' % v3_move(a, b, d)
        return one
    each('v3.move', move)

    def rotate(src):
        unitish, small, uniform01, choice, randint = src.unitish, src.small, src.random, src.choice, src.randint
        degrees = [0, 1, 5, 45, 90, 179, 180, 360, -90, INT_MAX, INT_MIN]

        def one():
            a, b = unitish(), unitish()
            if uniform01() < 0.15:
                b = (-a[0], -a[1], -a[2])
            deg = choice(degrees) if uniform01() < 0.5 else randint(-400, 400)
            delta = small()
            return (('%s %s %s %s %s %s %s %s' % (*a, *b, deg, delta)),
                    '%s %s %s' % v3_rotate(a, b, deg, delta))
        return one
    each('v3.rotate', rotate)

    def lerp(src):
        gv, gs = src.vector, src.small

        def one():
            a, b, t = gv(), gv(), gs()
            return '%s %s %s %s %s %s %s' % (*a, *b, t), '%s %s %s' % v3_lerp(a, b, t)
        return one
    each('v3.lerp', lerp)

    def mulint(src):
        gv, gi = src.wide_vector, src.int

        def one():
            (x, y, z), n = gv(), gi()
            return '%s %s %s %s' % (x, y, z, n), '%s %s %s' % (wrap(x * n), wrap(y * n), wrap(z * n))
        return one
    each('v3.mulint', mulint)

    def divint(src):
        gv, gi, uniform01, randint = src.wide_vector, src.int, src.random, src.randint

        def one():
            x, y, z = gv()
            n = gi() if uniform01() < 0.5 else randint(-5, 5)
            return '%s %s %s %s' % (x, y, z, n), '%s %s %s' % (div_safe(x, n), div_safe(y, n), div_safe(z, n))
        return one
    each('v3.divint', divint)

    def bymatrix(src):
        gv, gs = src.vector, src.small

        def one():
            v = gv()
            m = [gs(), gs(), gs(), gs(), gs(), gs(), gs(), gs(), gs()]
            return '%s %s %s %s %s %s %s %s %s %s %s %s' % (*v, *m), '%s %s %s' % v3_bymatrix(v, m)
        return one
    each('v3.bymatrix', bymatrix)

    def fromfloats(src):
        g = src.float_bits

        def one():
            a, b, c = g(), g(), g()
            return '%s %s %s' % (a, b, c), '%s %s %s' % tuple(map(from_float_bits, (a, b, c)))
        return one
    each('v3.fromfloats', fromfloats)

    def vtostring(src):
        gv = src.wide_vector

        def one():
            v = gv()
            return '%s %s %s' % v, enc_text(v3_tostring(v))
        return one
    each('v3.tostring', vtostring)
    vparse = guarded(lambda t: '%s %s %s' % v3_parse(t))

    def vparse_op(src):
        gv, gp, uniform01, choice, randint = src.wide_vector, src.parse_text, src.random, src.choice, src.randint
        specials = [None, '', '1|2', '1.00|2.00|3.00', '||', '1|2|3|4', '.5|1|1']

        def one():
            r = uniform01()
            if r < 0.5:
                t = v3_tostring(gv())
            elif r < 0.8:
                t = '|'.join([gp() or '' for _ in range(randint(1, 4))])
            else:
                t = choice(specials)
            return enc_text(t), vparse(t)
        return one
    each('v3.parse', vparse_op)

    def axis(src):
        unitish, gi, uniform01, randint = src.unitish, src.int, src.random, src.randint

        def one():
            a = unitish()
            deg = gi() if uniform01() < 0.3 else randint(-720, 720)
            return '%s %s %s %s' % (*a, deg), '%s %s %s %s %s %s %s %s %s' % tuple(axis_matrix(a, deg))
        return one
    each('mat.axis', axis)

    def apply(src):
        unitish, gv, randint = src.unitish, src.vector, src.randint

        def one():
            a = unitish()
            deg = randint(-720, 720)
            v = gv()
            m = axis_matrix(a, deg)
            return ('%s %s %s %s %s %s %s' % (*a, deg, *v),
                    '%s %s %s %s %s %s' % (*mat_transform(m, v), *mat_transform(mat_transpose(m), v)))
        return one
    each('mat.apply', apply)
    group('vector', 'v2.dot', 'v2.dotp', 'v2.mag', 'v2.norm', 'v3.sqrmag', 'v3.mag', 'v3.magc', 'v3.norm',
          'v3.dot', 'v3.cross', 'v3.angle', 'v3.movemag', 'v3.move', 'v3.rotate', 'v3.lerp', 'v3.mulint',
          'v3.divint', 'v3.bymatrix', 'v3.fromfloats', 'v3.tostring', 'v3.parse', 'mat.axis', 'mat.apply')

    def r_next(src):
        gi, randint = src.int, src.randint

        def one():
            seed, n = gi(), randint(1, 4)
            g = Mwc(seed)
            return '%s %s' % (seed, n), ' '.join([str(wrap64(g.next())) for _ in range(n)])
        return one
    each('r.next', r_next)

    # A source seeded, then `skip` outputs drawn, before the operation.
    def skipped(seed, skip):
        g = Mwc(seed)
        for _ in range(skip):
            g.next()
        return g

    def r_range(src):
        gi, gl, uniform01, randint = src.int, src.long, src.random, src.randint

        def one():
            seed, skip = gi(), randint(0, 3)
            lo, hi = (gl(), gl()) if uniform01() < 0.5 else (gi(), gi())
            if uniform01() < 0.05:
                hi = lo
            g = skipped(seed, skip)
            return '%s %s %s %s' % (seed, skip, lo, hi), '%s %s' % (g.range(lo, hi), g.draws)
        return one
    each('r.range', r_range)

    def r_fixed(src):
        gi, uniform01, randint = src.int, src.random, src.randint

        def one():
            seed, skip = gi(), randint(0, 3)
            lo, hi = gi(), gi()
            if uniform01() < 0.05:
                hi = lo
            g = skipped(seed, skip)
            return '%s %s %s %s' % (seed, skip, lo, hi), '%s %s' % (g.range_fixed(lo, hi), g.a)
        return one
    each('r.rangefixed', r_fixed)

    def r_weighted(src):
        gi, uniform01, randint = src.int, src.random, src.randint

        def one():
            seed, skip = gi(), randint(0, 3)
            n = randint(0, 6)
            r = uniform01()
            if r < 0.6:
                w = [randint(0, 10) for _ in range(n)]
            elif r < 0.8:
                w = [randint(-5, 10) for _ in range(n)]
            else:
                w = [gi() for _ in range(n)]
            return line(seed, skip, *w), str(skipped(seed, skip).weighted(w))
        return one
    each('r.weighted', r_weighted)
    group('random', 'r.next', 'r.range', 'r.rangefixed', 'r.weighted')

    # A text in, texts or bytes out.
    def text_op(name, model, gen='text'):
        def make(src):
            g = getattr(src, gen)

            def one():
                t = g()
                return enc_text(t), model(t)
            return one
        each(name, make)
    stable = guarded(stable_hash)
    message = guarded(message_hash)
    text_op('h.stable', lambda t: str(stable(t)), 'nullable_text')
    text_op('h.message', lambda t: str(message(t)), 'nullable_text')

    def s_wide(src):
        gt, uniform01, choice = src.text, src.random, src.choice

        def one():
            t = gt() if uniform01() < 0.99999 else 'w' * choice([65535, 65536])
            ok, size, data, rok, back = wide_form(t)
            return enc_text(t), '%s %s %s %s %s' % (ok, size, enc_bytes(data), rok, enc_text(back))
        return one
    each('s.wide', s_wide)

    def s_byte(t):
        data, back = byte_form(t)
        return enc_bytes(data) + ' ' + enc_text(back)
    text_op('s.byte', s_byte)

    def t_encode(src):
        gb, randint = src.bytes, src.randint

        def one():
            b, use_a = gb(), randint(0, 1)
            return '%s %s' % (enc_bytes(b), use_a), enc_text(encode_bytes(b, use_a))
        return one
    each('t.encode', t_encode)

    def t_encodetext(src):
        gt, randint = src.text, src.randint

        def one():
            t, use_a = gt(), randint(0, 1)
            return '%s %s' % (enc_text(t), use_a), enc_text(encode_bytes(utf8(t), use_a))
        return one
    each('t.encodetext', t_encodetext)
    text_op('t.decodeb', lambda t: enc_bytes(decode_b(t)), 'b_text')
    text_op('t.rot13', lambda t: enc_text(rot13(t)))
    text_op('t.escape', lambda t: enc_text(escape(t)))

    def t_mask(src):
        gb = src.bytes

        def one():
            b, k = gb(), gb(6)
            return '%s %s' % (enc_bytes(b), enc_bytes(k)), enc_bytes(mask(b, k))
        return one
    each('t.mask', t_mask)
    group('text', 'h.stable', 'h.message', 's.wide', 's.byte', 't.encode', 't.encodetext', 't.decodeb',
          't.rot13', 't.escape', 't.mask')
    return ops, groups


# ---------------------------------------------------------------- runner

# Inputs are made, sent and their answers compared a chunk at a time: the
# same memory serves every chunk (fresh pages cost more than the work).
CHUNK = 4096


def run_driver(cmd, op, lines):
    proc = subprocess.run(cmd + [op], input='\n'.join(lines) + '\n', capture_output=True, text=True)
    if proc.returncode != 0:
        sys.stderr.write(proc.stderr)
        raise SystemExit('driver failed on %s (exit %d)' % (op, proc.returncode))
    return proc.stdout.split('\n')[:-1]


def batches(batch, seed, count):
    """The (input text, expected text) chunks of `count` inputs."""
    src = Inputs(seed)
    for done in range(0, count, CHUNK):
        yield batch(src, min(CHUNK, count - done))


def check_op(cmd, name, batch, seed, count):
    """Streams the inputs to the driver and its answers back, comparing each
    chunk of answers as it arrives; on a mismatch, runs again to report."""
    proc = subprocess.Popen(cmd + [name], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    to_driver, from_driver = proc.stdin.fileno(), proc.stdout.fileno()
    os.set_blocking(to_driver, False)
    chunks = batches(batch, seed, count)
    expected = collections.deque()
    got = bytearray()
    pending = memoryview(b'')
    same = writing = True
    while True:
        if writing and not pending:
            chunk = next(chunks, None)
            if chunk is None:
                proc.stdin.close()
                writing = False
            else:
                pending = memoryview(chunk[0].encode())
                expected.append(chunk[1].encode())
        readable, writable, _ = select.select([from_driver], [to_driver] if writing else [], [])
        if writable:
            try:
                pending = pending[os.write(to_driver, pending):]
            except BlockingIOError:
                pass
            except BrokenPipeError:  # the driver failed: its exit status tells
                proc.stdin.close()
                writing = False
        if readable:
            data = os.read(from_driver, 1 << 20)
            if not data:
                break
            got += data
            while same and expected and len(got) >= len(expected[0]):
                e = expected.popleft()
                same = got.startswith(e)
                del got[:len(e)]
    proc.stdout.close()
    if proc.wait() != 0:
        raise SystemExit('driver failed on %s (exit %d)' % (name, proc.returncode))
    if same and not expected and not got:
        print('%s: %d inputs, 0 mismatches' % (name, count))
        return True
    report(cmd, name, batch, seed, count)
    return False


def report(cmd, name, batch, seed, count):
    pairs = list(batches(batch, seed, count))
    inputs = ''.join(p[0] for p in pairs).split('\n')[:-1]
    want = ''.join(p[1] for p in pairs).split('\n')[:-1]
    got = run_driver(cmd, name, inputs)
    if len(got) != len(want):
        print('%s: driver gave %d lines for %d inputs' % (name, len(got), len(want)))
        return
    bad = [i for i in range(len(want)) if got[i] != want[i]]
    print('%s: %d mismatches of %d' % (name, len(bad), len(want)))
    for i in bad[:8]:
        print('  input %s: driver %s, model %s' % (inputs[i][:200], got[i][:200], want[i][:200]))


def check_tables(cmd):
    got = run_driver(cmd, 'm.tables', ['0'])[0].split(' ')
    want = [str(v) for v in SIN + COS + ACOS]
    if got != want:
        bad = [i for i, (g, w) in enumerate(zip(got, want)) if g != w]
        print('tables: %d entries differ from the model, first at %s' % (len(bad) or 1, bad[:5]))
        return 1
    print('tables: 360 sine, 360 cosine and 201 arc-cosine entries match the model')
    return 0


def check_state(cmd):
    model = state_hash(STATE_HASH_SEED, STATE_HASH_COUNT)
    driver = int(run_driver(cmd, 'statehash', [line(STATE_HASH_SEED, STATE_HASH_COUNT)])[0]) & M64
    print('state hash: model %#018x, driver %#018x, pinned %#018x' % (model, driver, STATE_HASH))
    return 0 if model == driver == STATE_HASH else 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--driver', required=True)
    ap.add_argument('--emulator', default='')
    ap.add_argument('--group', required=True)
    ap.add_argument('--count', type=int, default=1000000)
    ap.add_argument('--seed', type=int, default=66)
    ap.add_argument('--op', action='append', help='only these operations')
    ap.add_argument('--shard', default='1/1', help='i/n: the i-th of n slices of the group')
    args = ap.parse_args()
    cmd = shlex.split(args.emulator.replace(';', ' ')) + [args.driver]

    ops, groups = op_table()
    failures = 0
    if args.group == 'state':
        failures += check_state(cmd)
        failures += check_tables(cmd)
        print('%d passed, %d failed' % (2 - failures, failures))
        return 1 if failures else 0
    names = args.op or groups[args.group]
    index, shards = (int(x) for x in args.shard.split('/'))
    names = names[index - 1::shards]
    passed = 0
    for name in names:
        if check_op(cmd, name, ops[name], '%d/%s' % (args.seed, name), args.count):
            passed += 1
        else:
            failures += 1
        sys.stdout.flush()
    print('%d passed, %d failed' % (passed, failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
