#!/usr/bin/env python3
"""The tools beside the engine on their switches: --help and -h print the
usage and end with status 0, writing nothing; a switch a tool does not know
is refused with one line on the error stream and status 2, and nothing is
written in its name (a data folder named "--help" was one such fault)."""
import os
import subprocess
import sys
import tempfile
import unittest

SAMPLE_DATA, TABLEGEN, SELFCHECK, GAME_SERVER = sys.argv[1:5]
del sys.argv[1:5]


def command(tool):
    return [sys.executable, tool] if tool.endswith(".py") else [tool]


class ToolUsageTest(unittest.TestCase):
    def run_in(self, folder, tool, *args):
        return subprocess.run(command(tool) + list(args), cwd=folder, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=120)

    def test_help_prints_the_usage_and_writes_nothing(self):
        for tool in (SAMPLE_DATA, TABLEGEN, SELFCHECK, GAME_SERVER):
            for switch in ("--help", "-h"):
                with tempfile.TemporaryDirectory() as folder:
                    done = self.run_in(folder, tool, switch)
                    self.assertEqual(done.returncode, 0, (tool, switch, done.stderr))
                    self.assertIn("usage:", done.stdout, (tool, switch))
                    self.assertEqual(os.listdir(folder), [], (tool, switch))
        # Help wins wherever it stands.
        with tempfile.TemporaryDirectory() as folder:
            done = self.run_in(folder, SAMPLE_DATA, "--server", "http://127.0.0.1:9/", "out", "--help")
            self.assertEqual((done.returncode, os.listdir(folder)), (0, []))

    def test_an_unknown_switch_is_one_line_and_status_two(self):
        cases = [
            (SAMPLE_DATA, ["--bogus"]), (SAMPLE_DATA, ["-x", "out"]), (SAMPLE_DATA, ["out", "--orbit"]),
            (SAMPLE_DATA, ["--damage", "nonsense", "out"]),
            (TABLEGEN, ["--bogus"]), (TABLEGEN, ["out", "-rows"]),
            (SELFCHECK, ["--bogus"]), (SELFCHECK, ["-threads"]), (SELFCHECK, ["-threads", "many"]),
            (SELFCHECK, ["-threads", "99"]),
            (GAME_SERVER, ["--bogus"]), (GAME_SERVER, ["--stall", "nopath"]),
        ]
        for tool, args in cases:
            with tempfile.TemporaryDirectory() as folder:
                done = self.run_in(folder, tool, *args)
                self.assertEqual(done.returncode, 2, (tool, args, done.stdout, done.stderr))
                self.assertEqual(len(done.stderr.splitlines()), 1, (tool, args, done.stderr))
                self.assertEqual(done.stdout, "", (tool, args))
                self.assertEqual(os.listdir(folder), [], (tool, args))

    def test_the_known_switches_still_work(self):
        with tempfile.TemporaryDirectory() as folder:
            done = self.run_in(folder, SELFCHECK, "-threads", "2")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("self-check: done", done.stdout)
            data = os.path.join(folder, "Data")
            done = self.run_in(folder, TABLEGEN, data)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertTrue(os.path.isdir(os.path.join(data, "TableData")))


if __name__ == "__main__":
    unittest.main()
