#!/usr/bin/env python3
"""The run's online-services server on 127.0.0.1 (Python standard library).

Prints its port on the first line of standard output and serves until its
standard input closes (or --lifetime passes); then it writes one line per
kind of request to standard error:
  online-server: crash reports N, counters C1 C2 ...
  online-server: events N
  online-server: events NAME NAME ...   (only after "/v1/events" batches)
  online-server: config requests N
  online-server: refused N
Paths:
  POST /crash/<project id>   a crash report: a JSON object with "project_id"
                             ... "counter"; sent as application/json with
                             "X-Zazav-Version"
  POST /events               analytics events (recorded, answered 204)
  POST /v1/events            a batch of the online services' events: one
                             JSON object, or JSON lines (the header first);
                             the event names ("type" less its prefix and
                             ".vN") are kept in arrival order (answered 204);
                             a block sent again (its "data_block_id" seen
                             before, an answer the client never handled)
                             counts once
  GET  /config               the remote configuration ({} by default), with
  GET  /<app id>.json        the ETag "config-1"; 304 and no body when the
  GET  /config/<app id>.json request's If-None-Match names it. The app's
                             route answers the run's configuration: an
                             open batch waits at most a second
                             (max_timeout_in_sec 1), so a run's events
                             arrive while it runs
A request that breaks the contract (not JSON, wrong members, no version
header) is refused with 400 and counted as refused, never as a report.
Secrets never reach the log: the record keeps paths without query strings.
Failure modes, each for every crash report (several may be given):
  --fail CODE      answer CODE (e.g. 500) and record nothing
  --stall          read the report, then answer nothing until the end
  --redirect CODE  answer CODE (301, 302, 303, 307, 308) with a Location to
                   the same path once; the report counts where it lands
  --garbage        answer bytes that are no HTTP response, then close
  --record FILE    append one JSON line per request (path, method, the
                   request headers but Authorization and Cookie, body)
  --root DIR       the same into DIR/record.jsonl (the test launcher's form)
"""
import argparse
import http.server
import json
import os
import sys
import threading
import time
import re
import urllib.parse

MEMBERS = ["project_id", "message", "stack_trace", "version", "os", "cpu", "gfx", "counter"]
ENGINE_VERSION = "5.5.1p4"


class State:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.counters = []
        self.events = 0
        self.event_names = []
        self.blocks = set()
        self.configs = 0
        self.refused = 0
        self.stop = threading.Event()

    def record(self, path, method, headers, body):
        if not self.args.record:
            return
        kept = {k: v for k, v in headers.items() if k.lower() not in ("authorization", "cookie")}
        line = {"path": path, "method": method, "headers": kept, "body": body.decode("utf-8", "replace")}
        with self.lock, open(self.args.record, "a", encoding="utf-8") as f:
            f.write(json.dumps(line) + "\n")

    def summary(self):
        with self.lock:
            counters = " ".join(str(c) for c in self.counters)
            lines = [
                "online-server: crash reports %d, counters %s" % (len(self.counters), counters),
                "online-server: events %d" % self.events,
            ]
            if self.event_names:
                lines.append("online-server: events " + " ".join(self.event_names))
            lines += [
                "online-server: config requests %d" % self.configs,
                "online-server: refused %d" % self.refused,
            ]
        return "\n".join(line.rstrip() for line in lines) + "\n"


def event_names(body):
    """The names of the events of a batch, in order; a part that is not JSON
    is skipped."""
    text = body.decode("utf-8", "replace")
    try:
        parts = [json.loads(text)]
    except ValueError:
        parts = []
        for line in text.splitlines():
            try:
                parts.append(json.loads(line))
            except ValueError:
                continue
    names = []

    def visit(value):
        if isinstance(value, dict):
            kind = value.get("type")
            if isinstance(kind, str) and kind:
                names.append(re.sub(r"\.v\d+$", "", kind).split(".")[-1])
                return
            for member in value.values():
                visit(member)
        elif isinstance(value, list):
            for element in value:
                visit(element)

    for part in parts:
        visit(part)
    return names


CONFIG_PATH = re.compile(r"^/(config|(config/)?[^/]+\.json)$")
APP_CONFIG = json.dumps({"connect": {"session": {"grouping": {"max_timeout_in_sec": 1}}}},
                        separators=(",", ":")).encode()


def check_report(headers, body):
    """The report's counter, or None when it breaks the contract."""
    if headers.get("Content-Type") != "application/json" or headers.get("X-Zazav-Version") != ENGINE_VERSION:
        return None
    try:
        report = json.loads(body.decode("utf-8"), object_pairs_hook=lambda pairs: pairs)
    except (UnicodeDecodeError, ValueError):
        return None
    if not isinstance(report, list) or [k for k, _ in report] != MEMBERS:
        return None
    values = dict(report)
    if not all(isinstance(values[k], str) for k in MEMBERS[:-1]):
        return None
    counter = values["counter"]
    if not isinstance(counter, int) or isinstance(counter, bool) or counter < 1:
        return None
    return counter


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

    def read_body(self):
        try:
            length = int(self.headers.get("Content-Length", "0") or "0")
        except ValueError:
            length = -1
        if length < 0 or length > 1 << 20:
            return None
        return self.rfile.read(length) if length else b""

    def handle_any(self):
        state = self.server.state
        url = urllib.parse.urlsplit(self.path)
        body = self.read_body()
        if body is None:
            with state.lock:
                state.refused += 1
            self.close_connection = True
            return self.answer(413, b"body too large")
        state.record(url.path, self.command, self.headers, body)
        if url.path.startswith("/crash/") and self.command == "POST":
            return self.crash_report(url, body)
        if url.path == "/events" and self.command == "POST":
            with state.lock:
                state.events += 1
            return self.answer(204)
        if url.path == "/v1/events" and self.command == "POST":
            names = event_names(body)
            block = self.headers.get("data_block_id")
            with state.lock:
                if not block or block not in state.blocks:
                    state.event_names.extend(names)
                if block:
                    state.blocks.add(block)
            return self.answer(204)
        if CONFIG_PATH.match(url.path) and self.command == "GET":
            with state.lock:
                state.configs += 1
            etag = '"config-1"'
            if self.headers.get("If-None-Match") == etag:
                return self.answer(304, b"", [("ETag", etag)])
            body = b"{}" if url.path == "/config" else APP_CONFIG
            return self.answer(200, body, [("Content-Type", "application/json"), ("ETag", etag)])
        return self.answer(404, b"unknown")

    def crash_report(self, url, body):
        state, args = self.server.state, self.server.state.args
        if args.garbage:
            self.wfile.write(b"\x00\x01garbage, not a response\r\n\r\n")
            self.close_connection = True
            return
        if args.stall:
            state.stop.wait()
            self.close_connection = True
            return
        if args.fail:
            return self.answer(args.fail, b"failing on purpose")
        if args.redirect and "redirected" not in urllib.parse.parse_qs(url.query):
            return self.answer(args.redirect, b"", [("Location", url.path + "?redirected=1")])
        counter = check_report(self.headers, body)
        with state.lock:
            if counter is None:
                state.refused += 1
            else:
                state.counters.append(counter)
        if counter is None:
            return self.answer(400, b"not a crash report")
        return self.answer(200, b"{}", [("Content-Type", "application/json")])

    do_GET = do_POST = do_PUT = do_HEAD = handle_any


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--fail", type=int, metavar="CODE")
    parser.add_argument("--stall", action="store_true")
    parser.add_argument("--redirect", type=int, choices=[301, 302, 303, 307, 308])
    parser.add_argument("--garbage", action="store_true")
    parser.add_argument("--record", metavar="FILE")
    parser.add_argument("--root", metavar="DIR")
    parser.add_argument("--lifetime", type=float, default=900.0, help="seconds before it stops by itself")
    args = parser.parse_args()
    if args.root and not args.record:
        args.record = os.path.join(args.root, "record.jsonl")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.state = State(args)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    done = threading.Event()

    def wait_input():
        sys.stdin.read()
        done.set()

    threading.Thread(target=wait_input, daemon=True).start()
    done.wait(args.lifetime)
    server.state.stop.set()
    server.shutdown()
    # Requests still being answered finish their count first.
    time.sleep(0.05)
    sys.stderr.write(server.state.summary())
    sys.stderr.flush()


if __name__ == "__main__":
    main()
