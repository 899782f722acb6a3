# Reference mixer accumulation, defaults and layer blending of value arrays,
# written from their description with numpy in double precision.
import sys
import numpy as np

P, Q, S, F, I = 3, 3, 2, 3, 2
N = P * 4 + Q * 4 + S * 4 + F + I
M = P + Q + S + F + I
data = np.fromfile(sys.argv[1], dtype='<f4').astype(np.float64)
pos = 0


def take(n):
    global pos
    v = data[pos:pos + n]
    pos += n
    return v


def split(v):
    o = 0
    out = {}
    for key, count, width in (('p', P, 4), ('q', Q, 4), ('s', S, 4), ('f', F, 1), ('i', I, 1)):
        out[key] = v[o:o + count * width].reshape(count, width) if width == 4 else v[o:o + count].copy()
        o += count * width
    return out


def split_flags(v):
    o = 0
    out = {}
    for key, count in (('p', P), ('q', Q), ('s', S), ('f', F), ('i', I)):
        out[key] = v[o:o + count] != 0
        o += count
    return out


def join(d):
    return np.concatenate([d['p'].ravel(), d['q'].ravel(), d['s'].ravel(), d['f'], d['i']])


def qnorm(q):
    return q / np.sqrt(np.dot(q, q))


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return np.array([aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
                     aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz])


inputs = [(split(take(N)), split_flags(take(M))) for _ in range(4)]
weights = take(4)
defaults = split(take(N))
layer, layer_flags = split(take(N)), split_flags(take(M))
base = split(take(N))
pending = split_flags(take(M))
layer_weight = take(1)[0]

acc = {k: np.zeros_like(v) for k, v in defaults.items()}
wsum = {k: np.zeros(len(v)) for k, v in defaults.items()}
written = {k: np.zeros(len(v), dtype=bool) for k, v in defaults.items()}
for (values, flags), w in zip(inputs, weights):
    for k in 'pqsf':
        for j in range(len(acc[k])):
            if not flags[k][j]:
                continue
            if not written[k][j]:
                acc[k][j] = 0
                wsum[k][j] = 0
                written[k][j] = True
            wsum[k][j] += w
            x = values[k][j]
            if k == 'q' and np.dot(acc[k][j], x) < 0:
                x = -x
            acc[k][j] = acc[k][j] + w * x
    for j in range(I):
        if not flags['i'][j]:
            continue
        if not written['i'][j]:
            acc['i'][j] = 0
            wsum['i'][j] = -1
            written['i'][j] = True
        if w > wsum['i'][j]:
            wsum['i'][j] = w
            acc['i'][j] = values['i'][j]
for k in 'pqsf':
    for j in range(len(acc[k])):
        if written[k][j] and wsum[k][j] < 1:
            d = defaults[k][j]
            if k == 'q' and np.dot(acc[k][j], d) < 0:
                d = -d
            acc[k][j] = acc[k][j] + (1 - wsum[k][j]) * d
for j in range(Q):
    if written['q'][j]:
        acc['q'][j] = qnorm(acc['q'][j])


def blend(additive, w):
    result = {k: v.copy() for k, v in acc.items()}
    for k in 'pqsfi':
        for j in range(len(result[k])):
            if not layer_flags[k][j]:
                continue
            L = layer[k][j]
            Sv = base[k][j] if pending[k][j] else result[k][j]
            if k == 'i':
                r = L if w > 0.5 else Sv
            elif k == 'q':
                if additive:
                    r = qmul(Sv, qnorm(np.array([w * L[0], w * L[1], w * L[2], L[3]])))
                elif w >= 1:
                    r = L
                else:
                    Lp = -L if np.dot(L, Sv) < 0 else L
                    r = qnorm(Sv + w * (Lp - Sv))
            elif additive:
                r = w * L + Sv
            elif w >= 1:
                r = L
            else:
                r = Sv + w * (L - Sv) if k != 'f' else w * L + (1 - w) * Sv
            result[k][j] = r
    return result


out = [join(acc), np.concatenate([written[k] for k in 'pqsfi']).astype(np.float64),
       join(blend(False, layer_weight)), join(blend(True, layer_weight)), join(blend(False, 1.0)),
       join(blend(False, 0.5))]
sys.stdout.buffer.write(np.concatenate(out).astype('<f4').tobytes())
