"""Checks a captured stereo mix against a mono file played through it.

usage: audio_mix_peer.py CAPTURE.f32 SOURCE.wav LEFT RIGHT [TOLERANCE [--rings]]
CAPTURE.f32 holds interleaved stereo float32 frames. SOURCE.wav (16-bit
PCM or 32-bit float, mono) is what the mix must hold from its first
non-silent frame on: each sample times LEFT on the left side and RIGHT on
the right, until the file ends; the frames after it must be silent, unless
--rings says a filter's tail may sound on.
"""
import sys

import numpy as np


def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit("%s: not a RIFF WAVE file" % path)
    i, fmt, samples = 12, None, None
    while i + 8 <= len(data):
        cid, n = data[i:i + 4], int.from_bytes(data[i + 4:i + 8], "little")
        body = data[i + 8:i + 8 + n]
        if cid == b"fmt ":
            fmt = (int.from_bytes(body[0:2], "little"), int.from_bytes(body[2:4], "little"),
                   int.from_bytes(body[14:16], "little"))
            if fmt[0] == 0xFFFE:  # extensible: the sub-format's tag
                fmt = (int.from_bytes(body[24:26], "little"), fmt[1], fmt[2])
        elif cid == b"data":
            samples = body
        i += 8 + n + (n & 1)
    tag, channels, bits = fmt
    if channels != 1:
        raise SystemExit("%s: %d channels, expected mono" % (path, channels))
    if (tag, bits) == (1, 16):
        return np.frombuffer(samples, dtype="<i2").astype(np.float64) / 32768.0
    if (tag, bits) == (3, 32):
        return np.frombuffer(samples, dtype="<f4").astype(np.float64)
    raise SystemExit("%s: format %d with %d bits" % (path, tag, bits))


def main():
    capture = np.fromfile(sys.argv[1], dtype="<f4").reshape(-1, 2).astype(np.float64)
    source = read_wav(sys.argv[2])
    gains = np.array([float(sys.argv[3]), float(sys.argv[4])])
    tolerance = float(sys.argv[5]) if len(sys.argv) > 5 else 1e-6
    heard = np.nonzero(np.abs(capture).sum(axis=1))[0]
    if len(heard) == 0:
        raise SystemExit("the capture is silent (%d frames)" % len(capture))
    first = int(heard[0])
    body = capture[first:first + len(source)]
    if len(body) < len(source):
        raise SystemExit("only %d of %d frames captured" % (len(body), len(source)))
    expected = source[:, None] * gains[None, :]
    worst = float(np.abs(body - expected).max())
    tail = float(np.abs(capture[first + len(source):]).max()) if first + len(source) < len(capture) else 0.0
    print("first heard %d, largest difference %g, after the end %g" % (first, worst, tail))
    if worst > tolerance:
        bad = int(np.nonzero(np.abs(body - expected).max(axis=1) > tolerance)[0][0])
        raise SystemExit("frame %d: %s, expected %s" % (bad, body[bad], expected[bad]))
    if tail > tolerance and "--rings" not in sys.argv[6:]:
        raise SystemExit("sound after the file's end: %g" % tail)


if __name__ == "__main__":
    main()
