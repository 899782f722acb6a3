#!/usr/bin/env python3
"""Independent PVRTC (PVRTC1, 2 and 4 bpp) decoder, written from the
published block format, used to check the engine's decoder.

usage: pvrtc_reference.py BPP WIDTH HEIGHT IN OUT
Reads the level from IN and writes WIDTH x HEIGHT RGBA bytes to OUT.
"""
import struct
import sys


def morton(x, y, bw, bh):
    # y bit below x bit for the common low bits; the larger side's rest on top
    out = 0
    shift = 0
    side = 1
    while side < min(bw, bh):
        out |= ((y >> shift) & 1) << (2 * shift)
        out |= ((x >> shift) & 1) << (2 * shift + 1)
        shift += 1
        side <<= 1
    rest = (x if bw > bh else y) >> shift
    return out | (rest << (2 * shift))


def rep4(v):
    return (v << 1) | (v >> 3)


def colours(word):
    """(A, B) as (r5, g5, b5, a4) tuples."""
    if word >> 31:
        b = ((word >> 26) & 31, (word >> 21) & 31, (word >> 16) & 31, 15)
    else:
        b = (rep4((word >> 24) & 15), rep4((word >> 20) & 15), rep4((word >> 16) & 15), ((word >> 28) & 7) * 2)
    if (word >> 15) & 1:
        a = ((word >> 10) & 31, (word >> 5) & 31, rep4((word >> 1) & 15), 15)
    else:
        b3 = (word >> 1) & 7
        a = (rep4((word >> 8) & 15), rep4((word >> 4) & 15), (b3 << 2) | (b3 >> 1), ((word >> 12) & 7) * 2)
    return a, b


def decode(bpp, width, height, data):
    bw_px = 8 if bpp == 2 else 4
    bx_count = max(width // bw_px, 2)
    by_count = max(height // 4, 2)

    def block(bx, by):
        bx %= bx_count
        by %= by_count
        off = morton(bx, by, bx_count, by_count) * 8
        mod, col = struct.unpack_from('<II', data, off)
        return mod, col

    def stored_weight(px, py):
        """Weight of a pixel as stored (None for an interpolated one), and
        the block's mode info."""
        bx, lx = divmod(px, bw_px)
        by, ly = divmod(py, 4)
        mod, col = block(bx, by)
        mode = col & 1
        if bpp == 4:
            v = (mod >> (2 * (ly * 4 + lx))) & 3
            if mode:
                return [0, 4, 4, 8][v], v == 2, None
            return [0, 3, 5, 8][v], False, None
        if not mode:
            return (8 if (mod >> (ly * 8 + lx)) & 1 else 0), False, None
        # checkerboard
        kind = 'all'
        bits = mod
        if bits & 1:
            kind = 'vertical' if bits & (1 << 20) else 'horizontal'
            if bits & (1 << 21):
                bits |= 1 << 20
            else:
                bits &= ~(1 << 20)
        if bits & 2:
            bits |= 1
        else:
            bits &= ~1
        if (lx ^ ly) & 1:
            return None, False, kind
        n = 0
        for yy in range(4):
            for xx in range(8):
                if (xx ^ yy) & 1:
                    continue
                if (xx, yy) == (lx, ly):
                    return [0, 3, 5, 8][(bits >> (2 * n)) & 3], False, kind
                n += 1
        raise AssertionError

    def weight(px, py):
        w, punch, kind = stored_weight(px, py)
        if w is not None:
            return w, punch
        # neighbours are never interpolated themselves
        left = stored_weight(px - 1, py)[0]
        right = stored_weight(px + 1, py)[0]
        up = stored_weight(px, py - 1)[0]
        down = stored_weight(px, py + 1)[0]
        if kind == 'horizontal':
            return (left + right + 1) // 2, False
        if kind == 'vertical':
            return (up + down + 1) // 2, False
        return (left + right + up + down + 2) // 4, False

    out = bytearray(width * height * 4)
    for py in range(min(height, by_count * 4)):
        for px in range(min(width, bx_count * bw_px)):
            cx = px - bw_px // 2
            cy = py - 2
            bx0 = cx // bw_px
            by0 = cy // 4
            fx = cx - bx0 * bw_px
            fy = cy - by0 * 4
            corners = [(bx0, by0, (bw_px - fx) * (4 - fy)), (bx0 + 1, by0, fx * (4 - fy)),
                       (bx0, by0 + 1, (bw_px - fx) * fy), (bx0 + 1, by0 + 1, fx * fy)]
            sum_a = [0, 0, 0, 0]
            sum_b = [0, 0, 0, 0]
            for bx, by, wgt in corners:
                a, b = colours(block(bx, by)[1])
                for c in range(4):
                    sum_a[c] += a[c] * wgt
                    sum_b[c] += b[c] * wgt
            total = bw_px * 4  # 16 or 32

            def to8(s, c):
                if c < 3:
                    v = s * 8 // total
                    return v + (v >> 5)
                v = s * 16 // total
                return v + (v >> 4)

            a8 = [to8(sum_a[c], c) for c in range(4)]
            b8 = [to8(sum_b[c], c) for c in range(4)]
            m, punch = weight(px, py)
            pix = [(a8[c] * (8 - m) + b8[c] * m) // 8 for c in range(4)]
            if punch:
                pix[3] = 0
            out[(py * width + px) * 4:(py * width + px) * 4 + 4] = bytes(pix)
    return bytes(out)


def main():
    bpp, width, height = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    with open(sys.argv[4], 'rb') as f:
        data = f.read()
    with open(sys.argv[5], 'wb') as f:
        f.write(decode(bpp, width, height, data))


if __name__ == '__main__':
    main()
