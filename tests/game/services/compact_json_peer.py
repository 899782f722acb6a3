#!/usr/bin/env python3
"""Reads lines "TEXT<TAB>DUMP" (TEXT the JSON our serializer wrote, DUMP the
tree in the typed form below), loads TEXT with the standard json module and
checks that the loaded value dumps the same. Typed form: n (null), t/f,
i<decimal>, d<64-bit pattern in hex>, s<UTF-16LE hex>, [ ... ], { key value ... }.
"""
import json
import struct
import sys


def dump(v, out):
    if v is None:
        out.append('n')
    elif v is True:
        out.append('t')
    elif v is False:
        out.append('f')
    elif isinstance(v, int):
        out.append('i%d' % v)
    elif isinstance(v, float):
        out.append('d%016x' % struct.unpack('<Q', struct.pack('<d', v))[0])
    elif isinstance(v, str):
        out.append('s' + v.encode('utf-16-le', 'surrogatepass').hex())
    elif isinstance(v, list):
        out.append('[')
        for e in v:
            dump(e, out)
        out.append(']')
    else:
        out.append('{')
        for k, e in v.items():
            out.append('s' + k.encode('utf-16-le', 'surrogatepass').hex())
            dump(e, out)
        out.append('}')
    return out


def main():
    bad = 0
    count = 0
    for line in open(sys.argv[1], encoding='ascii'):
        text, expected = line.rstrip('\n').split('\t')
        got = ' '.join(dump(json.loads(text), []))
        count += 1
        if got != expected:
            bad += 1
            if bad < 5:
                print('mismatch:\n  text %s\n  want %s\n  got  %s' % (text[:300], expected[:300], got[:300]))
    print('%d texts, %d mismatches' % (count, bad))
    sys.exit(1 if bad or count == 0 else 0)


main()
