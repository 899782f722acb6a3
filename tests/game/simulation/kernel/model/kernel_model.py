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
import math
import random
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
    def __init__(self, kind):
        super().__init__(kind)
        self.kind = kind


NULL_REFERENCE, INDEX, FORMAT, OVERFLOW, INVALID, KEY, ARGUMENT = 1, 2, 3, 4, 5, 6, 7


# ---------------------------------------------------------------- integers

def wrap(x):
    return ((x + 0x80000000) & M32) - 0x80000000


def wrap64(x):
    return ((x + (1 << 63)) & M64) - (1 << 63)


def tdiv(a, b):
    q = abs(a) // abs(b)
    return -q if (a < 0) != (b < 0) else q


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


def f_add(a, b):
    return wrap(a + b)


def f_sub(a, b):
    return wrap(a - b)


def f_neg(a):
    return wrap(-a)


def f_mul(a, b):
    return tdiv(wrap(a * b), 100)


def f_div(a, b):
    return div_safe(wrap(a * 100), b)


def f_square(a):
    return ((a * a) & M32) // 100


def f_sqrt(a):
    return math.isqrt((a * 100) & M32)


def f_compare(a, b):
    return ((a == b) | (a != b) << 1 | (a < b) << 2 | (a <= b) << 3 | (a > b) << 4 | (a >= b) << 5)


def f_tostring(raw):
    u = abs(raw)
    return ('-' if raw < 0 else '') + '%d.%02d' % (u // 100, u % 100)


WHITE = ' \t\n\v\f\r'


def parse_int(s):
    s = s.strip(WHITE)
    negative = False
    if s[:1] in ('-', '+'):
        negative = s[0] == '-'
        s = s[1:]
    if not s or any(c < '0' or c > '9' for c in s):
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


def v3_sqrmag(x, y, z):
    return f_add(f_add(f_mul(x, x), f_mul(y, y)), f_mul(z, z))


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
    return (f_sub(f_mul(a[1], b[2]), f_mul(a[2], b[1])),
            f_sub(f_mul(a[2], b[0]), f_mul(a[0], b[2])),
            f_sub(f_mul(a[0], b[1]), f_mul(a[1], b[0])))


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
    return [f_add(f_mul(t, xx), c), f_add(f_mul(t, xy), zs), f_sub(f_mul(t, zx), ys),
            f_sub(f_mul(t, xy), zs), f_add(f_mul(t, yy), c), f_add(f_mul(t, yz), xs),
            f_add(f_mul(t, zx), ys), f_sub(f_mul(t, yz), xs), f_add(f_mul(t, zz), c)]


def mat_transform(m, v):
    x, y, z = v
    return (f_add(f_add(f_mul(m[0], x), f_mul(m[3], y)), f_mul(m[6], z)),
            f_add(f_add(f_mul(m[1], x), f_mul(m[4], y)), f_mul(m[7], z)),
            f_add(f_add(f_mul(m[2], x), f_mul(m[5], y)), f_mul(m[8], z)))


def mat_transpose(m):
    return [m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]]


def v3_bymatrix(v, m):
    x, y, z = v
    return (f_add(f_add(f_mul(x, m[0]), f_mul(y, m[1])), f_mul(z, m[2])),
            f_add(f_add(f_mul(x, m[3]), f_mul(y, m[4])), f_mul(z, m[5])),
            f_add(f_add(f_mul(x, m[6]), f_mul(y, m[7])), f_mul(z, m[8])))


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
    return v3_add(v3_scale(a, f_sub(100, t)), v3_scale(b, t))


def v3_tostring(v):
    return '|'.join(f_tostring(c) for c in v)


def v3_parse(text):
    if text is None:
        raise KernelError(NULL_REFERENCE)
    pieces = text.split('|')
    if len(pieces) != 3:
        return 0, 0, 0
    return f_parse(pieces[0]), f_parse(pieces[1]), f_parse(pieces[2])


# ---------------------------------------------------------------- random

class Mwc:
    def __init__(self, seed):
        self.a = seed & M32
        self.b = ~seed & M32
        self.draws = 0

    def next(self):
        self.a = ((self.a & M32) * 1800000000 + (self.a >> 32)) & M64
        self.b = ((self.b & M32) * 3696987654 + (self.b >> 32)) & M64
        return ((self.b & M32) << 32) | (self.a & M32)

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
    for c in text:
        h = ((h + ord(c)) * 0x2C2E64E5) & M32
    return h


def stable_hash(text):
    if text is None:
        raise KernelError(NULL_REFERENCE)
    return wrap(text_hash(text))


def message_hash(text):
    if text is None:
        raise KernelError(NULL_REFERENCE)
    return text_hash(text)


def utf16(text):
    return text.encode('utf-16-le', 'surrogatepass')


def wide_form(text):
    n = len(text)
    if n > 0xFFFF:
        # Refused: nothing is written, so the sized stream reads back empty.
        return 0, 2 + 2 * n, b'\0\0', 1, ''
    data = struct.pack('<H', n) + utf16(text)
    return 1, 2 + 2 * n, data, 1, text


def byte_form(text):
    data = struct.pack('<H', len(text)) + bytes(ord(c) & 0xFF for c in text)
    back = ''.join(chr(ord(c) & 0xFF) for c in text)
    return data, back


ALPHA_A = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/='
ALPHA_B = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_='


def encode_bytes(data, use_a):
    x = ALPHA_A if use_a else ALPHA_B
    out = []
    full = len(data) - len(data) % 3
    for i in range(0, full, 3):
        n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2]
        out.append(x[n >> 18] + x[(n >> 12) & 63] + x[(n >> 6) & 63] + x[n & 63])
    left = len(data) - full
    if left == 2:
        n = (data[full] << 8) | data[full + 1]
        out.append(x[n >> 10] + x[(n >> 4) & 63] + x[(n & 15) << 2] + '=')
    elif left == 1:
        out.append(x[data[full] >> 2] + x[(data[full] & 3) << 4] + '==')
    return ''.join(out)


def utf8(text):
    out = bytearray()
    i, n = 0, len(text)
    while i < n:
        c = ord(text[i])
        if 0xD800 <= c <= 0xDBFF and i + 1 < n and 0xDC00 <= ord(text[i + 1]) <= 0xDFFF:
            c = 0x10000 + ((c - 0xD800) << 10) + (ord(text[i + 1]) - 0xDC00)
            i += 1
        elif 0xD800 <= c <= 0xDFFF:
            c = 0xFFFD
        out += chr(c).encode('utf-8')
        i += 1
    return bytes(out)


B_INDEX = {c: i for i, c in enumerate(ALPHA_B)}


def decode_b(text):
    out = bytearray()
    s = [0, 0, 0, 0]
    for g in range(0, len(text), 4):
        for k, ch in enumerate(text[g:g + 4]):
            s[k] = B_INDEX.get(ch, 0)
        cand = (((s[0] << 2) | ((s[1] >> 4) & 3)) & 255,
                (((s[2] >> 2) & 15) | (s[1] << 4)) & 255,
                (s[3] + (s[2] << 6)) & 255)
        for i in range(3):
            if s[i + 1] == 64:
                break
            out.append(cand[i])
    return bytes(out)


def rot13(text):
    out = []
    for ch in text:
        c = ord(ch)
        if 97 <= c <= 122:
            out.append(chr((c - 84) % 26 + 97))
        elif 65 <= c <= 90:
            out.append(chr((c - 52) % 26 + 65))
        else:
            out.append(ch)
    return ''.join(out)


def escape(text):
    return ''.join(ch if ch.isascii() and ch.isalnum() else '%%%04X' % ord(ch) for ch in text)


def mask(data, key):
    if not key:
        return data
    return bytes(b ^ key[i % len(key)] for i, b in enumerate(data))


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


def gen_int(rnd):
    r = rnd.random()
    if r < 0.25:
        return EDGES[int(r * 60) % len(EDGES)]
    if r < 0.45:
        return rnd.getrandbits(11) - 1024
    if r < 0.65:
        return rnd.getrandbits(18) - 131072
    return rnd.getrandbits(32) - 0x80000000


def gen_small(rnd):
    r = rnd.random()
    if r < 0.2:
        return EDGES[int(r * 75) % len(EDGES)]
    if r < 0.6:
        return rnd.getrandbits(9) - 256
    return rnd.getrandbits(17) - 65536


def gen_long(rnd):
    r = rnd.random()
    if r < 0.3:
        return rnd.choice([0, 1, -1, LONG_MIN, LONG_MAX, INT_MIN, INT_MAX])
    if r < 0.6:
        return rnd.randint(-1000, 1000)
    return rnd.randint(LONG_MIN, LONG_MAX)


SPECIAL_FLOATS = [0.0, -0.0, math.nan, -math.nan, math.inf, -math.inf, 0.005, -0.005, 0.125, 0.375,
                  -0.125, 21474836.47, -21474836.48, 21474837.0, 3.4028234e38, 1e-45]


def gen_float_bits(rnd):
    r = rnd.random()
    if r < 0.2:
        return float_to_bits(f32(rnd.choice(SPECIAL_FLOATS)))
    if r < 0.4:
        return float_to_bits(f32(rnd.randint(-200000, 200000) * 0.005))  # ties after * 100
    if r < 0.7:
        return float_to_bits(f32(rnd.uniform(-30000000.0, 30000000.0)))
    return rnd.getrandbits(32)


PARSE_ALPHABET = '0123456789-+. \t.x'


def gen_parse_text(rnd):
    r = rnd.random()
    if r < 0.02:
        return None
    if r < 0.35:
        return f_tostring(gen_int(rnd))
    if r < 0.55:
        return '%d.%d' % (rnd.randint(-99999, 99999), rnd.randint(0, 999))
    if r < 0.65:
        return rnd.choice(['', '.5', '1.2.3', ' -0.05', '-0.25', '1.5', '-', '+', '2147483648', '21474836.48',
                           '-21474836.48', ' . ', '1.', '.', '9' * 12, '-0', '-0.-5', '1.-5', '\u0663'])
    return ''.join(rnd.choice(PARSE_ALPHABET) for _ in range(rnd.randint(0, 12)))


def gen_unit(rnd):
    r = rnd.random()
    if r < 0.5:
        return chr(rnd.randint(32, 126))
    if r < 0.7:
        return chr(rnd.randint(0, 0x7FF))
    if r < 0.8:
        return chr(rnd.randint(0xD800, 0xDFFF))  # surrogate code units, paired or not
    return chr(rnd.randint(0, 0xFFFF))


def gen_text(rnd, nullable=False, max_len=16):
    if nullable and rnd.random() < 0.02:
        return None
    n = rnd.randint(0, max_len)
    if rnd.random() < 0.1:
        hi = chr(rnd.randint(0xD800, 0xDBFF))
        lo = chr(rnd.randint(0xDC00, 0xDFFF))
        return ''.join(gen_unit(rnd) for _ in range(n)) + hi + lo
    return ''.join(gen_unit(rnd) for _ in range(n))


def gen_bytes(rnd, max_len=40):
    return bytes(rnd.getrandbits(8) for _ in range(rnd.randint(0, max_len)))


def gen_b_text(rnd):
    if rnd.random() < 0.5:
        return encode_bytes(gen_bytes(rnd), False)
    return ''.join(rnd.choice(ALPHA_B + '*') for _ in range(rnd.randint(0, 20)))


def gen_vector(rnd, small=True):
    g = gen_small if small else gen_int
    return (g(rnd), g(rnd), g(rnd))


def gen_unitish(rnd):
    r = rnd.random()
    if r < 0.3:
        return rnd.choice([(100, 0, 0), (-100, 0, 0), (0, 100, 0), (0, -100, 0), (0, 0, 100), (0, 0, -100),
                           (0, 0, 0), (70, 70, 0), (-70, -70, 0), (1, 1, 1)])
    if r < 0.7:
        return (rnd.randint(-300, 300), rnd.randint(-300, 300), rnd.randint(-300, 300))
    return gen_vector(rnd)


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


# Every operation: (name, generator of (input line, expected line)).
def op_table():
    ops = {}

    def unary(name, model, gen=gen_int):
        def make(rnd):
            a = gen(rnd)
            return line(a), line(model(a))
        ops[name] = make

    def binary(name, model, gen_a=gen_int, gen_b=gen_int):
        def make(rnd):
            a, b = gen_a(rnd), gen_b(rnd)
            return line(a, b), line(model(a, b))
        ops[name] = make

    def ternary(name, model, gen=gen_int):
        def make(rnd):
            a, b, c = gen(rnd), gen(rnd), gen(rnd)
            return line(a, b, c), line(model(a, b, c))
        ops[name] = make

    groups = {'fixed': [], 'math': [], 'vector': [], 'random': [], 'text': [], 'state': []}

    def group(g, *names):
        groups[g].extend(names)

    unary('f.fromint', from_int)
    binary('f.fromparts2', from_parts2)
    ternary('f.fromparts3', from_parts3)
    unary('f.fromthousandths', from_thousandths)
    unary('f.fromfloat', from_float_bits, gen_float_bits)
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

    def tostring(rnd):
        a = gen_int(rnd)
        return line(a), line(enc_text(f_tostring(a)))
    ops['f.tostring'] = tostring
    parse = guarded(f_parse)

    def parse_op(rnd):
        t = gen_parse_text(rnd)
        return line(enc_text(t)), line(parse(t))
    ops['f.parse'] = parse_op
    group('fixed', 'f.fromint', 'f.fromparts2', 'f.fromparts3', 'f.fromthousandths', 'f.fromfloat',
          'f.tofloat', 'f.toint', 'f.add', 'f.sub', 'f.neg', 'f.mul', 'f.div', 'f.mulint', 'f.divint',
          'f.square', 'f.sqrt', 'f.compare', 'f.tostring', 'f.parse')

    unary('m.intsqrt', math.isqrt, lambda r: gen_int(r) & M32)
    binary('m.imin', min)
    binary('m.imax', max)
    unary('m.iabs', i_abs)
    ternary('m.iclamp', i_clamp)

    def ilerp(rnd):
        a, b = gen_int(rnd), gen_int(rnd)
        step = gen_small(rnd)
        steps = gen_small(rnd)
        return line(a, b, step, steps), line(i_lerp(a, b, step, steps))
    ops['m.ilerp'] = ilerp
    binary('m.iround', i_round)
    binary('m.mulceil', mul_ceil)
    binary('m.lmin', min, gen_long, gen_long)
    binary('m.lmax', max, gen_long, gen_long)
    ternary('m.lclamp', i_clamp, gen_long)
    unary('m.fabs', fm_abs)
    unary('m.ceil', fm_ceil)
    ternary('m.flerp', fm_lerp)
    ternary('m.fclamp', fm_clamp)
    ternary('m.fmove', fm_move)
    unary('m.sin', fm_sin)
    unary('m.cos', fm_cos)
    unary('m.acos', fm_acos, lambda r: gen_int(r) if r.random() < 0.3 else r.randint(-120, 120))
    group('math', 'm.intsqrt', 'm.imin', 'm.imax', 'm.iabs', 'm.iclamp', 'm.ilerp', 'm.iround', 'm.mulceil',
          'm.lmin', 'm.lmax', 'm.lclamp', 'm.fabs', 'm.ceil', 'm.flerp', 'm.fclamp', 'm.fmove', 'm.sin',
          'm.cos', 'm.acos')

    def vec_op(name, arity, model, gen=gen_vector):
        def make(rnd):
            vs = [gen(rnd) for _ in range(arity)]
            flat = [c for v in vs for c in v]
            res = model(*vs)
            res = res if isinstance(res, tuple) else (res,)
            return line(*flat), line(*res)
        ops[name] = make

    def v2(name, model):
        def make(rnd):
            a = [gen_small(rnd) for _ in range(4)]
            res = model(*a)
            res = res if isinstance(res, tuple) else (res,)
            return line(*a), line(*res)
        ops[name] = make
    v2('v2.dot', v2_dot)
    v2('v2.dotp', v2_dotp)
    ops['v2.mag'] = lambda r: (lambda x, y: (line(x, y), line(v2_mag(x, y))))(gen_small(r), gen_small(r))
    ops['v2.norm'] = lambda r: (lambda x, y: (line(x, y), line(*v2_norm(x, y))))(gen_small(r), gen_small(r))
    vec_op('v3.sqrmag', 1, lambda v: v3_sqrmag(*v))
    vec_op('v3.mag', 1, lambda v: v3_mag(*v))
    vec_op('v3.magc', 1, lambda v: v3_magc(*v))
    vec_op('v3.norm', 1, lambda v: v3_norm(*v))
    vec_op('v3.dot', 2, v3_dot)
    vec_op('v3.cross', 2, v3_cross)
    vec_op('v3.angle', 2, lambda a, b: fm_acos(v3_dot(a, b)), gen_unitish)
    ternary('v3.movemag', fm_move)

    def move(rnd):
        a, b, d = gen_vector(rnd), gen_vector(rnd), gen_small(rnd)
        return line(*a, *b, d), line(*v3_move(a, b, d))
    ops['v3.move'] = move

    def rotate(rnd):
        a, b = gen_unitish(rnd), gen_unitish(rnd)
        if rnd.random() < 0.15:
            b = tuple(-c for c in a)
        deg = rnd.choice([0, 1, 5, 45, 90, 179, 180, 360, -90, INT_MAX, INT_MIN]) if rnd.random() < 0.5 \
            else rnd.randint(-400, 400)
        delta = gen_small(rnd)
        return line(*a, *b, deg, delta), line(*v3_rotate(a, b, deg, delta))
    ops['v3.rotate'] = rotate

    def lerp(rnd):
        a, b, t = gen_vector(rnd), gen_vector(rnd), gen_small(rnd)
        return line(*a, *b, t), line(*v3_lerp(a, b, t))
    ops['v3.lerp'] = lerp

    def mulint(rnd):
        v, n = gen_vector(rnd, False), gen_int(rnd)
        return line(*v, n), line(*(wrap(c * n) for c in v))
    ops['v3.mulint'] = mulint

    def divint(rnd):
        v, n = gen_vector(rnd, False), gen_int(rnd) if rnd.random() < 0.5 else rnd.randint(-5, 5)
        return line(*v, n), line(*(div_safe(c, n) for c in v))
    ops['v3.divint'] = divint

    def bymatrix(rnd):
        v = gen_vector(rnd)
        m = [gen_small(rnd) for _ in range(9)]
        return line(*v, *m), line(*v3_bymatrix(v, m))
    ops['v3.bymatrix'] = bymatrix

    def fromfloats(rnd):
        fs = [gen_float_bits(rnd) for _ in range(3)]
        return line(*fs), line(*(from_float_bits(f) for f in fs))
    ops['v3.fromfloats'] = fromfloats

    def vtostring(rnd):
        v = gen_vector(rnd, False)
        return line(*v), line(enc_text(v3_tostring(v)))
    ops['v3.tostring'] = vtostring
    vparse = guarded(lambda t: ' '.join(str(c) for c in v3_parse(t)))

    def vparse_op(rnd):
        r = rnd.random()
        if r < 0.5:
            t = v3_tostring(gen_vector(rnd, False))
        elif r < 0.8:
            t = '|'.join(gen_parse_text(rnd) or '' for _ in range(rnd.randint(1, 4)))
        else:
            t = rnd.choice([None, '', '1|2', '1.00|2.00|3.00', '||', '1|2|3|4', '.5|1|1'])
        return line(enc_text(t)), vparse(t)
    ops['v3.parse'] = vparse_op

    def axis(rnd):
        a = gen_unitish(rnd)
        deg = gen_int(rnd) if rnd.random() < 0.3 else rnd.randint(-720, 720)
        return line(*a, deg), line(*axis_matrix(a, deg))
    ops['mat.axis'] = axis

    def apply(rnd):
        a = gen_unitish(rnd)
        deg = rnd.randint(-720, 720)
        v = gen_vector(rnd)
        m = axis_matrix(a, deg)
        return line(*a, deg, *v), line(*mat_transform(m, v), *mat_transform(mat_transpose(m), v))
    ops['mat.apply'] = apply
    group('vector', 'v2.dot', 'v2.dotp', 'v2.mag', 'v2.norm', 'v3.sqrmag', 'v3.mag', 'v3.magc', 'v3.norm',
          'v3.dot', 'v3.cross', 'v3.angle', 'v3.movemag', 'v3.move', 'v3.rotate', 'v3.lerp', 'v3.mulint',
          'v3.divint', 'v3.bymatrix', 'v3.fromfloats', 'v3.tostring', 'v3.parse', 'mat.axis', 'mat.apply')

    def r_next(rnd):
        seed, n = gen_int(rnd), rnd.randint(1, 4)
        g = Mwc(seed)
        return line(seed, n), line(*(wrap64(g.next()) for _ in range(n)))
    ops['r.next'] = r_next

    def r_range(rnd):
        seed, skip = gen_int(rnd), rnd.randint(0, 3)
        lo, hi = (gen_long(rnd), gen_long(rnd)) if rnd.random() < 0.5 else (gen_int(rnd), gen_int(rnd))
        if rnd.random() < 0.05:
            hi = lo
        g = Mwc(seed)
        for _ in range(skip):
            g.next()
        return line(seed, skip, lo, hi), line(g.range(lo, hi), g.draws)
    ops['r.range'] = r_range

    def r_fixed(rnd):
        seed, skip = gen_int(rnd), rnd.randint(0, 3)
        lo, hi = gen_int(rnd), gen_int(rnd)
        if rnd.random() < 0.05:
            hi = lo
        g = Mwc(seed)
        for _ in range(skip):
            g.next()
        return line(seed, skip, lo, hi), line(g.range_fixed(lo, hi), g.a)
    ops['r.rangefixed'] = r_fixed

    def r_weighted(rnd):
        seed, skip = gen_int(rnd), rnd.randint(0, 3)
        n = rnd.randint(0, 6)
        r = rnd.random()
        if r < 0.6:
            w = [rnd.randint(0, 10) for _ in range(n)]
        elif r < 0.8:
            w = [rnd.randint(-5, 10) for _ in range(n)]
        else:
            w = [gen_int(rnd) for _ in range(n)]
        g = Mwc(seed)
        for _ in range(skip):
            g.next()
        return line(seed, skip, *w), line(g.weighted(w))
    ops['r.weighted'] = r_weighted
    group('random', 'r.next', 'r.range', 'r.rangefixed', 'r.weighted')

    stable = guarded(stable_hash)
    message = guarded(message_hash)

    def h_stable(rnd):
        t = gen_text(rnd, True)
        return line(enc_text(t)), line(stable(t))
    ops['h.stable'] = h_stable

    def h_message(rnd):
        t = gen_text(rnd, True)
        return line(enc_text(t)), line(message(t))
    ops['h.message'] = h_message

    def s_wide(rnd):
        t = gen_text(rnd) if rnd.random() < 0.99999 else 'w' * rnd.choice([65535, 65536])
        ok, size, data, rok, back = wide_form(t)
        return line(enc_text(t)), line(ok, size, enc_bytes(data), rok, enc_text(back))
    ops['s.wide'] = s_wide

    def s_byte(rnd):
        t = gen_text(rnd)
        data, back = byte_form(t)
        return line(enc_text(t)), line(enc_bytes(data), enc_text(back))
    ops['s.byte'] = s_byte

    def t_encode(rnd):
        b, use_a = gen_bytes(rnd), rnd.randint(0, 1)
        return line(enc_bytes(b), use_a), line(enc_text(encode_bytes(b, use_a)))
    ops['t.encode'] = t_encode

    def t_encodetext(rnd):
        t, use_a = gen_text(rnd), rnd.randint(0, 1)
        return line(enc_text(t), use_a), line(enc_text(encode_bytes(utf8(t), use_a)))
    ops['t.encodetext'] = t_encodetext

    def t_decodeb(rnd):
        t = gen_b_text(rnd)
        return line(enc_text(t)), line(enc_bytes(decode_b(t)))
    ops['t.decodeb'] = t_decodeb

    def t_rot13(rnd):
        t = gen_text(rnd)
        return line(enc_text(t)), line(enc_text(rot13(t)))
    ops['t.rot13'] = t_rot13

    def t_escape(rnd):
        t = gen_text(rnd)
        return line(enc_text(t)), line(enc_text(escape(t)))
    ops['t.escape'] = t_escape

    def t_mask(rnd):
        b, k = gen_bytes(rnd), gen_bytes(rnd, 6)
        return line(enc_bytes(b), enc_bytes(k)), line(enc_bytes(mask(b, k)))
    ops['t.mask'] = t_mask
    group('text', 'h.stable', 'h.message', 's.wide', 's.byte', 't.encode', 't.encodetext', 't.decodeb',
          't.rot13', 't.escape', 't.mask')
    return ops, groups


# ---------------------------------------------------------------- runner

def run_driver(cmd, op, lines):
    proc = subprocess.run(cmd + [op], input='\n'.join(lines) + '\n', capture_output=True, text=True)
    if proc.returncode != 0:
        sys.stderr.write(proc.stderr)
        raise SystemExit('driver failed on %s (exit %d)' % (op, proc.returncode))
    return proc.stdout.split('\n')[:-1]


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
        rnd = random.Random('%d/%s' % (args.seed, name))
        make = ops[name]
        pairs = [make(rnd) for _ in range(args.count)]
        inputs = [p[0] for p in pairs]
        got = run_driver(cmd, name, inputs)
        want = [p[1] for p in pairs]
        if len(got) != len(want):
            print('%s: driver gave %d lines for %d inputs' % (name, len(got), len(want)))
            failures += 1
            continue
        bad = [i for i in range(len(want)) if got[i] != want[i]] if got != want else []
        if bad:
            failures += 1
            print('%s: %d mismatches of %d' % (name, len(bad), len(want)))
            for i in bad[:8]:
                print('  input %s: driver %s, model %s' % (inputs[i][:200], got[i][:200], want[i][:200]))
        else:
            passed += 1
            print('%s: %d inputs, 0 mismatches' % (name, len(want)))
        sys.stdout.flush()
    print('%d passed, %d failed' % (passed, failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
