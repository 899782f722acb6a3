#!/usr/bin/env python3
"""Python's reading of the battle replay records (little-endian, lists as a
uint16 count then the elements).

replay_peer.py KIND IN OUT: reads one KIND record from IN, writes it again
to OUT with Python's own encoder, and prints the record as nested lists.
KIND is change, player, track, round or replay.
"""
import struct
import sys


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        v = struct.unpack_from('<' + fmt, self.data, self.at)
        self.at += struct.calcsize('<' + fmt)
        return v[0]

    def items(self, read):
        return [read(self) for _ in range(self.take('H'))]


def change(r): return [r.take('H'), r.take('i')]
def player(r): return [r.take('i'), r.take('i'), r.take('i'), r.take('i')]
def track(r): return [r.take('H'), r.items(change)]
def round_(r): return [r.take('i'), r.take('i'), r.take('i'), r.items(track)]
def replay(r): return [r.take('q'), r.take('i'), r.take('i'), r.items(player), r.items(round_)]


def put_change(v): return struct.pack('<Hi', *v)
def put_player(v): return struct.pack('<4i', *v)
def put_list(values, put): return struct.pack('<H', len(values)) + b''.join(put(v) for v in values)
def put_track(v): return struct.pack('<H', v[0]) + put_list(v[1], put_change)
def put_round(v): return struct.pack('<3i', *v[:3]) + put_list(v[3], put_track)
def put_replay(v): return struct.pack('<qii', *v[:3]) + put_list(v[3], put_player) + put_list(v[4], put_round)


KINDS = {'change': (change, put_change), 'player': (player, put_player), 'track': (track, put_track),
         'round': (round_, put_round), 'replay': (replay, put_replay)}

if __name__ == '__main__':
    read, put = KINDS[sys.argv[1]]
    with open(sys.argv[2], 'rb') as f:
        data = f.read()
    r = Reader(data)
    value = read(r)
    if r.at != len(data):
        sys.exit(f'{len(data) - r.at} bytes left over')
    with open(sys.argv[3], 'wb') as f:
        f.write(put(value))
    print(repr(value).replace(' ', ''))
