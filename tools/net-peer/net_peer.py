#!/usr/bin/env python3
"""A peer of our UDP kit on 127.0.0.1 (Python standard library only).

It speaks the framing written down in platform/udp/UdpPeer.h and plays one
role: a server (the default) that answers the client-init request, calls an
RPC on a view, streams a view's observed transform and can leave; or a
connection tester (--tester NAT_TYPE). --malformed sends forged, cut and
oversized datagrams to every new connection first.

It prints the port it listens on as its first line and ends when its
standard input closes (or after --leave-after seconds, or --leave-after-init
seconds after its first client took its player id). Options may also
come in the NET_PEER_ARGS environment variable.
"""
import argparse
import os
import select
import shlex
import socket
import struct
import sys
import time

MARK = 0xA7
CONNECT, ACCEPT, REFUSE, DATA, ACK, DISCONNECT, PING, PONG, KEEPALIVE = range(1, 10)
RELIABLE_ORDERED = 3
GUID = 0x5A5A0000ABCD0001


def now_ms():
    return int(time.monotonic() * 1000)


class Bits:
    """The kit's bit stream: most significant bit first, big-endian values."""

    def __init__(self):
        self.bits = []

    def bit(self, b):
        self.bits.append(1 if b else 0)

    def number(self, value, count):
        # Right-aligned: whole low-order bytes first, then the rest.
        data = value.to_bytes(4, "little")
        i = 0
        while count >= 8:
            for k in range(7, -1, -1):
                self.bit((data[i] >> k) & 1)
            i += 1
            count -= 8
        for k in range(count - 1, -1, -1):
            self.bit((data[i] >> k) & 1)

    def u8(self, v):
        for k in range(7, -1, -1):
            self.bit((v >> k) & 1)

    def raw(self, data):
        for byte in data:
            self.u8(byte)

    def i32(self, v):
        self.raw(struct.pack(">i", v))

    def f32(self, v):
        self.raw(struct.pack(">f", v))

    def scene_view(self, view_id):
        # The short scene form: 0 0 prefix:4 id:10.
        self.bit(0)
        self.bit(0)
        self.number(0, 4)
        self.number(view_id, 10)

    def data(self):
        out = bytearray((len(self.bits) + 7) // 8)
        for i, b in enumerate(self.bits):
            if b:
                out[i // 8] |= 0x80 >> (i % 8)
        return bytes(out)


class Connection:
    def __init__(self, addr):
        self.addr = addr
        self.next_out = 0
        self.expected = 0
        self.early = {}
        self.unacked = {}
        self.last_send = 0
        self.player = 0
        self.initialised = False
        self.init_time = 0.0


class Peer:
    def __init__(self, args):
        self.args = args
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", args.port))
        self.conns = {}
        self.next_player = 0
        self.started = time.monotonic()
        self.state_x = 0.0
        self.state_sent = False
        self.last_state = 0.0

    def frame(self, kind, body=b""):
        return struct.pack(">BBQ", MARK, kind, GUID) + body

    def send_raw(self, addr, datagram):
        self.sock.sendto(datagram, addr)

    def send(self, conn, message):
        seq = conn.next_out
        conn.next_out += 1
        datagram = self.frame(DATA, struct.pack(">BI", RELIABLE_ORDERED, seq) + message)
        conn.unacked[seq] = [datagram, now_ms()]
        conn.last_send = now_ms()
        self.send_raw(conn.addr, datagram)

    def malformed(self, addr):
        for d in (b"", b"\xa7", b"\x00" * 12, self.frame(DATA)[:7], self.frame(99),
                  self.frame(DATA, struct.pack(">BI", 3, 9999) + b"\x7f"), self.frame(DATA, b"\x03" + b"\xff" * 1500),
                  self.frame(CONNECT, b"\xff\xff")):
            self.send_raw(addr, d)

    def on_message(self, conn, message):
        if not message:
            return
        if self.args.tester is not None:
            if message[0] == 252:
                self.send(conn, bytes([108, self.args.tester]))
            elif message[0] == 253:
                self.send(conn, bytes([254]))
            return
        if message[0] == 131 and not conn.initialised:
            self.next_player += 1
            conn.player = self.next_player
            conn.initialised = True
            conn.init_time = time.monotonic()
            init = struct.pack(">BiiiII", 129, 1, 0, conn.player, 50, 2) + struct.pack(">II", 1, 2)
            self.send(conn, init)
            if self.args.rpc:
                name = self.args.rpc.encode()
                call = Bits()
                call.scene_view(self.args.view)
                call.number(0, 3)  # mode 0: for this peer only
                call.i32(self.args.rpc_argument)
                data = call.data()
                message = bytes([11, len(name)]) + name + b"\x01" + struct.pack(">QI", now_ms(), len(call.bits)) + data
                self.send(conn, message)

    def send_state(self, conn):
        # 128 once (plain values against an empty baseline: each float a
        # flag bit and, when not 0, the value), then 127 with the new x.
        initial = not self.state_sent
        s = Bits()
        s.scene_view(self.args.state_view or self.args.view)
        ox, oy, oz = self.args.state_origin
        values = [ox + self.state_x, oy, oz, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0]
        baseline = [0.0] * 10 if initial else self.baseline
        for v, prev in zip(values, baseline):
            if v == prev:
                s.bit(0)
            else:
                s.bit(1)
                s.f32(v)
        self.baseline = values
        header = bytes([27]) + struct.pack(">Q", now_ms()) + bytes([128 if initial else 127])
        self.send(conn, header + s.data())
        self.state_sent = True

    def handle(self, data, addr):
        if len(data) < 10 or data[0] != MARK:
            return
        kind = data[1]
        body = data[10:]
        conn = self.conns.get(addr)
        if kind == CONNECT:
            if conn is None:
                conn = Connection(addr)
                self.conns[addr] = conn
                if self.args.malformed:
                    self.malformed(addr)
            self.send_raw(addr, self.frame(ACCEPT, socket.inet_aton(addr[0]) + struct.pack(">H", addr[1])))
        elif kind == PING and len(body) >= 8:
            self.send_raw(addr, self.frame(PONG, body[:8]))
        elif conn is None:
            return
        elif kind == ACK and len(body) >= 4:
            conn.unacked.pop(struct.unpack(">I", body[:4])[0], None)
        elif kind == DISCONNECT:
            del self.conns[addr]
        elif kind == DATA and len(body) >= 5:
            rel, seq = struct.unpack(">BI", body[:5])
            message = body[5:]
            if rel in (2, 3):
                self.send_raw(addr, self.frame(ACK, struct.pack(">I", seq)))
                if seq < conn.expected:
                    return
                conn.early[seq] = message
                while conn.expected in conn.early:
                    self.on_message(conn, conn.early.pop(conn.expected))
                    conn.expected += 1
            else:
                self.on_message(conn, message)

    def timers(self):
        t = now_ms()
        for conn in list(self.conns.values()):
            for entry in conn.unacked.values():
                if t - entry[1] >= 200:
                    entry[1] = t
                    self.send_raw(conn.addr, entry[0])
            if self.args.state and conn.initialised and time.monotonic() - self.last_state >= 0.1:
                self.last_state = time.monotonic()
                if self.args.state_ramp:
                    # From -1.5 to 1.5 at the given units a second, then still.
                    self.state_x = min(1.5, -1.5 + self.args.state_ramp * (self.last_state - conn.init_time))
                else:
                    self.state_x += 0.25
                self.send_state(conn)
            if t - conn.last_send >= 1000:
                conn.last_send = t
                self.send_raw(conn.addr, self.frame(KEEPALIVE))

    def leave(self):
        for conn in self.conns.values():
            for _ in range(3):
                self.send_raw(conn.addr, self.frame(DISCONNECT))

    def run(self):
        print(self.sock.getsockname()[1], flush=True)
        watch = [self.sock]
        stdin_open = True
        if stdin_open:
            watch.append(sys.stdin)
        while True:
            if self.args.leave_after and time.monotonic() - self.started > self.args.leave_after:
                self.leave()
                return
            if self.args.leave_after_init and any(
                    c.initialised and time.monotonic() - c.init_time > self.args.leave_after_init
                    for c in self.conns.values()):
                self.leave()
                return
            ready, _, _ = select.select(watch, [], [], 0.02)
            if sys.stdin in ready:
                if not sys.stdin.buffer.read1(4096):
                    self.leave()
                    return
            if self.sock in ready:
                data, addr = self.sock.recvfrom(65536)
                self.handle(data, addr)
            self.timers()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tester", type=int, default=None, help="answer NAT tests with this NAT type")
    parser.add_argument("--rpc", default="", help="call this RPC on --view after the client init")
    parser.add_argument("--rpc-argument", type=int, default=7)
    parser.add_argument("--view", type=int, default=1, help="the scene view id the RPC and the state are for")
    parser.add_argument("--state", action="store_true", help="stream the view's transform, x moving")
    parser.add_argument("--state-view", type=int, default=0, help="the scene view id of the state (default --view)")
    parser.add_argument("--state-origin", type=lambda t: [float(v) for v in t.split(",")], default=[0.0, 0.0, 0.0],
                        help="X,Y,Z added to the streamed position")
    parser.add_argument("--state-ramp", type=float, default=0.0,
                        help="x runs from -1.5 to 1.5 at this speed from the client init (else 0.25 a packet)")
    parser.add_argument("--leave-after", type=float, default=0.0)
    parser.add_argument("--leave-after-init", type=float, default=0.0,
                        help="leave this many seconds after the first client init")
    parser.add_argument("--malformed", action="store_true")
    argv = sys.argv[1:] + shlex.split(os.environ.get("NET_PEER_ARGS", ""))
    Peer(parser.parse_args(argv)).run()


if __name__ == "__main__":
    main()
