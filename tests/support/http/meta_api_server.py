#!/usr/bin/env python3
"""A loopback game server whose answers the test writes.

Prints its port on the first line, serves until its standard input closes.
  POST /answer/<path>   stores the body (JSON) as the answer of /<path>
  POST /<path>          the stored answer, else {"code":0,"data":{}}
  GET /log              {"requests":[{"path":..,"body":..}]} (not recorded)
"""
import http.server
import json
import sys
import threading

lock = threading.Lock()
answers = {}
requests = []


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_body(self, code, body):
        self.send_response(code)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length > 1 << 20:
            return None
        return self.rfile.read(length)

    def do_GET(self):
        if self.path == "/log":
            with lock:
                return self.send_body(200, json.dumps({"requests": requests}).encode())
        return self.send_body(404, b"{}")

    def do_POST(self):
        raw = self.read_body()
        if raw is None:
            return self.send_body(413, b"{}")
        path = self.path.split("?", 1)[0]
        if path.startswith("/answer/"):
            try:
                answer = json.loads(raw.decode() or "{}")
            except ValueError:
                return self.send_body(400, b"{}")
            with lock:
                answers["/" + path[len("/answer/"):]] = answer
            return self.send_body(200, b"{}")
        try:
            body = json.loads(raw.decode() or "{}")
        except ValueError:
            body = None
        with lock:
            requests.append({"path": path, "body": body})
            answer = answers.get(path, {"code": 0, "data": {}})
        return self.send_body(200, json.dumps(answer).encode())


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


def main():
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
