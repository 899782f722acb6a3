"""Packs rotation curves the way clip files store them, independently of the
engine: reads curves from stdin, one per line as
'time x y z w ix iy iz iw ox oy oz ow;...' and prints per curve one line
'times_items times_bits times_hex|values_items values_hex|slopes_items
start range bits hex' with floats as their 32-bit patterns in hex."""

import math
import struct
import sys


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def bits_of(v):
    return struct.unpack('<I', struct.pack('<f', v))[0]


class Bits:
    def __init__(self):
        self.items = []  # (value, width)

    def put(self, value, width):
        self.items.append((value, width))

    def data(self):
        total = sum(w for _, w in self.items)
        out = bytearray((total + 7) // 8)
        pos = 0
        for value, width in self.items:
            for i in range(width):
                if (value >> i) & 1:
                    out[pos >> 3] |= 1 << (pos & 7)
                pos += 1
        return bytes(out)


def trunc_u32(v):
    if not v > 0:
        return 0
    if v >= 4294967296.0:
        return 0xffffffff
    return int(v)


def pack_times(times):
    t0 = 0.0
    for t in times:
        t0 = min(t0, t)
    items = []
    prev = 0
    for t in times:
        c = trunc_u32(f32(f32(f32(t) - f32(t0)) * f32(100.0)))
        items.append((c - prev) & 0xffffffff)
        prev = c
    bits = max(items).bit_length() if items else 0
    w = Bits()
    if bits:
        for v in items:
            w.put(v, bits)
    return len(items), bits, w.data()


def pack_quats(quats):
    w = Bits()
    for q in quats:
        largest = 0
        for c in range(1, 4):
            if abs(q[c]) > abs(q[largest]):
                largest = c
        w.put(largest | (4 if q[largest] < 0 else 0), 3)
        for c in range(4):
            if c == largest:
                continue
            b = 9 if c == (largest + 1) % 4 else 10
            t = min(max(f32(f32(q[c] + 1.0) / 2.0), 0.0), 1.0)
            w.put(trunc_u32(f32(float((1 << b) - 1) * t)), b)
    return len(quats), w.data()


def pack_slopes(values):
    lo, hi = math.inf, -math.inf
    for v in values:
        if v < lo:
            lo = v
        if v > hi:
            hi = v
    rng = f32(hi - lo) if values else -math.inf
    equal = len(values) > 0 and all(v == values[0] for v in values)
    bits = 0 if equal else 6
    w = Bits()
    if bits:
        for v in values:
            t = f32(f32(v - lo) / rng) if rng != 0 else math.nan
            t = 0.0 if math.isnan(t) else min(max(t, 0.0), 1.0)
            w.put(trunc_u32(f32(f32(63.0 * t) + 0.5)), 6)
    return len(values), lo, rng, bits, w.data()


for line in sys.stdin:
    line = line.strip()
    keys = [list(map(float, k.split())) for k in line.split(';') if k.strip()] if line != '-' else []
    times = [f32(k[0]) for k in keys]
    quats = [[f32(v) for v in k[1:5]] for k in keys]
    ins = [f32(v) for k in keys for v in k[5:9]]
    outs = [f32(v) for k in keys for v in k[9:13]]
    n, tb, td = pack_times(times)
    qn, qd = pack_quats(quats)
    slopes = ins + outs if any(math.isnan(v) for v in ins) else ins
    sn, start, rng, sb, sd = pack_slopes(slopes)
    print('%d %d %s|%d %s|%d %08x %08x %d %s' % (n, tb, td.hex() or '-', qn, qd.hex() or '-', sn,
                                              bits_of(start), bits_of(rng), sb, sd.hex() or '-'))
