#!/usr/bin/env python3
"""Builds a random DataList with struct, as a server would, and prints a web
API answer carrying it as Base64 (line 1) and the list's bytes in hex
(line 2). DataList: UInt16 count of DataGroup; DataGroup: Int64, UInt16
count of DataEntry; DataEntry: Int32, UInt16 count of DataPair; DataPair:
two Int32. All little-endian."""
import base64
import json
import random
import struct
import sys

rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 7)
out = bytearray()
groups = rng.randint(1, 6)
out += struct.pack('<H', groups)
for _ in range(groups):
    out += struct.pack('<q', rng.randint(-2**63, 2**63 - 1))
    entries = rng.randint(0, 5)
    out += struct.pack('<H', entries)
    for _ in range(entries):
        out += struct.pack('<i', rng.randint(-2**31, 2**31 - 1))
        pairs = rng.randint(0, 4)
        out += struct.pack('<H', pairs)
        for _ in range(pairs):
            out += struct.pack('<ii', rng.randint(-2**31, 2**31 - 1), rng.randint(-2**31, 2**31 - 1))
print(json.dumps({'code': 0, 'result': {'dataList': base64.b64encode(bytes(out)).decode('ascii')}}))
print(bytes(out).hex())
