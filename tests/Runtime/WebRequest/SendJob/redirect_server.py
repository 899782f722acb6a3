#!/usr/bin/env python3
"""A loopback server for the native web request's send job.

Prints its port on the first line, serves until standard input closes.
  /r/<code>?to=<location>  that status, with the Location when given
  /loop                    302 to itself, for ever
  /echo                    the method, the headers that matter and the body
  /garbage                 bytes that are no HTTP answer, then close
  /reset                   closes the connection with a reset
"""
import http.server
import socket
import struct
import sys
import threading
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length > 0 else b""
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path.startswith("/r/"):
            code = int(url.path[3:])
            headers = [("Location", query["to"][0])] if "to" in query else []
            return self.answer(code, b"moved", headers)
        if url.path == "/loop":
            return self.answer(302, b"", [("Location", "/loop")])
        if url.path == "/echo":
            lines = ["method " + self.command, "body " + body.decode("latin-1")]
            for name in ("Content-Type", "X-Zazav-Version"):
                lines.append("%s %s" % (name, self.headers.get(name, "-")))
            return self.answer(200, ("\n".join(lines) + "\n").encode())
        if url.path == "/garbage":
            self.wfile.write(b"\x00\xffnot http at all\r\n\r\n")
            self.wfile.flush()
            self.close_connection = True
            return
        if url.path == "/reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close_connection = True
            return
        return self.answer(404, b"unknown")

    do_GET = do_POST = do_PUT = do_HEAD = handle_any


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
