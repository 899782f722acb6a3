#!/usr/bin/env python3
"""Writes one GI data file of each kind with the struct module, laid out as
the engine reads them, into <folder>/ab/abab....<ext> (id: 16 bytes 0xab)."""
import os
import struct
import sys


def kit(version, fixed, blocks):
    out = struct.pack('<II', 0xAD105174, version) + bytes(i & 255 for i in range(fixed))
    for i in range(blocks):
        data = bytes((i * 31 + j) & 255 for j in range(8 + i))
        out += struct.pack('<HHi', i + 1, 100 + i, len(data)) + data
    return out


def files():
    body = struct.pack('<iiII', 2, 2, 7, 9) + struct.pack('<4I', 1, 2, 3, 0xFF00FF00)
    form = b'RTEX' + b'VERS' + struct.pack('<II', 4, 1) + b'BODY' + struct.pack('<I', len(body)) + body
    return {
        'iws.neo': kit(16, 16, 4),
        'caw': kit(12, 16, 2),
        'rsc.neo': kit(37, 48, 3),
        'rpc.neo': kit(30, 128, 5),
        'vis': struct.pack('<I', 12) + bytes(range(12)),
        'ecm': struct.pack('<ii', 3, 2) + struct.pack('<6i', 0, 1, -1, 2, 3, 4),
        'pos': struct.pack('<I', 2) + struct.pack('<8f', 1, 2, 3, 4, -1, 0.5, 8, 0),
        'rgb': b'FORM' + struct.pack('<I', len(form)) + form,
    }


def main():
    folder = sys.argv[1]
    name = 'ab' * 16
    os.makedirs(os.path.join(folder, 'ab'), exist_ok=True)
    for extension, data in files().items():
        with open(os.path.join(folder, 'ab', name + '.' + extension), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
