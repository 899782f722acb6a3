#!/usr/bin/env python3
"""A minimal RFC 6455 server on 127.0.0.1 (plain or TLS) for the push
channel's tests. Prints its port, serves until standard input closes.

Every connection first gets the text {"hello": "<request path>"}, then by
the path's first segment:
  /hold          nothing more; stays open until the client closes
  /texts?n=K     K texts {"n": i}, then stays open
  /close         a close frame (1000) and the end of the connection
  /badutf8       a text frame of invalid UTF-8
  /big           one text of 1.5 MB in a single frame
  /stray         a continuation frame with no message begun
  /masked        a masked text frame (servers must not mask)
  /midfrag       a first fragment, then the connection drops
  /split         one text in three fragments, then stays open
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


def frame(opcode, payload, fin=True, mask=None):
    head = bytes([(0x80 if fin else 0) | opcode])
    n = len(payload)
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
        accept = base64.b64encode(hashlib.sha1(headers[b"sec-websocket-key"] + GUID).digest())
        self.request.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                             b"Connection: Upgrade\r\nSec-WebSocket-Accept: " + accept + b"\r\n\r\n")
        send = self.request.sendall
        send(frame(1, json.dumps({"hello": path}).encode()))
        url = urllib.parse.urlsplit(path)
        kind = url.path.strip("/").split("/")[0]
        query = dict(urllib.parse.parse_qsl(url.query))
        if kind == "texts":
            for i in range(int(query.get("n", "1"))):
                send(frame(1, json.dumps({"n": i}).encode()))
        elif kind == "close":
            send(frame(8, struct.pack(">H", 1000)))
            time.sleep(0.2)
            return
        elif kind == "badutf8":
            send(frame(1, b"\xff\xfe\xc0\xaf"))
        elif kind == "big":
            send(frame(1, b'"' + b"x" * (1536 * 1024) + b'"'))
        elif kind == "stray":
            send(frame(0, b"orphan"))
        elif kind == "masked":
            send(frame(1, b'{"m":1}', mask=b"\x01\x02\x03\x04"))
        elif kind == "midfrag":
            send(frame(1, b'{"part', fin=False))
            time.sleep(0.1)
            return
        elif kind == "split":
            send(frame(1, b'{"sp', fin=False) + frame(0, b'lit":', fin=False) + frame(0, b'1}'))
        self.pump()

    def pump(self):
        # Answers pings and close frames until the client goes.
        while True:
            b1, b2 = self.read_exact(2)
            n = b2 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self.read_exact(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self.read_exact(8))[0]
            mask = self.read_exact(4) if b2 & 0x80 else b"\0\0\0\0"
            payload = bytes(b ^ mask[i % 4] for i, b in enumerate(self.read_exact(n)))
            opcode = b1 & 0x0F
            if opcode == 8:
                self.request.sendall(frame(8, payload[:2]))
                return
            if opcode == 9:
                self.request.sendall(frame(10, payload))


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
