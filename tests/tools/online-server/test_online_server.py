"""The online server of the run: what it counts as a crash report, what it
refuses, its failure modes, and the lines it prints when its input closes."""

import http.client
import json
import socket
import subprocess
import sys
import unittest

SERVER = sys.argv.pop(1)
MEMBERS = ["project_id", "message", "stack_trace", "version", "os", "cpu", "gfx", "counter"]


def report(counter=1, **changes):
    values = {k: "" for k in MEMBERS[:-1]}
    values["counter"] = counter
    values.update(changes)
    return json.dumps(values).encode()


class Server:
    def __init__(self, *args):
        self.proc = subprocess.Popen([sys.executable, SERVER, *args], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.port = int(self.proc.stdout.readline())

    def post(self, path, body, headers=None, timeout=10):
        h = {"Content-Type": "application/json", "X-Zazav-Version": "5.5.1p4"}
        h.update(headers or {})
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            c.request("POST", path, body, h)
            r = c.getresponse()
            return r.status, r.getheader("Location"), r.read()
        finally:
            c.close()

    def finish(self):
        self.proc.stdin.close()
        err = self.proc.stderr.read().decode()
        self.proc.wait(timeout=30)
        return [line for line in err.splitlines() if line.startswith("online-server:")]


class OnlineServer(unittest.TestCase):
    def test_reports_are_counted_in_order_and_bad_ones_refused(self):
        s = Server()
        self.assertEqual(s.post("/crash/p", report(1))[0], 200)
        self.assertEqual(s.post("/crash/p", report(2))[0], 200)
        bad = [
            (b"not json", {}),
            (report(1), {"X-Zazav-Version": "1.0"}),
            (report(1), {"Content-Type": "text/plain"}),
            (json.dumps({"counter": 1}).encode(), {}),
            (report(0), {}),
            (report(True), {}),
            (report(1, message=5), {}),
            # Members out of order.
            (b'{"message":"","project_id":"","stack_trace":"","version":"","os":"","cpu":"","gfx":"","counter":1}', {}),
        ]
        for body, headers in bad:
            self.assertEqual(s.post("/crash/p", body, headers)[0], 400, body)
        self.assertEqual(s.finish(), [
            "online-server: crash reports 2, counters 1 2",
            "online-server: events 0",
            "online-server: config requests 0",
            "online-server: refused %d" % len(bad),
        ])

    def test_failure_modes(self):
        s = Server("--fail", "503")
        self.assertEqual(s.post("/crash/p", report())[0], 503)
        self.assertEqual(s.finish()[0], "online-server: crash reports 0, counters")

        s = Server("--redirect", "307")
        status, location, _ = s.post("/crash/p", report())
        self.assertEqual((status, location), (307, "/crash/p?redirected=1"))
        self.assertEqual(s.post(location, report())[0], 200)
        self.assertEqual(s.finish()[0], "online-server: crash reports 1, counters 1")

        s = Server("--garbage")
        with self.assertRaises((http.client.HTTPException, ConnectionError)):
            s.post("/crash/p", report())
        s.finish()

        # A stalled answer ends when the server does: nothing waits for ever.
        s = Server("--stall")
        with self.assertRaises((socket.timeout, TimeoutError, http.client.HTTPException, ConnectionError)):
            s.post("/crash/p", report(), timeout=0.5)
        self.assertEqual(s.finish()[0], "online-server: crash reports 0, counters")

    def test_events_and_configuration(self):
        s = Server()
        self.assertEqual(s.post("/events", b"{}")[0], 204)
        c = http.client.HTTPConnection("127.0.0.1", s.port, timeout=10)
        c.request("GET", "/config")
        r = c.getresponse()
        self.assertEqual((r.status, r.read(), r.getheader("ETag")), (200, b"{}", '"config-1"'))
        c.request("GET", "/config", headers={"If-None-Match": '"config-1"'})
        r = c.getresponse()
        self.assertEqual((r.status, r.read()), (304, b""))
        c.close()
        lines = s.finish()
        self.assertIn("online-server: events 1", lines)
        self.assertIn("online-server: config requests 2", lines)

    def test_online_services_batches_and_app_configuration(self):
        s = Server()
        header = {"appid": "local.x", "userid": "u", "sessionid": 1, "platform": "iPhonePlayer",
                  "platformid": 8, "sdk_ver": "u5.5.1p4"}
        lines = "\n".join(json.dumps(x) for x in [
            header, {"type": "appStart.v1", "msg": {"ts": 1}}, {"type": "connect.appInstall.v1", "msg": {}}])
        self.assertEqual(s.post("/v1/events", lines.encode())[0], 204)
        batch = {"header": header, "events": [{"type": "deviceInfo", "ts": 2}, {"type": "appRunning.v12"}]}
        self.assertEqual(s.post("/v1/events", json.dumps(batch).encode())[0], 204)
        # Broken lines are skipped, the rest still count; a block sent again
        # counts once.
        self.assertEqual(s.post("/v1/events", b'not json\n{"type":"appStop"}\n{"type":',
                                {"data_block_id": "b1"})[0], 204)
        self.assertEqual(s.post("/v1/events", b'{"type":"appStop"}', {"data_block_id": "b1"})[0], 204)
        c = http.client.HTTPConnection("127.0.0.1", s.port, timeout=10)
        for path, tag, status in [("/local.x.json", None, 200), ("/cloud-1.json", '"config-1"', 304),
                                  ("/localproject.json", '"old"', 200), ("/config/cloud-1.json", None, 200),
                                  ("/a/b.json", None, 404)]:
            c.request("GET", path, headers={"If-None-Match": tag} if tag else {})
            r = c.getresponse()
            body = r.read()
            self.assertEqual(r.status, status, path)
            if status == 200:
                # The run's configuration: batches wait at most a second.
                config = json.loads(body)
                self.assertEqual(config["connect"]["session"]["grouping"]["max_timeout_in_sec"], 1, path)
        c.close()
        lines = s.finish()
        self.assertIn("online-server: events appStart appInstall deviceInfo appRunning appStop", lines)
        self.assertIn("online-server: events 0", lines)
        self.assertIn("online-server: config requests 4", lines)


if __name__ == "__main__":
    unittest.main()
