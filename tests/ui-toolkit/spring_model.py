#!/usr/bin/env python3
# The toolkit's springs in float32, one operation at a time (struct-packed
# rounding after every step; pow and log in double, then rounded, as the
# engine does). Reads "kind strength deltaTime a b" lines (hex bits of
# float32), writes one line of result bits per input.
import math
import struct
import sys


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def from_bits(h):
    return struct.unpack('<f', struct.pack('<I', int(h, 16)))[0]


def bits(x):
    return '%08x' % struct.unpack('<I', struct.pack('<f', x))[0]


def steps(dt):
    d = dt if dt < 1.0 else 1.0
    ms = round(f32(d * f32(1000.0)))  # Python rounds halves to even
    return int(ms) if ms > 0 else 0


def clamp01(t):
    return 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)


def factor(strength, dt):
    t = clamp01(f32(strength * f32(0.001)))
    value = 0.0
    for _ in range(steps(dt)):
        value = f32(value + f32(f32(1.0 - value) * t))
    return value


def interpolate(a, b, strength, dt):
    t = clamp01(f32(strength * f32(0.001)))
    for _ in range(steps(dt)):
        a = f32(a + f32(f32(b - a) * t))
    return a


def dampen(v, strength, dt):
    ms = steps(dt)
    f = f32(1.0 - f32(strength * f32(0.001)))
    if f <= 0.0:
        d = 0.0 if ms > 0 else 1.0
        return f32(f32(v * 0.0) * f32(0.06)), f32(v * d)
    d = f32(math.pow(f, ms))
    ln = f32(math.log(f))
    q = float(ms) if ln == 0.0 else f32(f32(d - 1.0) / ln)
    return f32(f32(v * q) * f32(0.06)), f32(v * d)


if __name__ == '__main__':
    for line in sys.stdin:
        kind, s, dt, a, b = line.split()
        s, dt, a, b = from_bits(s), from_bits(dt), from_bits(a), from_bits(b)
        if kind == 'F':
            print(bits(factor(s, dt)))
        elif kind == 'I':
            print(bits(interpolate(a, b, s, dt)))
        else:
            disp, v = dampen(a, s, dt)
            print(bits(disp) + ' ' + bits(v))
