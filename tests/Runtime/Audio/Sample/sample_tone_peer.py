"""Compares the sample run's WAV output with the sample tone looped.

usage: sample_tone_peer.py OUTPUT.wav TONE.wav VOLUME
The output must be 32-bit float stereo at the tone's rate; from its first
non-silent frame on, each side must equal the tone (read by numpy from the
tone's own file) repeated end to end, times VOLUME.
"""
import sys

import numpy as np


def chunks(data):
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit("not a RIFF WAVE file")
    i = 12
    found = {}
    while i + 8 <= len(data):
        cid = data[i:i + 4]
        n = int.from_bytes(data[i + 4:i + 8], "little")
        found.setdefault(cid, data[i + 8:i + 8 + n])
        i += 8 + n + (n & 1)
    return found


def fmt_of(c):
    f = c[b"fmt "]
    return (int.from_bytes(f[0:2], "little"), int.from_bytes(f[2:4], "little"),
            int.from_bytes(f[4:8], "little"), int.from_bytes(f[14:16], "little"))


def main():
    out_path, tone_path, volume = sys.argv[1], sys.argv[2], float(sys.argv[3])
    out = chunks(open(out_path, "rb").read())
    tone = chunks(open(tone_path, "rb").read())
    tag, channels, rate, bits = fmt_of(out)
    ttag, tchannels, trate, tbits = fmt_of(tone)
    if (ttag, tchannels, tbits) != (1, 1, 16):
        raise SystemExit("tone is not 16-bit mono PCM")
    if (tag, channels, rate, bits) != (3, 2, trate, 32):
        raise SystemExit("output format %s, expected float stereo at %d Hz" % ((tag, channels, rate, bits), trate))
    mix = np.frombuffer(out[b"data"], dtype="<f4").reshape(-1, 2)
    t = np.frombuffer(tone[b"data"], dtype="<i2").astype(np.float32) / np.float32(32768.0)
    heard = np.nonzero(np.abs(mix).sum(axis=1))[0]
    if len(heard) == 0:
        raise SystemExit("the output is silent (%d frames)" % len(mix))
    first = int(heard[0])
    body = mix[first:]
    if len(body) < 4 * len(t):
        raise SystemExit("only %d frames after the first heard one" % len(body))
    expected = np.tile(t, len(body) // len(t) + 1)[:len(body)] * np.float32(volume)
    worst = max(float(np.abs(body[:, 0] - expected).max()), float(np.abs(body[:, 1] - expected).max()))
    print("frames %d, first heard %d, largest difference %g" % (len(mix), first, worst))
    if worst > 1e-6:
        bad = int(np.nonzero(np.abs(body - expected[:, None]).max(axis=1) > 1e-6)[0][0])
        raise SystemExit("frame %d differs: %s, expected %g" % (first + bad, body[bad], expected[bad]))


if __name__ == "__main__":
    main()
