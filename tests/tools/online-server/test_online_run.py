"""The run program against the online server, set up as scripts/run sets
it up, twice over one sandbox: the first run fetches the configuration and
sends appStart, appInstall and deviceInfo; the second revalidates the
configuration with its ETag, installs nothing and delivers the first run's
appRunning and appStop, which its end left in the archive."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

SERVER, SHELL, SAMPLE_DATA, TABLES = sys.argv[1:5]
del sys.argv[1:5]
FRAMES = "1500"


class OnlineServer:
    def __init__(self, record):
        self.proc = subprocess.Popen([sys.executable, SERVER, "--record", record], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.port = int(self.proc.stdout.readline())

    def finish(self):
        self.proc.stdin.close()
        err = self.proc.stderr.read().decode()
        self.proc.wait(timeout=60)
        self.proc.stdout.close()
        self.proc.stderr.close()
        return [line for line in err.splitlines() if line.startswith("online-server:")]


def names_line(lines):
    for line in lines:
        if line.startswith("online-server: events ") and not line[len("online-server: events "):].isdigit():
            return line[len("online-server: events "):].split()
    return []


def requests(record):
    with open(record, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


class OnlineRun(unittest.TestCase):
    def run_once(self, sandbox, record):
        server = OnlineServer(record)
        try:
            data = os.path.join(sandbox, "Zazav.app", "Data")
            os.makedirs(os.path.dirname(data), exist_ok=True)
            scenario = os.path.join(sandbox, "scenario.json")
            subprocess.run([SAMPLE_DATA, "--online", "http://127.0.0.1:%d/" % server.port, data, scenario],
                           check=True, stdout=subprocess.DEVNULL)
            subprocess.run([TABLES, data], check=True, stdout=subprocess.DEVNULL)
            env = dict(os.environ, ZZ_SANDBOX_ROOT=sandbox, LIBGL_ALWAYS_SOFTWARE="1")
            run = subprocess.run([SHELL, "-frames", FRAMES, "-scenario", scenario], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=1200)
            self.assertEqual(run.returncode, 0, run.stdout.decode(errors="replace")[-4000:])
        finally:
            lines = server.finish()
        return lines

    def test_two_runs_over_one_sandbox(self):
        with tempfile.TemporaryDirectory(prefix="zz-online-run-") as sandbox:
            first_record = os.path.join(sandbox, "first.jsonl")
            first = self.run_once(sandbox, first_record)
            self.assertIn("online-server: config requests 1", first)
            names = names_line(first)
            self.assertEqual(names[:3], ["appStart", "appInstall", "deviceInfo"], first)
            # The quit's appStop goes to the archive, not out in the same run.
            self.assertNotIn("appStop", names, first)
            config = [r for r in requests(first_record) if r["path"].endswith(".json")]
            self.assertEqual(config[0]["path"], "/config/zazav-sample-project.json")
            self.assertNotIn("If-None-Match", config[0]["headers"])
            self.assertEqual(config[0]["headers"].get("platform"), "iPhonePlayer")
            self.assertEqual(config[0]["headers"].get("platformid"), "8")
            self.assertEqual(config[0]["headers"].get("sdk_ver"), "u5.5.1p4")

            second_record = os.path.join(sandbox, "second.jsonl")
            second = self.run_once(sandbox, second_record)
            self.assertIn("online-server: config requests 1", second)
            config = [r for r in requests(second_record) if r["path"].endswith(".json")]
            self.assertEqual(config[0]["headers"].get("If-None-Match"), '"config-1"')
            names = names_line(second)
            self.assertNotIn("appInstall", names, second)
            self.assertIn("appStart", names, second)
            self.assertIn("appRunning", names, second)
            self.assertIn("appStop", names, second)


if __name__ == "__main__":
    unittest.main()
