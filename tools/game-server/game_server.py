#!/usr/bin/env python3
"""The run's game server: a small stand-in for the game's API on 127.0.0.1.

Answers the direct start and the end of a local match:
  <prefix>/user/login     the account (a fixed test account)
  <prefix>/user/start     the start data: the player's profile
  <prefix>/user/session   the profile alone
  <prefix>/play/report    a match result answer
The prefix is the launch context's server path ("/game/api" by default);
anything else answers code 404. The profile's guided progress is past step
12 and its current entry names three characters.

Prints its port on the first line; stops when its standard input closes,
on SIGTERM, or after --lifetime seconds, whichever comes first.
"""
import argparse
import http.server
import json
import signal
import sys
import threading

SERVER_TIME = 1700000000


def profile(step):
    """The local player as the start data carries it."""
    return {
        "level": 1,
        "playerId": "uid-run-1",
        "playerName": "Runner",
        "currentEntry": 0,
        "entries": [{"kind": 1, "ids": [0, 3, 5], "counterA": 0, "counterB": 0}],
        "selection": [0, 3, 5],
        "progress": {"step": step},
    }


def answer(path, prefix, step, n):
    if not path.startswith(prefix + "/"):
        return None
    path = path[len(prefix):]
    if path == "/user/login":
        return {"code": 0, "data": {"userId": "uid-run-1", "password": "pw-run-1", "token": "tok-run-1",
                                    "serverTime": SERVER_TIME}}
    if path == "/user/start":
        return {"code": 0, "token": "tok-run-%d" % n, "data": profile(step), "servers": [{"id": 1}]}
    if path == "/user/session":
        return {"code": 0, "token": "tok-run-%d" % n, "serverTime": SERVER_TIME, "data": profile(step)}
    if path == "/play/report":
        return {"code": 0, "token": "tok-run-%d" % n, "serverTime": SERVER_TIME,
                "data": {"level": 1, "outcome": 1, "completedEntries": 1}}
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    count = 0
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def send_json(self, code, doc):
        body = json.dumps(doc).encode()
        self.send_response(code)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > 1 << 20:
            return self.send_json(413, {"code": 413})
        self.rfile.read(length)
        with Handler.lock:
            Handler.count += 1
            n = Handler.count
        path = self.path.split("?", 1)[0]
        doc = answer(path, self.server.prefix, self.server.step, n)
        if doc is None:
            return self.send_json(404, {"code": 404})
        self.send_json(200, doc)

    def do_GET(self):
        self.send_json(404, {"code": 404})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", default="/game/api")
    parser.add_argument("--step", type=int, default=20)
    parser.add_argument("--lifetime", type=float, default=900.0)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.prefix = args.prefix.rstrip("/")
    server.step = args.step
    print(server.server_address[1], flush=True)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())

    def watch_input():
        sys.stdin.read()
        stop.set()

    threading.Thread(target=watch_input, daemon=True).start()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    stop.wait(args.lifetime)
    server.shutdown()


if __name__ == "__main__":
    main()
