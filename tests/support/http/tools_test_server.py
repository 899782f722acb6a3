"""The loopback server of the developer tools' suites.

Prints its port on the first line and serves until standard input closes.
  /status/<code>     that status with a short body
  /once-slow/<key>   the first request of a key stalls 2 s (the client
                     holds one connection per host), later ones answer "ok"
  /slow              announces a body, sends one byte, then stalls
  POST /simreport    a form of "name" and "data" (a zip archive); the archive
                     is opened with zipfile and remembered
  /uploads           one line per upload: name, entry names, the first
                     entry's length and its first line
"""
import email.parser
import email.policy
import io
import zipfile
import http.server
import sys
import threading
import time

seen = set()
uploads = []
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, body):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def stall(self, seconds):
        self.send_response(200)
        self.send_header("Content-Length", "1000")
        # Not to be reused: the client's next try must get a connection of its own.
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(b"0")
        self.wfile.flush()
        time.sleep(seconds)
        self.close_connection = True

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path != "/simreport":
            return self.send_body(404, b"missing")
        head = "Content-Type: %s\r\n\r\n" % self.headers.get("Content-Type", "")
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head.encode() + body)
        fields = {}
        for part in message.iter_parts():
            fields[part.get_param("name", header="content-disposition")] = part.get_payload(decode=True)
        try:
            with zipfile.ZipFile(io.BytesIO(fields.get("data", b""))) as z:
                names = z.namelist()
                text = z.read(names[0]).decode("utf-8")
                info = z.getinfo(names[0])
                method = "deflate" if info.compress_type == zipfile.ZIP_DEFLATED else "other"
            line = "%s %s %s %d %s" % (fields.get("name", b"").decode(), ",".join(names), method, len(text),
                                       text.split("\n", 1)[0])
        except Exception as error:  # reported to the test as the line
            line = "bad archive: %s" % error
        with lock:
            uploads.append(line)
        self.send_body(200, b"stored")

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path.startswith("/status/"):
            return self.send_body(int(path[len("/status/"):]), b"status body")
        if path.startswith("/once-slow/"):
            with lock:
                first = path not in seen
                seen.add(path)
            return self.stall(2) if first else self.send_body(200, b"ok")
        if path == "/uploads":
            with lock:
                text = "".join(u + "\n" for u in uploads)
            return self.send_body(200, text.encode())
        if path == "/slow":
            return self.stall(30)
        self.send_body(404, b"missing")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
