#!/usr/bin/env python3
"""An independent model of the game's 28 binary messages, written from the
protocol's catalogue with `struct` alone.

  message_model.py encode SEED COUNT   random instances of every type, one a
                                       line: "TYPEID HEXPAYLOAD DUMP"
  message_model.py decode              reads "TYPEID HEXPAYLOAD" lines and
                                       writes "TYPEID DUMP" for each
  message_model.py --driver D [--seed S] [--count N]
      both ways against the C++ driver D: it reads the model's payloads
      (fields and the bytes it writes back must agree), and the model
      decodes the driver's random instances (fields must agree)

DUMP is the fields in wire order as space-separated tokens: numbers in
decimal, a byte string as "s" and its bytes in hex, a list as "n" and its
count followed by the elements.
"""
import random
import struct
import sys

# type id, class, direction, fields (name, kind)
I,L,S,IL,VG,NV,VGL,NVL,NVLL='I','L','S','IL','VG','NV','VGL','NVL','NVLL'
def ints(*names): return [(n,I) for n in names]
CAT = [
 (0x19789E04,'Message19789E04','none',[]),
 (0x75534D7A,'Message75534D7A','in',[('int1',I),('long1',L)]+ints('int2','int3','int4','int5')),
 (0x4265B49B,'Message4265B49B','in',[('text1',S)]),
 (0x7F4ACD0D,'Message7F4ACD0D','in',[('long1',L),('int1',I)]),
 (0x46B6284C,'Message46B6284C','in',ints('int1')),
 (0x5F81B0CE,'Message5F81B0CE','in',ints('int1','int2')),
 (0x575C4397,'Message575C4397','none',[('long1',L),('long2',L)]),
 (0x353FC42E,'Message353FC42E','none',ints('int1','int2')),
 (0x7B32D124,'Message7B32D124','in',ints('int1','int2')),
 (0x3277897C,'Message3277897C','none',[('long1',L),('long2',L),('ints',IL)]),
 (0x2529367D,'Message2529367D','in',[('long1',L),('long2',L)]+ints('int1','int2','int3','int4')),
 (0x55742C7F,'Message55742C7F','in',ints('int1','int2')+[('ints',IL)]+ints('int3','int4')+[('long1',L)]+ints('int5','int6','int7','int8')),
 (0x553092AC,'Message553092AC','in',[]),
 (0x25F873A2,'Message25F873A2','in',ints('int1','int2')+[('long1',L)]),
 (0x3279A157,'ClockSyncReply','in',[('clientTime',L),('serverTime',L)]),
 (0x64DE153A,'Message64DE153A','out',[('int1',I),('clientTime',L)]+ints('int2','int3','int4')),
 (0x40BB9CCD,'Message40BB9CCD','none',[('long1',L)]+ints('int1','int2','int3','int4','int5')),
 (0x38419928,'Message38419928','out',[('text1',S),('text2',S)]+ints('int1','int2','int3')),
 (0x46E724DD,'Message46E724DD','none',[('long1',L)]),
 (0x460C632C,'Message460C632C','none',[('int1',I),('group1',VG),('group2',VG)]+[('value%d'%i,NV) for i in range(1,8)]),
 (0x383E67CA,'KeepAlive','out',[('clientTime',L),('ints',IL)]),
 (0x03146943,'Message03146943','out',[('int1',I),('long1',L),('int2',I)]),
 (0x24E769B2,'Message24E769B2','out',ints('int1','int2','int3')),
 (0x3A0AAB67,'Message3A0AAB67','out',[('int1',I),('groups',VGL),('values',NVL)]),
 (0x383C3669,'ClockSyncRequest','out',[('clientTime',L)]),
 (0x0AB9F84C,'Message0AB9F84C','out',[('lists',NVLL)]),
 (0x67FE5DC2,'Message67FE5DC2','out',ints('int1')),
 (0x2244DF1F,'Message2244DF1F','none',[('values',NVL)]),
]

RECORDS = {
    'NV': [('name', S), ('value', I)],
    'VG': [('int1', I), ('int2', I), ('values', NVL)],
    'NVLIST': [('values', NVL)],
}
ELEMENT = {NVL: 'NV', VGL: 'VG', NVLL: 'NVLIST'}


def size_of_list(rng):
    return rng.randint(0, 300) if rng.random() < 0.15 else rng.randint(0, 6)


def random_fields(rng, fields, depth=0):
    out = []
    for _, kind in fields:
        if kind == I:
            out.append(rng.choice([0, -1, 1, -2**31, 2**31 - 1, rng.randint(-2**31, 2**31 - 1)]))
        elif kind == L:
            out.append(rng.choice([0, -1, 2**32 + 2, -2**63, 2**63 - 1, rng.randint(-2**63, 2**63 - 1)]))
        elif kind == S:
            n = rng.randint(0, 300) if rng.random() < 0.3 else rng.randint(0, 5)
            out.append(bytes(rng.randint(0, 255) for _ in range(n)))
        elif kind == IL:
            out.append([rng.randint(-2**31, 2**31 - 1) for _ in range(size_of_list(rng))])
        elif kind in (VG, NV):
            out.append(random_fields(rng, RECORDS[kind], depth + 1))
        else:
            n = size_of_list(rng) if depth == 0 else rng.randint(0, 4)
            out.append([random_fields(rng, RECORDS[ELEMENT[kind]], depth + 1) for _ in range(n)])
    return out


def encode(fields, values):
    b = bytearray()
    for (_, kind), v in zip(fields, values):
        if kind == I:
            b += struct.pack('<i', v)
        elif kind == L:
            b += struct.pack('<q', v)
        elif kind == S:
            b += struct.pack('<H', len(v)) + v
        elif kind == IL:
            b += struct.pack('<H', len(v)) + b''.join(struct.pack('<i', x) for x in v)
        elif kind in (VG, NV):
            b += encode(RECORDS[kind], v)
        else:
            b += struct.pack('<H', len(v))
            for e in v:
                b += encode(RECORDS[ELEMENT[kind]], e)
    return bytes(b)


def decode(fields, data, at):
    values = []
    for _, kind in fields:
        if kind == I:
            values.append(struct.unpack_from('<i', data, at)[0]); at += 4
        elif kind == L:
            values.append(struct.unpack_from('<q', data, at)[0]); at += 8
        elif kind == S:
            n = struct.unpack_from('<H', data, at)[0]; at += 2
            if at + n > len(data):
                raise ValueError('cut string')
            values.append(bytes(data[at:at + n])); at += n
        elif kind == IL:
            n = struct.unpack_from('<H', data, at)[0]; at += 2
            values.append(list(struct.unpack_from('<%di' % n, data, at))); at += 4 * n
        elif kind in (VG, NV):
            v, at = decode(RECORDS[kind], data, at)
            values.append(v)
        else:
            n = struct.unpack_from('<H', data, at)[0]; at += 2
            items = []
            for _ in range(n):
                v, at = decode(RECORDS[ELEMENT[kind]], data, at)
                items.append(v)
            values.append(items)
    return values, at


def dump(fields, values, out):
    for (_, kind), v in zip(fields, values):
        if kind in (I, L):
            out.append(str(v))
        elif kind == S:
            out.append('s' + v.hex())
        elif kind == IL:
            out.append('n%d' % len(v)); out.extend(str(x) for x in v)
        elif kind in (VG, NV):
            dump(RECORDS[kind], v, out)
        else:
            out.append('n%d' % len(v))
            for e in v:
                dump(RECORDS[ELEMENT[kind]], e, out)
    return out


def compare(driver, seed, count):
    import subprocess
    types = {tid: fields for tid, _, _, fields in CAT}
    rng = random.Random(seed)
    expected, lines = [], []
    for _ in range(count):
        for tid, _, _, fields in CAT:
            values = random_fields(rng, fields)
            payload = encode(fields, values)
            expected.append((tid, payload.hex() or '-', ' '.join(dump(fields, values, []))))
            lines.append('%08X %s' % (tid, payload.hex() or '-'))
    got = subprocess.run([driver, 'read'], input='\n'.join(lines) + '\n', capture_output=True, text=True, check=True).stdout.splitlines()
    if len(got) != len(expected):
        raise SystemExit('driver answered %d lines for %d payloads' % (len(got), len(expected)))
    failures = 0
    for (tid, payload, fields), line in zip(expected, got):
        parts = line.split(' ', 2)
        want = ['%08X' % tid, payload, fields]
        if parts[0] != want[0] or parts[1] != want[1] or (parts[2] if len(parts) > 2 else '') != fields:
            failures += 1
            if failures < 5:
                print('read mismatch for %08X:\n  model  %s\n  driver %s' % (tid, ' '.join(want)[:400], line[:400]))
    out = subprocess.run([driver, 'random', str(seed), str(count)], capture_output=True, text=True, check=True).stdout.splitlines()
    seen = set()
    for line in out:
        parts = line.split(' ', 2)
        tid = int(parts[0], 16)
        seen.add(tid)
        data = b'' if parts[1] == '-' else bytes.fromhex(parts[1])
        values, at = decode(types[tid], data, 0)
        mine = ' '.join(dump(types[tid], values, []))
        theirs = parts[2] if len(parts) > 2 else ''
        if at != len(data) or mine != theirs:
            failures += 1
            if failures < 10:
                print('write mismatch for %08X:\n  model  %s\n  driver %s' % (tid, mine[:400], theirs[:400]))
    if seen != set(types):
        raise SystemExit('the driver wrote %d of the 28 types' % len(seen))
    if failures:
        raise SystemExit('%d mismatches' % failures)
    print('%d payloads read and %d written agree with the model' % (len(expected), len(out)))


def main():
    types = {tid: fields for tid, _, _, fields in CAT}
    assert len(types) == 28
    if sys.argv[1] == '--driver':
        import argparse
        p = argparse.ArgumentParser()
        p.add_argument('--driver', required=True)
        p.add_argument('--seed', type=int, default=2026)
        p.add_argument('--count', type=int, default=40)
        a = p.parse_args()
        compare(a.driver, a.seed, a.count)
    elif sys.argv[1] == 'encode':
        rng = random.Random(int(sys.argv[2]))
        for _ in range(int(sys.argv[3])):
            for tid, _, _, fields in CAT:
                values = random_fields(rng, fields)
                payload = encode(fields, values)
                print('%08X %s %s' % (tid, payload.hex() or '-', ' '.join(dump(fields, values, []))))
    elif sys.argv[1] == 'decode':
        for line in sys.stdin:
            tid, payload = line.split()
            data = b'' if payload == '-' else bytes.fromhex(payload)
            fields = types[int(tid, 16)]
            values, at = decode(fields, data, 0)
            if at != len(data):
                raise SystemExit('%s: %d bytes left over' % (tid, len(data) - at))
            print('%s %s' % (tid, ' '.join(dump(fields, values, []))))
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main()
