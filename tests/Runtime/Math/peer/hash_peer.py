#!/usr/bin/env python3
"""Independent versions of MurmurHash64A, MurmurHash2A and SpookyHash V2
(128-bit), written from the published algorithms. Reads lines
"alg hexbytes seed1 [seed2]" on stdin and prints one hash line per input."""
import sys

M64 = (1 << 64) - 1
M32 = (1 << 32) - 1


def murmur64a(data, seed):
    m, r = 0xc6a4a7935bd1e995, 47
    h = (seed ^ (len(data) * m)) & M64
    n = len(data) // 8
    for i in range(n):
        k = int.from_bytes(data[8 * i:8 * i + 8], 'little')
        k = (k * m) & M64
        k ^= k >> r
        k = (k * m) & M64
        h ^= k
        h = (h * m) & M64
    tail = data[8 * n:]
    if tail:
        for i, b in enumerate(tail):
            h ^= b << (8 * i)
        h = (h * m) & M64
    h ^= h >> r
    h = (h * m) & M64
    h ^= h >> r
    return h


def murmur2a(data, seed):
    m = 0x5bd1e995

    def mmix(h, k):
        k = (k * m) & M32
        k ^= k >> 24
        k = (k * m) & M32
        h = (h * m) & M32
        return h ^ k

    h = seed
    n = len(data) // 4
    for i in range(n):
        h = mmix(h, int.from_bytes(data[4 * i:4 * i + 4], 'little'))
    t = int.from_bytes(data[4 * n:] + b'\0' * 4, 'little') & M32
    h = mmix(h, t)
    h = mmix(h, len(data) & M32)
    h ^= h >> 13
    h = (h * m) & M32
    h ^= h >> 15
    return h


C = 0xDEADBEEFDEADBEEF


def rot(x, k):
    return ((x << k) | (x >> (64 - k))) & M64


def short_mix(h):
    for i, k in enumerate([50, 52, 30, 41, 54, 48, 38, 37, 62, 34, 5, 36]):
        a = (2 + i) % 4  # rotated word
        b = (3 + i) % 4
        c = i % 4
        h[a] = rot(h[a], k)
        h[a] = (h[a] + h[b]) & M64
        h[c] ^= h[a]


def short_end(h):
    for i, k in enumerate([15, 52, 26, 51, 28, 9, 47, 54, 32, 25, 63]):
        a = (3 + i) % 4
        b = (2 + i) % 4
        h[a] ^= h[b]
        h[b] = rot(h[b], k)
        h[a] = (h[a] + h[b]) & M64


def spooky_short(data, s1, s2):
    h = [s1, s2, C, C]
    length = len(data)
    p = 0
    rem = length % 32
    if length > 15:
        while p + 32 <= (length // 32) * 32:
            h[2] = (h[2] + int.from_bytes(data[p:p + 8], 'little')) & M64
            h[3] = (h[3] + int.from_bytes(data[p + 8:p + 16], 'little')) & M64
            short_mix(h)
            h[0] = (h[0] + int.from_bytes(data[p + 16:p + 24], 'little')) & M64
            h[1] = (h[1] + int.from_bytes(data[p + 24:p + 32], 'little')) & M64
            p += 32
        if rem >= 16:
            h[2] = (h[2] + int.from_bytes(data[p:p + 8], 'little')) & M64
            h[3] = (h[3] + int.from_bytes(data[p + 8:p + 16], 'little')) & M64
            short_mix(h)
            p += 16
            rem -= 16
    h[3] = (h[3] + (length << 56)) & M64
    tail = data[p:p + rem]
    if rem == 0:
        h[2] = (h[2] + C) & M64
        h[3] = (h[3] + C) & M64
    else:
        # Bytes 0..7 go into word 2, 8..15 into word 3.
        padded = tail + b'\0' * (16 - rem)
        h[2] = (h[2] + int.from_bytes(padded[0:8], 'little')) & M64
        h[3] = (h[3] + int.from_bytes(padded[8:16], 'little')) & M64
    short_end(h)
    return h[0], h[1]


MIX_ROT = [11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46]
END_ROT = [44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54]


def mix(block, s):
    for i in range(12):
        s[i] = (s[i] + block[i]) & M64
        s[(i + 2) % 12] ^= s[(i + 10) % 12]
        s[(i + 11) % 12] ^= s[i]
        s[i] = rot(s[i], MIX_ROT[i])
        s[(i + 11) % 12] = (s[(i + 11) % 12] + s[(i + 1) % 12]) & M64


def end_partial(h):
    for i in range(12):
        a = (i + 11) % 12
        b = (i + 1) % 12
        c = (i + 2) % 12
        h[a] = (h[a] + h[b]) & M64
        h[c] ^= h[a]
        h[b] = rot(h[b], END_ROT[i])


def spooky128(data, s1, s2):
    if len(data) < 192:
        return spooky_short(data, s1, s2)
    h = [s1, s2, C] * 4
    nblocks = len(data) // 96
    for b in range(nblocks):
        chunk = data[96 * b:96 * b + 96]
        mix([int.from_bytes(chunk[8 * i:8 * i + 8], 'little') for i in range(12)], h)
    rem = data[96 * nblocks:]
    block = bytearray(rem + b'\0' * (96 - len(rem)))
    block[95] = len(rem)
    words = [int.from_bytes(block[8 * i:8 * i + 8], 'little') for i in range(12)]
    for i in range(12):
        h[i] = (h[i] + words[i]) & M64
    for _ in range(3):
        end_partial(h)
    return h[0], h[1]


for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    alg, hexdata = parts[0], parts[1]
    data = bytes.fromhex(hexdata) if hexdata != '-' else b''
    if alg == 'm64':
        print('%016x' % murmur64a(data, int(parts[2], 16)))
    elif alg == 'm2a':
        print('%08x' % murmur2a(data, int(parts[2], 16)))
    else:
        a, b = spooky128(data, int(parts[2], 16), int(parts[3], 16))
        print('%016x %016x' % (a, b))
    sys.stdout.flush()
