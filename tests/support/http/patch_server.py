#!/usr/bin/env python3
"""The loopback content-patch server and its fixtures.

  patch_server.py --make-fixtures DIR   writes the archives into DIR and a
                                        crcs.txt of "name crc32" lines
                                        (zlib.crc32), then exits
  patch_server.py --root DIR [--cert C --key K]
      prints its port on the first line and serves until standard input
      closes. Paths (each serving a file of DIR):
        /files/<name>     whole, with Content-Length
        /nolength/<name>  whole, without Content-Length (connection close)
        /stall/<name>     announces the length, sends half, then stalls
        /cut/<name>       announces the length, sends half, then closes
        /status/<code>    that status with an HTML page
"""
import argparse
import http.server
import os
import ssl
import sys
import threading
import time
import zipfile
import zlib


def write_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data, link in entries:
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            if link:
                info.external_attr = (0o120777 << 16)
            elif name.endswith("/"):
                info.external_attr = (0o40755 << 16) | 0x10
            else:
                info.external_attr = (0o100644 << 16)
            info.compress_type = zipfile.ZIP_STORED if name.endswith("/") else zipfile.ZIP_DEFLATED
            z.writestr(info, data)


def make_fixtures(folder):
    os.makedirs(folder, exist_ok=True)
    big = bytes((i * 7 + i // 251) & 0xFF for i in range(300000))
    archives = {
        "content.zip": [("data/", b"", False), ("data/table.txt", b"table rows\n" * 50, False),
                        ("data/deep/more.bin", big, False), ("top.txt", b"top", False),
                        ("empty/", b"", False)],
        "dirs.zip": [("only/", b"", False), ("only/inner/", b"", False)],
        "dotdot.zip": [("ok.txt", b"fine", False), ("../escape.txt", b"evil", False)],
        "inner-dotdot.zip": [("a/../../escape.txt", b"evil", False)],
        "absolute.zip": [("/tmp/zz-absolute-escape.txt", b"evil", False)],
        "link.zip": [("link", b"/etc/passwd", True), ("link2/x", b"x", False)],
    }
    for name, entries in archives.items():
        write_zip(os.path.join(folder, name), entries)
    with open(os.path.join(folder, "plain.bin"), "wb") as f:
        f.write(big)
    with open(os.path.join(folder, "check.txt"), "wb") as f:
        f.write(b"123456789")
    # A damaged archive: bytes inside the compressed data of its big entry.
    data = bytearray(open(os.path.join(folder, "content.zip"), "rb").read())
    at = data.find(b"data/deep/more.bin") + len(b"data/deep/more.bin") + 20
    for i in range(at, at + 8):
        data[i] ^= 0x5A
    with open(os.path.join(folder, "damaged.zip"), "wb") as f:
        f.write(bytes(data))
    with open(os.path.join(folder, "crcs.txt"), "w") as f:
        for name in sorted(os.listdir(folder)):
            if name == "crcs.txt":
                continue
            with open(os.path.join(folder, name), "rb") as g:
                f.write("%s %d\n" % (name, zlib.crc32(g.read())))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        parts = self.path.split("?")[0].split("/")
        kind = parts[1] if len(parts) > 1 else ""
        if kind == "status" and len(parts) > 2:
            code = int(parts[2])
            page = b"<html><body>error %d</body></html>" % code
            self.send_response(code)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
            return
        name = os.path.basename(parts[-1]) if len(parts) > 2 else ""
        full = os.path.join(self.server.root, name)
        if kind not in ("files", "nolength", "stall", "cut") or not os.path.isfile(full):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(full, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if kind == "nolength":
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if kind in ("files", "nolength"):
            self.wfile.write(body)
            return
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        if kind == "stall":
            # Bounded: long past any client time-out, then gone.
            time.sleep(30)
        self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that hang up early are part of the tests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--make-fixtures")
    args = parser.parse_args()
    if args.make_fixtures:
        make_fixtures(args.make_fixtures)
        return
    server = Server(("127.0.0.1", 0), Handler)
    server.root = args.root
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
