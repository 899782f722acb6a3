#!/usr/bin/env python3
"""The run's game server, spoken to with urllib: the log-in, the start data
(profile past guided step 12, the current entry), the match report, unknown
paths and oversized bodies refused, its failure modes per path, its switches,
and its end when its input closes."""
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

SERVER = sys.argv.pop(1) if len(sys.argv) > 1 else "tools/game-server/game_server.py"


class ServerCase(unittest.TestCase):
    switches = []

    def setUp(self):
        self.process = subprocess.Popen([sys.executable, SERVER, "--lifetime", "60"] + self.switches,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())

    def tearDown(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=10)
        self.process.stdout.close()

    def post(self, path, body=b"{}"):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), data=body,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return answer.status, json.loads(answer.read())
        except urllib.error.HTTPError as e:
            return e.code, json.loads(e.read())


class GameServerTest(ServerCase):
    def test_the_direct_start_answers(self):
        status, login = self.post("/game/api/user/login")
        self.assertEqual((status, login["code"]), (200, 0))
        self.assertTrue(login["data"]["userId"] and login["data"]["token"])
        self.assertGreater(login["data"]["serverTime"], 0)
        for path in ("/game/api/user/start", "/game/api/user/session"):
            status, doc = self.post(path)
            self.assertEqual((status, doc["code"]), (200, 0), path)
            profile = doc["data"]
            self.assertGreater(profile["progress"]["step"], 12, path)
            entry = profile["entries"][profile["currentEntry"]]
            self.assertEqual(len(entry["ids"]), 3, path)
            # Each fighter of the entry has its record, at the computer's level.
            for fighter in entry["ids"]:
                self.assertEqual(profile["characters"][str(fighter)]["count"], 1, path)
        status, report = self.post("/game/api/play/report", b'{"winner":0}')
        self.assertEqual((status, report["code"]), (200, 0))

    def test_other_paths_and_oversized_bodies_are_refused(self):
        for path in ("/user/login", "/game/api/user/nothing", "/game/apiuser/login", "/"):
            self.assertEqual(self.post(path), (404, {"code": 404}), path)
        request = urllib.request.Request("http://127.0.0.1:%d/game/api/user/login" % self.port, data=b"x",
                                         headers={"Content-Length": str(2 << 20)})
        with self.assertRaises((urllib.error.HTTPError, OSError)) as caught:
            urllib.request.urlopen(request, timeout=10)
        if isinstance(caught.exception, urllib.error.HTTPError):
            self.assertEqual(caught.exception.code, 413)

    def test_it_stops_when_its_input_closes(self):
        self.process.stdin.close()
        self.assertEqual(self.process.wait(timeout=10), 0)


class FailureModesTest(ServerCase):
    record = os.path.join(tempfile.mkdtemp(prefix="zz-game-server-"), "requests.jsonl")
    switches = ["--fail", "/user/login=503", "--delay", "/play/report=0.5", "--stall", "/user/session",
                "--truncate", "/user/start", "--malformed", "/user/nothing",
                "--answer", "/user/other={\"code\": 9223372036854775808, \"n\": 1e309}",
                "--record", record]

    def raw(self, path, timeout=10):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        connection.request("POST", "/game/api" + path, body=b"{}")
        return connection, connection.getresponse()

    def test_each_path_fails_its_own_way_and_the_others_answer(self):
        self.assertEqual(self.post("/game/api/user/login"), (503, {"code": 503}))
        started = time.monotonic()
        status, report = self.post("/game/api/play/report")
        self.assertEqual((status, report["code"]), (200, 0))
        self.assertGreaterEqual(time.monotonic() - started, 0.5)
        # The switches name paths, not the text of answers: another path is untouched.
        connection, response = self.raw("/user/nothing")
        self.assertEqual((response.status, response.read()), (200, b"<html>not json"))
        connection.close()
        connection, response = self.raw("/user/other")
        self.assertEqual(response.read(), b'{"code": 9223372036854775808, "n": 1e309}')
        connection.close()

    def test_truncated_and_stalled_bodies_end_short(self):
        connection, response = self.raw("/user/start")
        with self.assertRaises(http.client.IncompleteRead):
            response.read()
        connection.close()
        connection, response = self.raw("/user/session", timeout=1)
        self.assertEqual(response.status, 200)
        with self.assertRaises((socket.timeout, TimeoutError)):
            response.read()
        connection.close()

    def test_profile_fields_change_or_go_and_requests_are_recorded(self):
        for path in ("/game/api/user/nothing", "/game/api/user/login"):
            self.raw(path[len("/game/api"):])[0].close()
        request = urllib.request.Request("http://127.0.0.1:%d/game/api/user/nothing" % self.port,
                                         data=b'{"launchKind":"develop"}')
        urllib.request.urlopen(request, timeout=10).close()
        self.process.stdin.close()
        self.process.wait(timeout=10)
        with open(self.record) as lines:
            recorded = [json.loads(line) for line in lines]
        self.assertIn({"path": "/user/nothing", "body": '{"launchKind":"develop"}'}, recorded)
        self.assertIn({"path": "/user/login", "body": "{}"}, recorded)


class ProfileChangesTest(ServerCase):
    switches = ["--profile", "level=\"one\"", "--profile", "currentEntry", "--profile",
                "entries=[{\"ids\": [99, 2147483647, 0]}]"]

    def test_the_profile_carries_the_changes(self):
        status, doc = self.post("/game/api/user/start")
        self.assertEqual(status, 200)
        profile = doc["data"]
        self.assertEqual(profile["level"], "one")
        self.assertNotIn("currentEntry", profile)
        self.assertEqual(profile["entries"], [{"ids": [99, 2147483647, 0]}])
        self.assertEqual(profile["progress"]["step"], 20)


class UnsizedBodiesTest(ServerCase):
    switches = ["--unsized", "/user/start=5000", "--chunked", "/user/session=6000", "--unsized", "/user/login",
                "--chunked", "/play/report=8000", "--stall", "/play/report"]

    def raw(self, path, timeout=10):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        connection.request("POST", "/game/api" + path, body=b"{}")
        return connection, connection.getresponse()

    def test_bodies_come_without_a_length_padded_to_their_size(self):
        for path, size, framing in (("/user/start", 5000, None), ("/user/session", 6000, "chunked"),
                                    ("/user/login", None, None)):
            connection, response = self.raw(path)
            self.assertIsNone(response.getheader("Content-Length"), path)
            self.assertEqual(response.getheader("Transfer-Encoding"), framing, path)
            body = response.read()
            connection.close()
            if size is not None:
                self.assertEqual(len(body), size, path)
            self.assertEqual(json.loads(body)["code"], 0, path)

    def test_a_stalled_chunked_body_sends_half_and_holds(self):
        connection, response = self.raw("/play/report", timeout=1)
        self.assertEqual(response.getheader("Transfer-Encoding"), "chunked")
        self.assertEqual(len(response.read(4000)), 4000)
        with self.assertRaises((socket.timeout, TimeoutError)):
            response.read(1)
        connection.close()


class SwitchesTest(unittest.TestCase):
    def run_server(self, *switches):
        return subprocess.run([sys.executable, SERVER] + list(switches), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=30)

    def test_help_prints_the_usage_and_bad_switches_are_one_line(self):
        for switch in ("--help", "-h"):
            done = self.run_server(switch)
            self.assertEqual(done.returncode, 0, switch)
            self.assertIn("usage:", done.stdout)
            self.assertIn("--stall", done.stdout)
        for switches in (["--bogus"], ["--fail", "user/login"], ["--fail", "/user/login=99"],
                         ["--delay", "/user/start"], ["--stall", "/user/start=1"], ["--profile", "level={"],
                         ["--unsized", "/user/start=big"], ["--chunked", "/user/start=-1"],
                         ["--lifetime", "soon"]):
            done = self.run_server(*switches)
            self.assertEqual(done.returncode, 2, switches)
            self.assertEqual(done.stdout, "", switches)
            self.assertEqual(len(done.stderr.splitlines()), 1, (switches, done.stderr))


if __name__ == "__main__":
    unittest.main()
