#!/usr/bin/env python3
"""An independent reader of the constants table file, with struct.

  tablefile_peer.py FILE KEYTEXT  -> one line per row: LIST KEY VALUE
  tablefile_peer.py FILE KEYTEXT --pairs  -> the key/value file: KEY VALUE

The key/value file is one list of (byte string key, byte string value) rows.

Unscrambles the stored file (each byte: minus the key's byte length, then
xor with the key byte at its position modulo the key length), then reads the
four lists: a uint16 count, then rows of (byte string key, int32 value) for
the first three and (byte string key, byte string value) for the fourth.
Trailing bytes or a short file are errors (exit 1).
"""
import struct
import sys


def main():
    path, key = sys.argv[1], sys.argv[2].encode('utf-8')
    stored = open(path, 'rb').read()
    n = len(key)
    data = bytes(((b - n) & 0xFF) ^ key[i % n] for i, b in enumerate(stored))
    pos = 0

    def take(k):
        nonlocal pos
        if pos + k > len(data):
            sys.exit('cut short at byte %d' % pos)
        part = data[pos:pos + k]
        pos += k
        return part

    def text():
        (length,) = struct.unpack('<H', take(2))
        return take(length).decode('latin-1')

    out = []
    if sys.argv[3:] == ['--pairs']:
        (count,) = struct.unpack('<H', take(2))
        for _ in range(count):
            k = text()
            out.append('%s %s' % (k, text()))
    for lst in range(0 if out or sys.argv[3:] else 4):
        (count,) = struct.unpack('<H', take(2))
        for _ in range(count):
            k = text()
            v = text() if lst == 3 else struct.unpack('<i', take(4))[0]
            out.append('%d %s %s' % (lst, k, v))
    if pos != len(data):
        sys.exit('%d bytes after the last list' % (len(data) - pos))
    print('\n'.join(out))


if __name__ == '__main__':
    main()
