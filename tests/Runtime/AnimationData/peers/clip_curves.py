# Reference reading of a clip's key stream and dense rows, written from the
# format's description with numpy float32 arithmetic. Input words (u32):
# S, D, frame count, begin time, sample rate, time count, times...,
# stream word count, stream words..., D * frame count samples.
# Output: per time, S streamed values then D dense values.
import sys
import numpy as np

w = np.fromfile(sys.argv[1], dtype='<u4')
f = w.view('<f4')
S, D, F = int(w[0]), int(w[1]), int(w[2])
begin, rate = f[3], f[4]
nt = int(w[5])
times = f[6:6 + nt]
at = 6 + nt
nw = int(w[at])
stream_u = w[at + 1:at + 1 + nw]
stream_f = f[at + 1:at + 1 + nw]
at += 1 + nw
samples = f[at:at + D * F].reshape(F, D) if D else None

# Frames as (time, [(curve, c0..c3)]).
frames = []
i = 0
while i < nw:
    n = int(stream_u[i + 1])
    keys = [(int(stream_u[i + 2 + 5 * k]), stream_f[i + 3 + 5 * k:i + 7 + 5 * k]) for k in range(n)]
    frames.append((stream_f[i], keys))
    i += 2 + 5 * n

out = []
for t in times:
    t = np.float32(t)
    cache = {}
    for ft, keys in frames:
        if not ft <= t:
            break
        for c, k in keys:
            cache[c] = (ft, k)
    for c in range(S):
        ft, k = cache.get(c, (np.float32(0), np.zeros(4, dtype=np.float32)))
        d = np.float32(t - ft)
        v = np.float32(np.float32(np.float32(np.float32(np.float32(k[0] * d) + k[1]) * d) + k[2]) * d)
        out.append(np.float32(v + k[3]))
    if D:
        x = np.float32(np.float32(t - begin) * rate)
        frac, whole = np.modf(x)
        ii = int(whole)
        first = min(max(ii, 0), F - 1)
        nxt = min(ii + 1 if ii + 1 > 0 else 0, F - 1)
        a, b = samples[first], samples[nxt]
        out.extend(a + np.float32(frac) * (b - a))
sys.stdout.buffer.write(np.array(out, dtype='<f4').tobytes())
