#!/usr/bin/env python3
"""A loopback HTTP (or HTTPS) server for the transfer tests.

Prints its port on the first line of standard output, then serves until
killed or until its standard input closes. Paths:
  /files/<name>     a file of the folder given with --root
  /status/<code>    that status with a short body
  /redirect         302 to /files/target.txt (relative Location)
  /redirect-len     302 with a Content-Length and a body
  /redirect-to?to=<url>    302 to that URL (any scheme, any host)
  /auth-redirect?to=<url>  Basic challenge as /auth; once answered, 302 to that URL
  /auth             Basic challenge; user "ann" password "pw 1" gets "welcome"
  /always-auth      challenges every request
  /slow             announces 1000 bytes, sends one, then stalls
  /echo             answers the method, the request headers and the body
  /nolength         a body without Content-Length (connection close)
  /big?n=<bytes>    n bytes of a repeating pattern
"""
import argparse
import base64
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse

challenges = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, body, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        global challenges
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length > 0 else b""
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        query = urllib.parse.parse_qs(url.query)
        if path.startswith("/files/"):
            name = os.path.basename(path[len("/files/"):])
            full = os.path.join(self.server.root, name)
            if not os.path.isfile(full):
                return self.send_body(404, b"missing")
            with open(full, "rb") as f:
                return self.send_body(200, f.read(), [("Content-Type", "application/octet-stream")])
        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            return self.send_body(code, b"status body", [("X-Test", "yes")])
        if path == "/redirect":
            return self.send_body(302, b"", [("Location", "/files/target.txt")])
        if path == "/redirect-len":
            return self.send_body(302, b"moved here", [("Location", "/files/target.txt")])
        if path == "/redirect-to":
            return self.send_body(302, b"", [("Location", query.get("to", [""])[0])])
        if path == "/auth-redirect":
            expected = "Basic " + base64.b64encode(b"ann:pw 1").decode()
            if self.headers.get("Authorization") == expected:
                return self.send_body(302, b"", [("Location", query.get("to", [""])[0])])
            challenges += 1
            return self.send_body(401, b"who are you", [("WWW-Authenticate", 'Basic realm="zz"')])
        if path in ("/auth", "/always-auth"):
            expected = "Basic " + base64.b64encode(b"ann:pw 1").decode()
            if path == "/auth" and self.headers.get("Authorization") == expected:
                return self.send_body(200, b"welcome " + url.query.encode())
            challenges += 1
            return self.send_body(401, b"who are you", [("WWW-Authenticate", 'Basic realm="zz"')])
        if path == "/challenges":
            return self.send_body(200, str(challenges).encode())
        if path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0")
            self.wfile.flush()
            time.sleep(30)
            return
        if path == "/echo":
            lines = [self.command] + ["%s: %s" % (k, v) for k, v in self.headers.items()]
            return self.send_body(200, ("\n".join(lines) + "\n\n").encode() + body)
        if path == "/nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"streamed without a length")
            self.close_connection = True
            return
        if path == "/big":
            n = int(query.get("n", ["0"])[0])
            pattern = bytes(range(256))
            data = (pattern * (n // 256 + 1))[:n]
            return self.send_body(200, data)
        return self.send_body(404, b"unknown")

    do_GET = do_POST = do_PUT = do_HEAD = do_DELETE = do_unknown = handle_any


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends with the test process: its end of the pipe closes.
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
