#!/usr/bin/env python3
"""The run's game server, spoken to with urllib: the log-in, the start data
(profile past guided step 12, the current entry), the match report, unknown
paths and oversized bodies refused, and its end when its input closes."""
import json
import subprocess
import sys
import unittest
import urllib.error
import urllib.request

SERVER = sys.argv.pop(1) if len(sys.argv) > 1 else "tools/game-server/game_server.py"


class GameServerTest(unittest.TestCase):
    def setUp(self):
        self.process = subprocess.Popen([sys.executable, SERVER, "--lifetime", "60"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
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


if __name__ == "__main__":
    unittest.main()
