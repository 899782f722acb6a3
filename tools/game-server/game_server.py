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

Failure modes, each for one path (written without the prefix, such as
"/user/start"; each switch may be given again for other paths):
  --fail PATH[=STATUS]     the HTTP status (500 by default), body {"code": STATUS}
  --delay PATH=SECONDS     the usual answer, SECONDS late
  --stall PATH             the headers and half the body, then nothing more
  --malformed PATH         a body that is not JSON
  --truncate PATH          the full length announced, half the body sent, closed
  --answer PATH=TEXT       TEXT as the whole body, as it stands (numbers JSON
                           cannot carry through a parser, such as 1e309)
  --unsized PATH[=BYTES]   the usual answer without a length, padded with spaces
                           to BYTES, ended by closing the connection
  --chunked PATH[=BYTES]   the same in chunks (Transfer-Encoding: chunked)
                           With --stall on the same path these send half the
                           body and then hold the connection open.
  --profile KEY=JSON       the profile's KEY set to the JSON value; KEY alone
                           removes it (a wrongly typed or missing field)
--record FILE appends one JSON line per request: its path and its body.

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


def profile(step, changes):
    """The local player as the start data carries it."""
    doc = {
        "level": 1,
        "playerId": "uid-run-1",
        "playerName": "Runner",
        "currentEntry": 0,
        "entries": [{"kind": 1, "ids": [0, 3, 5], "counterA": 0, "counterB": 0}],
        "selection": [0, 3, 5],
        # The fighters of the entry at the level the computer's get (count 1):
        # without the record the player's fight at level 0.
        "characters": {str(i): {"count": 1, "pieces": 1} for i in (0, 3, 5)},
        "progress": {"step": step},
    }
    for key, value in changes:
        if value is None:
            doc.pop(key, None)
        else:
            doc[key] = value
    return doc


def answer(path, step, n, changes):
    if path == "/user/login":
        return {"code": 0, "data": {"userId": "uid-run-1", "password": "pw-run-1", "token": "tok-run-1",
                                    "serverTime": SERVER_TIME}}
    if path == "/user/start":
        return {"code": 0, "token": "tok-run-%d" % n, "data": profile(step, changes), "servers": [{"id": 1}]}
    if path == "/user/session":
        return {"code": 0, "token": "tok-run-%d" % n, "serverTime": SERVER_TIME, "data": profile(step, changes)}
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

    def send_body(self, status, body, length=None):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def send_unsized(self, path, text):
        """The answer with no Content-Length: chunked, or ended by the close."""
        modes = self.server.modes
        chunked = path in modes["chunked"]
        size = modes["chunked" if chunked else "unsized"][path]
        body = text + b" " * max(0, size - len(text))
        stall = path in modes["stall"]
        if stall:
            body = body[:len(body) // 2]
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            for start in range(0, len(body), 1 << 16):
                piece = body[start:start + (1 << 16)]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece) if chunked else piece)
            if chunked and not stall:
                self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            # The client gave up on the body (a size limit): nothing to answer.
            self.close_connection = True
            return
        if stall:
            self.server.stop.wait()
            self.close_connection = True

    def send_json(self, status, doc):
        self.send_body(status, json.dumps(doc).encode())

    def record(self, path, body):
        if self.server.record is None:
            return
        line = json.dumps({"path": path, "body": body.decode("utf-8", "replace")})
        with Handler.lock, open(self.server.record, "a") as out:
            out.write(line + "\n")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > 1 << 20:
            return self.send_json(413, {"code": 413})
        body = self.rfile.read(length)
        with Handler.lock:
            Handler.count += 1
            n = Handler.count
        path = self.path.split("?", 1)[0]
        prefix = self.server.prefix
        if not path.startswith(prefix + "/"):
            return self.send_json(404, {"code": 404})
        path = path[len(prefix):]
        self.record(path, body)
        modes = self.server.modes
        if path in modes["fail"]:
            status = modes["fail"][path]
            return self.send_json(status, {"code": status})
        if path in modes["delay"] and self.server.stop.wait(modes["delay"][path]):
            return
        if path in modes["malformed"]:
            return self.send_body(200, b"<html>not json")
        if path in modes["answer"]:
            return self.send_body(200, modes["answer"][path])
        doc = answer(path, self.server.step, n, self.server.changes)
        if doc is None:
            return self.send_json(404, {"code": 404})
        text = json.dumps(doc).encode()
        if path in modes["unsized"] or path in modes["chunked"]:
            return self.send_unsized(path, text)
        if path in modes["stall"]:
            # The client waits for the rest until it gives up or we stop.
            self.send_body(200, text[:len(text) // 2], len(text))
            self.server.stop.wait()
            return
        if path in modes["truncate"]:
            self.send_body(200, text[:len(text) // 2], len(text))
            self.close_connection = True
            return
        self.send_body(200, text)

    def do_GET(self):
        self.send_json(404, {"code": 404})


class Parser(argparse.ArgumentParser):
    def error(self, message):
        # One line, as every tool of the tree refuses a switch.
        sys.stderr.write("%s: %s (--help lists the switches)\n" % (self.prog, message))
        sys.exit(2)


def path_value(kind, convert):
    def parse(text):
        path, sep, value = text.partition("=")
        if not path.startswith("/"):
            raise argparse.ArgumentTypeError("%s wants a path beginning with '/': %r" % (kind, text))
        try:
            return path, convert(value if sep else None)
        except (TypeError, ValueError) as e:
            raise argparse.ArgumentTypeError("%s %r: %s" % (kind, text, e))
    return parse


def fail_status(value):
    status = 500 if value is None else int(value)
    if not 100 <= status <= 599:
        raise ValueError("an HTTP status is 100 to 599")
    return status


def seconds(value):
    if value is None:
        raise ValueError("seconds are missing")
    s = float(value)
    if not 0 <= s <= 3600:
        raise ValueError("0 to 3600 seconds")
    return s


def nothing(value):
    if value is not None:
        raise ValueError("takes no value")
    return True


def byte_count(value):
    # Without a count the usual answer's own size.
    if value is None:
        return 0
    n = int(value)
    if not 0 <= n <= 1 << 31:
        raise ValueError("0 to 2147483648 bytes")
    return n


def raw_text(value):
    if value is None:
        raise ValueError("the text is missing")
    return value.encode()


def profile_change(text):
    key, sep, value = text.partition("=")
    if not key:
        raise argparse.ArgumentTypeError("--profile wants KEY=JSON or KEY: %r" % text)
    if not sep:
        return key, None
    try:
        return key, json.loads(value)
    except ValueError as e:
        raise argparse.ArgumentTypeError("--profile %s: not JSON: %s" % (key, e))


def main():
    parser = Parser(description="The game's API on 127.0.0.1 for the run and the tests.",
                    epilog="Failure modes take a path without the prefix, such as /user/start.")
    parser.add_argument("--prefix", default="/game/api", help="the API's path prefix")
    parser.add_argument("--step", type=int, default=20, help="the profile's guided progress step")
    parser.add_argument("--lifetime", type=float, default=900.0, help="seconds before it stops by itself")
    parser.add_argument("--fail", action="append", default=[], type=path_value("--fail", fail_status),
                        metavar="PATH[=STATUS]", help="answer PATH with this HTTP status (500)")
    parser.add_argument("--delay", action="append", default=[], type=path_value("--delay", seconds),
                        metavar="PATH=SECONDS", help="answer PATH this late")
    parser.add_argument("--stall", action="append", default=[], type=path_value("--stall", nothing),
                        metavar="PATH", help="send half of PATH's body, then nothing")
    parser.add_argument("--malformed", action="append", default=[], type=path_value("--malformed", nothing),
                        metavar="PATH", help="answer PATH with text that is not JSON")
    parser.add_argument("--truncate", action="append", default=[], type=path_value("--truncate", nothing),
                        metavar="PATH", help="announce PATH's whole body, send half and close")
    parser.add_argument("--answer", action="append", default=[], type=path_value("--answer", raw_text),
                        metavar="PATH=TEXT", help="answer PATH with TEXT as it stands")
    parser.add_argument("--unsized", action="append", default=[], type=path_value("--unsized", byte_count),
                        metavar="PATH[=BYTES]", help="answer PATH without a length (BYTES long), closing at its end")
    parser.add_argument("--chunked", action="append", default=[], type=path_value("--chunked", byte_count),
                        metavar="PATH[=BYTES]", help="answer PATH in chunks (BYTES long)")
    parser.add_argument("--profile", action="append", default=[], type=profile_change,
                        metavar="KEY[=JSON]", help="set (or, alone, remove) a field of the profile")
    parser.add_argument("--record", metavar="FILE", help="append each request's path and body to FILE")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.prefix = args.prefix.rstrip("/")
    server.step = args.step
    server.changes = args.profile
    server.record = args.record
    server.modes = {name: dict(getattr(args, name))
                    for name in ("fail", "delay", "stall", "malformed", "truncate", "answer", "unsized", "chunked")}
    server.stop = threading.Event()
    print(server.server_address[1], flush=True)

    signal.signal(signal.SIGTERM, lambda *_: server.stop.set())

    def watch_input():
        sys.stdin.read()
        server.stop.set()

    threading.Thread(target=watch_input, daemon=True).start()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    server.stop.wait(args.lifetime)
    server.shutdown()


if __name__ == "__main__":
    main()
