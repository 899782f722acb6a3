#!/usr/bin/env python3
"""A loopback stand-in for the game's API server (plain or TLS).

Prints its port on the first line, serves until its standard input closes.
Every POST is recorded (path and JSON body) and answered by its path:
  /ok/<name>        {"code":0,"token":"t<n>","data":{"n":<n>}} (n: request number)
  /code/<c>         {"code":c} plus any "message"/"detail" of the query
  /slow/<secs>      /ok after that many seconds
  /user/login, /user/start   a log-in and the start data
  /api/<path>       an endpoint's success: code 0 with data {n, state, rewards}
  /api/code/<c>/<path>  an endpoint's answer with code c and reason "used"
  /hostile/<kind>   truncated, array, text, big, cut, html500, stall,
                    badcode, bom
  /user/session     the player's profile (guided progress step 20,
                    current entry 0, three characters 0, 3, 5)
  /play/report      a match result answer (code 0)
  /step/<n>/<path>  the same answers with the guided progress at step n
  /retry/<k>/play/report   code 8 for the first k reports, then code 0
The start data's "data" (/user/start) carries the same profile.
GET /log answers {"requests":[{"path":..,"body":..}],"max_inflight":m}
and is not recorded.
"""
import argparse
import http.server
import json
import ssl
import sys
import threading
import time
import urllib.parse

lock = threading.Lock()
requests = []
report_counts = {}


def profile(step):
    """The local player as the session manager parses it."""
    return {
        "level": 1,
        "playerId": "uid-secret-7",
        "playerName": "Tester",
        "currentEntry": 0,
        "profile": {
            "valueA": 3, "level": 1, "baseAmount": 100, "valueB": 7,
            "walletFirstA": 10, "walletFirstB": 0, "walletSecondA": 20, "walletSecondB": 0,
            "bonus": {"primary": {"marker": 0, "amount": 0}, "secondary": {"marker": 0, "amount": 0}},
        },
        "characters": {"0": {"count": 1, "pieces": 1}, "3": {"count": 1, "pieces": 1},
                       "5": {"count": 2, "pieces": 1}},
        "entries": [{"kind": 1, "ids": [0, 3, 5], "counterA": 0, "counterB": 0}],
        "selection": [0, 3, 5],
        "progress": {"step": step},
    }


def result_answer(n):
    """A report-result answer: what the match gave the player."""
    return {"code": 0, "token": "tok-%d-zz" % n, "serverTime": 1700000000,
            "data": {"profile": {"level": 2, "valueA": 4, "baseAmount": 110,
                                 "walletFirstA": 15, "walletFirstB": 0, "walletSecondA": 25, "walletSecondB": 0},
                     "gained": 5, "rewardValue": 40, "outcome": 1}}
inflight = 0
max_inflight = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def leave(self):
        # Counted as answered once the answer starts: the client may send
        # its next request the moment it has read this one.
        global inflight
        if getattr(self, "counted", False):
            self.counted = False
            with lock:
                inflight -= 1

    def send_body(self, code, body, ctype="application/json"):
        self.leave()
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with lock:
            doc = {"requests": requests, "max_inflight": max_inflight}
            self.send_body(200, json.dumps(doc).encode())

    def do_POST(self):
        global inflight, max_inflight
        length = int(self.headers.get("Content-Length", "0") or "0")
        raw = self.rfile.read(length) if length > 0 else b""
        try:
            body = json.loads(raw.decode("utf-8"))
        except Exception:
            body = raw.decode("utf-8", "replace")
        url = urllib.parse.urlsplit(self.path)
        with lock:
            inflight += 1
            max_inflight = max(max_inflight, inflight)
            n = len(requests)
            self.counted = True
            requests.append({"path": url.path, "body": body,
                             "content_type": self.headers.get("Content-Type"),
                             "accept": self.headers.get("Accept")})
        try:
            self.answer(url, n)
        finally:
            self.leave()

    def answer(self, url, n):
        parts = url.path.strip("/").split("/")
        query = dict(urllib.parse.parse_qsl(url.query))
        ok = {"code": 0, "token": "tok-%d-zz" % n, "data": {"n": n}, "serverTime": 1700000000}
        step = 20
        if len(parts) > 2 and parts[0] == "step":
            step = int(parts[1])
            parts = parts[2:]
        retries = 0
        if len(parts) > 2 and parts[0] == "retry":
            retries = int(parts[1])
            parts = parts[2:]
        path = "/" + "/".join(parts)
        if path in ("/user/session", "/user/profile"):
            doc = {"code": 0, "token": "tok-%d-zz" % n, "serverTime": 1700000000, "data": profile(step)}
            return self.send_body(200, json.dumps(doc).encode())
        if path == "/play/report":
            with lock:
                seen = report_counts.get(retries, 0)
                report_counts[retries] = seen + 1
            if seen < retries:
                doc = {"code": 8, "token": "tok-%d-zz" % n}
            else:
                doc = result_answer(n)
            return self.send_body(200, json.dumps(doc).encode())
        if path == "/user/start":
            doc = {"code": 0, "token": "tok-start-zz", "data": profile(step), "servers": [{"id": 1}]}
            return self.send_body(200, json.dumps(doc).encode())
        if path == "/user/login":
            doc = {"code": 0, "data": {"userId": "uid-secret-7", "password": "pw-secret-7",
                                       "token": "tok-secret-7", "serverTime": 1700000000}}
            return self.send_body(200, json.dumps(doc).encode())
        if parts[0] == "api":
            if len(parts) > 2 and parts[1] == "code":
                doc = {"code": int(parts[2]), "reason": "used", "token": "tok-%d-zz" % n}
            else:
                doc = dict(ok)
                doc["data"] = {"n": n, "state": {"s": 1}, "rewards": {"r": 2}}
            return self.send_body(200, json.dumps(doc).encode())
        if parts[0] == "ok":
            return self.send_body(200, json.dumps(ok).encode())
        if parts[0] == "code":
            doc = {"code": int(parts[1])}
            doc.update(query)
            return self.send_body(200, json.dumps(doc).encode())
        if parts[0] == "slow":
            time.sleep(float(parts[1]))
            return self.send_body(200, json.dumps(ok).encode())
        if parts[0] == "hostile":
            kind = parts[1]
            if kind == "truncated":
                return self.send_body(200, b'{"code":0,"data":{"a":[1,2')
            if kind == "array":
                return self.send_body(200, b"[1,2,3]")
            if kind == "text":
                return self.send_body(200, b"hello there", "text/plain")
            if kind == "big":
                return self.send_body(200, b'{"code":0,"pad":"' + b"x" * (8 << 20) + b'"}')
            if kind == "cut":
                self.leave()
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.write(b'{"code":0,')
                self.wfile.flush()
                self.close_connection = True
                return
            if kind == "html500":
                return self.send_body(500, b"<html><body>boom</body></html>", "text/html")
            if kind == "stall":
                time.sleep(float(query.get("secs", "20")))
                return self.send_body(200, json.dumps(ok).encode())
            if kind == "badcode":
                return self.send_body(200, b'{"code":"zero"}')
            if kind == "nocode":
                return self.send_body(200, b'{"data":{}}')
            if kind == "bom":
                return self.send_body(200, b"\xef\xbb\xbf" + json.dumps(ok).encode())
        return self.send_body(404, b"{}")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that give up mid-answer (size caps, time-outs) are expected.
        pass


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
