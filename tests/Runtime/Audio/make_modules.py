#!/usr/bin/env python3
"""Writes three small tracker modules into a folder: song.xm, song.it and
song.s3m. Each plays one 64-step square sample on its first channel, a note
for the first half of the pattern and the note an octave up for the second
half, at speed 6 and tempo 125, once through:

  song.xm   32 rows, C-4 then C-5; the sample plays 8363 Hz at C-4
  song.it   32 rows, C-5 then C-6; C5Speed 25600
  song.s3m  64 rows, C-4 then C-5; C2Spd 16000
"""
import struct
import sys

SQUARE = [64] * 32 + [-64] * 32


def xm():
    rows, channels = 32, 2
    head = b"Extended Module: " + b"song".ljust(20, b"\0") + b"\x1a" + b"zz".ljust(20, b"\0")
    head += struct.pack("<HIHHHHHHHH", 0x0104, 276, 1, 0, channels, 1, 1, 1, 6, 125)
    head += bytes(256)  # order 0 plays pattern 0
    cells = bytearray()
    for r in range(rows):
        for c in range(channels):
            if c == 0 and r in (0, rows // 2):
                cells += bytes([49 if r == 0 else 61, 1, 0, 0, 0])  # note, instrument
            else:
                cells += bytes([0x80])  # empty packed cell
    pattern = struct.pack("<IBHH", 9, 0, rows, len(cells)) + bytes(cells)
    inst = struct.pack("<I", 263) + b"square".ljust(22, b"\0") + bytes([0]) + struct.pack("<H", 1)
    inst += struct.pack("<I", 40) + bytes(96) + bytes(48) + bytes(48) + bytes(2) + bytes(6) + bytes(2) + bytes(4)
    inst += struct.pack("<H", 0) + bytes(22)
    assert len(inst) == 263
    # length, loop start, loop length, volume, finetune, type (forward loop), pan, relative note
    sample = struct.pack("<IIIBbBBbB", 64, 0, 64, 64, 0, 1, 128, 0, 0) + b"sq".ljust(22, b"\0")
    data, prev = bytearray(), 0
    for v in SQUARE:
        data.append((v - prev) & 0xFF)
        prev = v
    return head + pattern + inst + sample + bytes(data)


def it_module():
    rows = 32
    ords = bytes([0, 255])
    head = b"IMPM" + b"song".ljust(26, b"\0") + struct.pack("<H", 0x1004)
    head += struct.pack("<HHHHHHHH", len(ords), 0, 1, 1, 0x0214, 0x0214, 1 | 8, 0)
    head += bytes([128, 128, 6, 125, 128, 0]) + struct.pack("<HII", 0, 0, 0)
    head += bytes([32] * 64) + bytes([64] * 64)
    assert len(head) == 192
    sample_at = 192 + len(ords) + 4 + 4
    pattern_at = sample_at + 80
    packed = bytearray()
    for r in range(rows):
        if r in (0, rows // 2):
            packed += bytes([0x81, 0x03, 60 if r == 0 else 72, 1])  # channel 1: note, instrument
        packed.append(0)
    pattern = struct.pack("<HH", len(packed), rows) + bytes(4) + bytes(packed)
    data_at = pattern_at + len(pattern)
    sample = b"IMPS" + b"sq".ljust(12, b"\0") + bytes([0, 64, 1 | 16, 64]) + b"square".ljust(26, b"\0")
    sample += bytes([1, 0]) + struct.pack("<IIIIIII", 64, 0, 64, 25600, 0, 0, data_at) + bytes(4)
    assert len(sample) == 80
    body = head + ords + struct.pack("<I", sample_at) + struct.pack("<I", pattern_at) + sample + pattern
    return body + bytes(v & 0xFF for v in SQUARE)


def s3m():
    ords = bytes([0, 255])
    head = b"song".ljust(28, b"\0") + bytes([0x1A, 16, 0, 0])
    head += struct.pack("<HHHHHH", len(ords), 1, 1, 0, 0x1320, 2) + b"SCRM"
    head += bytes([64, 6, 125, 0xB0, 0, 0]) + bytes(8) + struct.pack("<H", 0)
    head += bytes([0, 8] + [255] * 30)  # L1, R1
    assert len(head) == 96
    inst_at = 96 + len(ords) + 2 + 2
    inst_at = (inst_at + 15) // 16 * 16
    pattern_at = inst_at + 80
    packed = bytearray()
    for r in range(64):
        if r in (0, 32):
            packed += bytes([0x20, 0x40 if r == 0 else 0x50, 1])  # channel 0: note, instrument
        packed.append(0)
    pattern = struct.pack("<H", len(packed) + 2) + bytes(packed)
    data_at = (pattern_at + len(pattern) + 15) // 16 * 16
    para = data_at // 16
    inst = bytes([1]) + b"sq".ljust(12, b"\0") + bytes([para >> 16]) + struct.pack("<H", para & 0xFFFF)
    inst += struct.pack("<III", 64, 0, 64) + bytes([64, 0, 0, 1]) + struct.pack("<I", 16000) + bytes(12)
    inst += b"square".ljust(28, b"\0") + b"SCRS"
    assert len(inst) == 80
    out = bytearray(head + ords + struct.pack("<H", inst_at // 16) + struct.pack("<H", pattern_at // 16))
    out += bytes(inst_at - len(out)) + inst + pattern
    out += bytes(data_at - len(out))
    return bytes(out) + bytes((v + 128) & 0xFF for v in SQUARE)  # unsigned samples


if __name__ == "__main__":
    folder = sys.argv[1]
    for name, make in (("song.xm", xm), ("song.it", it_module), ("song.s3m", s3m)):
        with open(folder + "/" + name, "wb") as f:
            f.write(make())
