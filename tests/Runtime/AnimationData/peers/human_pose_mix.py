# Weighted mixing of human poses in double precision: each input's rotation
# is added with the sign that agrees with the sum so far, the weight missing
# up to 1 is filled with the identity, values are plain weighted sums.
# Input: n, n weights, then per pose q(4) t(3) and 4 values. Output: q t values.
import sys
import numpy as np

data = np.fromfile(sys.argv[1], dtype="<f4").astype(np.float64)
n = int(data[0])
weights = data[1 : 1 + n]
poses = data[1 + n :].reshape(n, 11)
q = np.zeros(4)
t = np.zeros(3)
v = np.zeros(4)
for w, p in zip(weights, poses):
    src = p[0:4]
    if np.dot(src, q) < 0:
        src = -src
    q += w * src
    t += w * p[4:7]
    v += w * p[7:11]
k = min(max(1.0 - weights.sum(), 0.0), 1.0)
q[3] += k
q /= np.linalg.norm(q)
sys.stdout.buffer.write(np.concatenate([q, t, v]).astype("<f4").tobytes())
