#!/usr/bin/env python3
"""A WebSocket server on 127.0.0.1 (plain or TLS) that breaks the protocol
on request, for the client's tests. Prints its port, serves until standard
input closes. Standard library only.

Every connection that completes the handshake first gets the text
{"hello": "<request path>"}, then by the path's first segment:
  /hold              nothing more
  /masked            a masked text frame
  /rsv?bit=B         a text frame with reserved bit B (1..3) set
  /opcode?op=N       a frame of the reserved opcode N
  /bigcontrol        a ping of 126 bytes (a 16-bit length)
  /fragping          a ping without FIN
  /stray             a continuation frame with no message begun
  /interleave        a first fragment, then a new text frame
  /badutf8           a text frame of invalid UTF-8
  /over?n=N          a text frame header declaring N bytes, then 1 KiB
  /overmsg?k=K&n=N   K fragments of N bytes each
  /frag              a text in three fragments with a ping between them
  /utf8split         a text whose fragments split a character
  /len?n=N           a text of N bytes ("a" repeated) in one frame
  /ping?n=K          K pings ("p0", "p1", ...), each answered pong reported
  /pingflood?n=K     K pings of 120 bytes, never reading the pongs
  /close?code=C&reason=R   a close frame; waits for the echo
  /closeempty        a close frame with no payload
  /closeshort        a close frame with a one-byte payload
  /handshake?fault=F a bad answer: status, accept, upgrade, connection,
                     extension, protocol, silent (never answers)
  /report?after=N    waits for N recorded closes, then the text
                     {"closes": [...], "unmasked": U, "masks": [...]}
                     and a close
Frames from the client: every pong is reported back as {"pong": data};
pings get pongs; the client's close is recorded (code, or 1005 when
empty) and echoed; every frame's mask key is recorded, unmasked frames
are counted.
"""
import argparse
import base64
import hashlib
import json
import socketserver
import ssl
import struct
import sys
import threading
import time
import urllib.parse

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

LOCK = threading.Condition()
CLOSES = []
MASKS = []
UNMASKED = [0]


def frame(opcode, payload, fin=True, mask=None, rsv=0, length=None):
    head = bytes([(0x80 if fin else 0) | (rsv << 4) | opcode])
    n = len(payload) if length is None else length
    mbit = 0x80 if mask else 0
    if n < 126:
        head += bytes([mbit | n])
    elif n < 65536:
        head += bytes([mbit | 126]) + struct.pack(">H", n)
    else:
        head += bytes([mbit | 127]) + struct.pack(">Q", n)
    if mask:
        head += mask
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
    return head + payload


class Handler(socketserver.BaseRequestHandler):
    def read_exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.request.recv(n - len(data))
            if not chunk:
                raise ConnectionError()
            data += chunk
        return data

    def handle(self):
        try:
            self.serve()
        except Exception:
            pass

    def serve(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(4096)
            if not chunk:
                return
            data += chunk
        lines = data.split(b"\r\n")
        path = lines[0].split(b" ")[1].decode()
        headers = {}
        for line in lines[1:]:
            if b":" in line:
                k, v = line.split(b":", 1)
                headers[k.strip().lower()] = v.strip()
        url = urllib.parse.urlsplit(path)
        kind = url.path.strip("/").split("/")[0]
        query = dict(urllib.parse.parse_qsl(url.query))
        key = headers.get(b"sec-websocket-key", b"")
        if len(base64.b64decode(key)) != 16 or headers.get(b"sec-websocket-version") != b"13":
            self.request.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
            return
        accept = base64.b64encode(hashlib.sha1(key + GUID).digest())
        status = b"HTTP/1.1 101 Switching Protocols"
        upgrade = b"Upgrade: websocket\r\n"
        connection = b"Connection: Upgrade\r\n"
        extra = b""
        if kind == "handshake":
            fault = query.get("fault", "")
            if fault == "silent":
                time.sleep(30)
                return
            if fault == "status":
                status = b"HTTP/1.1 200 OK"
            elif fault == "accept":
                accept = base64.b64encode(hashlib.sha1(key + b"x" + GUID).digest())
            elif fault == "upgrade":
                upgrade = b"Upgrade: h2c\r\n"
            elif fault == "connection":
                connection = b"Connection: keep-alive\r\n"
            elif fault == "extension":
                extra = b"Sec-WebSocket-Extensions: permessage-deflate\r\n"
            elif fault == "protocol":
                extra = b"Sec-WebSocket-Protocol: chat\r\n"
        self.request.sendall(status + b"\r\n" + upgrade + connection + b"Sec-WebSocket-Accept: " + accept +
                             b"\r\n" + extra + b"\r\n")
        send = self.request.sendall
        send(frame(1, json.dumps({"hello": path}).encode()))
        self.record = kind != "report"
        self.closed_by_us = False
        if kind == "masked":
            send(frame(1, b'{"m":1}', mask=b"\x01\x02\x03\x04"))
        elif kind == "rsv":
            send(frame(1, b'{"r":1}', rsv=1 << (3 - int(query.get("bit", "1")))))
        elif kind == "opcode":
            send(frame(int(query.get("op", "3")), b"x"))
        elif kind == "bigcontrol":
            send(frame(9, b"p" * 126))
        elif kind == "fragping":
            send(frame(9, b"p", fin=False))
        elif kind == "stray":
            send(frame(0, b"orphan"))
        elif kind == "interleave":
            send(frame(1, b'{"a', fin=False) + frame(1, b'{"b":1}'))
        elif kind == "badutf8":
            send(frame(1, b"\xff\xfe\xc0\xaf"))
        elif kind == "over":
            send(frame(1, b"", length=int(query.get("n", "0"))) + b"x" * 1024)
        elif kind == "overmsg":
            k, n = int(query.get("k", "2")), int(query.get("n", "1"))
            for i in range(k):
                send(frame(1 if i == 0 else 0, b"y" * n, fin=i == k - 1))
        elif kind == "frag":
            send(frame(1, b'{"fr', fin=False) + frame(9, b"mid") + frame(0, b'ag":', fin=False) + frame(0, b'1}'))
        elif kind == "utf8split":
            text = '{"t":"\u00e9\u20ac\U0001f600"}'.encode()
            send(frame(1, text[:7], fin=False) + frame(0, text[7:10], fin=False) + frame(0, text[10:]))
        elif kind == "len":
            send(frame(1, b"a" * int(query.get("n", "1"))))
        elif kind == "ping":
            for i in range(int(query.get("n", "1"))):
                send(frame(9, ("p%d" % i).encode()))
        elif kind == "pingflood":
            send(frame(9, b"f" * 120) * int(query.get("n", "1")))
            time.sleep(20)
            return
        elif kind == "close":
            reason = query.get("reason", "").encode()
            send(frame(8, struct.pack(">H", int(query.get("code", "1000"))) + reason))
            self.closed_by_us = True
        elif kind == "closeempty":
            send(frame(8, b""))
            self.closed_by_us = True
        elif kind == "closeshort":
            send(frame(8, b"\x03"))
            self.closed_by_us = True
        elif kind == "report":
            after = int(query.get("after", "0"))
            with LOCK:
                LOCK.wait_for(lambda: len(CLOSES) >= after, timeout=3)
                report = {"closes": list(CLOSES), "unmasked": UNMASKED[0], "masks": list(MASKS)}
            send(frame(1, json.dumps(report).encode()))
            send(frame(8, struct.pack(">H", 1000)))
            self.closed_by_us = True
        self.pump()

    def pump(self):
        while True:
            b1, b2 = self.read_exact(2)
            n = b2 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self.read_exact(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self.read_exact(8))[0]
            mask = self.read_exact(4) if b2 & 0x80 else None
            raw = self.read_exact(n)
            payload = bytes(b ^ mask[i % 4] for i, b in enumerate(raw)) if mask else raw
            opcode = b1 & 0x0F
            if self.record:
                with LOCK:
                    if mask:
                        MASKS.append(mask.hex())
                    else:
                        UNMASKED[0] += 1
            if opcode == 8:
                code = struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 1005
                if self.record:
                    with LOCK:
                        CLOSES.append(code)
                        LOCK.notify_all()
                if not self.closed_by_us:
                    self.request.sendall(frame(8, payload[:2]))
                return
            if opcode == 9:
                self.request.sendall(frame(10, payload))
            elif opcode == 10:
                self.request.sendall(frame(1, json.dumps({"pong": payload.decode()}).encode()))


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
