#!/usr/bin/env python3
"""A loopback stand-in for the matchmaking part of the game's API server.

Prints its port on the first line, serves until its standard input closes.
POST /after/<n>/match/poll answers the n-th poll under that prefix with a
match (server 127.0.0.1:<port of the query, 7000>, level 4, two
participants) and every earlier one with the waiting text; n = 0 never
matches. /fail/match/poll answers code 5.
POST /join/<code>[/flag]/match/join answers that code (with the flag, a
server message and, for 0 and 99, a running match item entered now);
POST .../match/log answers a finished match's log: the "bad" prefix a
text that is no base64. GET /log answers {"polls": {prefix: count},
"joins": n, "logs": n}.
"""
import argparse
import http.server
import json
import sys
import threading
import time
import urllib.parse

lock = threading.Lock()
polls = {}
counts = {"joins": 0, "logs": 0}


def match_answer(n):
    return {"code": 0, "token": "tok-%d" % n, "data": {
        "matchId": "match-%d" % n,
        "match": {"level": 4, "server": {"host": "127.0.0.1", "port": 7000}},
        "participants": [
            {"id": "me", "name": "Me", "profile": {"level": 3, "amount": 120},
             "account": {"text": "acc", "value": 9},
             "characters": [{"id": 3, "count": 2}, {"id": 5, "count": 1}], "extra": 11},
            {"id": "them", "name": "Them", "profile": {"level": 5, "amount": 80},
             "characters": [{"id": 0, "count": 1}]},
        ]}}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, doc):
        body = json.dumps(doc).encode()
        self.send_response(code)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with lock:
            doc = {"polls": dict(polls)}
            doc.update(counts)
            self.send_body(200, doc)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        if length > 0:
            self.rfile.read(length)
        parts = urllib.parse.urlsplit(self.path).path.strip("/").split("/")
        if parts[-2:] == ["match", "join"]:
            with lock:
                counts["joins"] += 1
            time.sleep(0.2)
            code = int(parts[1])
            doc = {"code": code, "flag": "flag" in parts, "message": "server says no",
                   "item": {"time": int(time.time()), "data": {"state": 1, "match": {
                       "matchId": "joined-1", "version": 3,
                       "participants": [{"id": "me", "name": "Me"}, {"id": "owner", "name": "Owner"}]}}}}
            return self.send_body(200, doc)
        if parts[-2:] == ["match", "log"]:
            with lock:
                counts["logs"] += 1
            return self.send_body(200, {"code": 0, "data": {"log": "***" if parts[0] == "bad" else ""}})
        if parts[-2:] != ["match", "poll"]:
            return self.send_body(404, {})
        prefix = "/".join(parts[:-2])
        with lock:
            n = polls.get(prefix, 0) + 1
            polls[prefix] = n
        if parts[0] == "fail":
            return self.send_body(200, {"code": 5})
        wanted = int(parts[1]) if parts[0] == "after" else 0
        if wanted != 0 and n == wanted:
            return self.send_body(200, match_answer(n))
        return self.send_body(200, {"code": 0, "token": "tok-%d" % n, "data": {"matchId": "waiting"}})


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    argparse.ArgumentParser().parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
