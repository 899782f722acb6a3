"""Input log peer: the running-match answer's log text made and read with
Python's struct and base64, independent of the game's writer.

  encode JSON_FILE   reads {"participants": [[index, a, b, c]...],
                     "rounds": [[match, seed, end, [[last, [[t, w]...]]...]]...]}
                     and prints the base64 text
  decode TEXT        prints the same JSON form of a base64 log
"""
import base64
import json
import struct
import sys


def encode(model):
    out = bytearray()
    out += struct.pack('<H', len(model['participants']))
    for p in model['participants']:
        out += struct.pack('<4i', *p)
    out += struct.pack('<H', len(model['rounds']))
    for match, seed, end, sides in model['rounds']:
        out += struct.pack('<3i', match, seed, end)
        out += struct.pack('<H', len(sides))
        for last, changes in sides:
            out += struct.pack('<iH', last, len(changes))
            for t, w in changes:
                out += struct.pack('<2i', t, w)
    return base64.b64encode(bytes(out)).decode('ascii')


def decode(text):
    data = base64.b64decode(text, validate=True)
    pos = 0

    def take(fmt):
        nonlocal pos
        values = struct.unpack_from(fmt, data, pos)
        pos += struct.calcsize(fmt)
        return values

    participants = [list(take('<4i')) for _ in range(take('<H')[0])]
    rounds = []
    for _ in range(take('<H')[0]):
        match, seed, end = take('<3i')
        sides = []
        for _ in range(take('<H')[0]):
            last, count = take('<iH')
            sides.append([last, [list(take('<2i')) for _ in range(count)]])
        rounds.append([match, seed, end, sides])
    if pos != len(data):
        raise SystemExit('trailing bytes')
    return {'participants': participants, 'rounds': rounds}


if __name__ == '__main__':
    if sys.argv[1] == 'encode':
        with open(sys.argv[2]) as f:
            print(encode(json.load(f)))
    else:
        print(json.dumps(decode(sys.argv[2]), separators=(',', ':')))
