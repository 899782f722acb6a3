#!/usr/bin/env python3
"""Reads one JSON document per line with Python's json and prints a
kind-tagged dump of each: n, t, f, i<decimal>, d<float.hex>, s<UTF-16 code
units in hex>, [a,b,] and {key:value,}."""
import json
import sys


def units(text):
    data = text.encode('utf-16-le', 'surrogatepass')
    return ''.join(f'{int.from_bytes(data[i:i + 2], "little"):04x}' for i in range(0, len(data), 2))


def dump(v):
    if v is None:
        return 'n'
    if v is True:
        return 't'
    if v is False:
        return 'f'
    if isinstance(v, int):
        return f'i{v}'
    if isinstance(v, float):
        return 'd' + c_hex(v)
    if isinstance(v, str):
        return 's' + units(v)
    if isinstance(v, list):
        return '[' + ''.join(dump(e) + ',' for e in v) + ']'
    return '{' + ''.join('s' + units(k) + ':' + dump(e) + ',' for k, e in v.items()) + '}'


def c_hex(v):
    """printf's %a: 0x1.8p+1, 0x0p+0, subnormals as 0x0.xxxp-1022."""
    h = float.hex(v)  # e.g. 0x1.8000000000000p+1
    sign = '-' if h.startswith('-') else ''
    h = h.lstrip('-')
    mant, exp = h[2:].split('p')
    if '.' in mant:
        whole, frac = mant.split('.')
        frac = frac.rstrip('0')
        mant = whole + ('.' + frac if frac else '')
    if mant == '0':
        exp = '+0'
    return f'{sign}0x{mant}p{exp}'


for line in sys.stdin.buffer.read().decode('utf-8', 'surrogatepass').split('\n'):
    if line:
        print(dump(json.loads(line)))
