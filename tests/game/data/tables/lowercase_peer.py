#!/usr/bin/env python3
"""Prints, for every code point whose one-character lower case differs, the
code point and its lower case in hex: Python's view of the simple mapping."""
import sys

out = []
for cp in range(0x110000):
    if 0xD800 <= cp <= 0xDFFF:
        continue
    low = chr(cp).lower()
    if len(low) == 1 and ord(low) != cp:
        out.append(f'{cp:x} {ord(low):x}')
sys.stdout.write('\n'.join(out) + '\n')
