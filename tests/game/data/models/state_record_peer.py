#!/usr/bin/env python3
"""An independent encoder and decoder of the character state record, with struct.

The layout is written out here from the format description: int32 intA,
int64 longA, wide string key (uint16 count of UTF-16 code units, UTF-16LE),
int32 intB, int32 level, int64 longB, int64 longC, int32 intC, int64 longD,
int64 longE, int32 intD, int32 intE, int64 longF; all little-endian.

Requests on standard input, one answer line each:
  encode N1 .. N12 KEY  -> HEX      the twelve numbers in field order, the key
                                    as hex UTF-16 code units (4 digits each, "-" empty)
  decode HEX            -> N1 .. N12 KEY   (the same form), or "error" when
                                    the bytes are not exactly one record
"""
import struct
import sys

NUMBERS = 'ilii qqiqqiiq'.replace(' ', '')  # intA longA intB level longB longC intC longD longE intD intE longF
BEFORE_KEY = 2  # intA and longA come before the key


def key_units(text):
    return [] if text == '-' else [int(text[i:i + 4], 16) for i in range(0, len(text), 4)]


def key_text(units):
    return ''.join(f'{u:04x}' for u in units) or '-'


def fmt(kind):
    return '<q' if kind == 'q' or kind == 'l' else '<i'


def encode(values, units):
    out = b''
    for i, (kind, v) in enumerate(zip(NUMBERS, values)):
        if i == BEFORE_KEY:
            out += struct.pack('<H', len(units)) + b''.join(struct.pack('<H', u) for u in units)
        out += struct.pack(fmt(kind), v)
    return out


def decode(data):
    pos, values, units = 0, [], []
    for i, kind in enumerate(NUMBERS):
        if i == BEFORE_KEY:
            (count,) = struct.unpack_from('<H', data, pos)
            pos += 2
            units = list(struct.unpack_from(f'<{count}H', data, pos))
            pos += 2 * count
        f = fmt(kind)
        (v,) = struct.unpack_from(f, data, pos)
        pos += struct.calcsize(f)
        values.append(v)
    if pos != len(data):
        raise ValueError('trailing bytes')
    return values, units


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == 'encode':
        print(encode([int(w) for w in words[1:13]], key_units(words[13])).hex())
    elif words[0] == 'decode':
        try:
            values, units = decode(bytes.fromhex(words[1] if len(words) > 1 else ''))
            print(' '.join(str(v) for v in values), key_text(units))
        except (struct.error, ValueError):
            print('error')
    sys.stdout.flush()
