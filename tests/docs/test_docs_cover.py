"""The documents keep up with the programs: every switch and environment
variable `zazav --help` prints is described in docs/running.md, and every
stage scripts/test runs is in docs/testing.md's table."""

import os
import re
import subprocess
import sys
import unittest

ZAZAV, ROOT = sys.argv.pop(1), sys.argv.pop(1)

# A switch or variable standing on its own, not a part of a longer name
# ("-force-gfx-st" inside "-force-gfx-stx", or "-frames" inside "--frames").
def mentioned(name, text):
    return re.search(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])", text) is not None


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


class DocsCover(unittest.TestCase):
    def test_every_switch_of_the_help_is_in_running_md(self):
        proc = subprocess.run([ZAZAV, "--help"], capture_output=True, text=True, timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        switches = set(re.findall(r"(?<![\w-])--?[a-z][a-z0-9-]*", proc.stdout))
        variables = set(re.findall(r"\bZZ_[A-Z0-9_]+\b", proc.stdout))
        # The help names its own switches, and -h stands beside --help.
        self.assertLessEqual({"-frames", "-scenario", "-verbose", "--help", "-h"}, switches)
        doc = read("docs/running.md")
        missing = sorted(n for n in switches | variables if not mentioned(n, doc))
        self.assertEqual(missing, [], "described nowhere in docs/running.md")

    def test_every_stage_of_scripts_test_is_in_testing_md(self):
        script = read("scripts/test")
        m = re.search(r'STAGES="\$\{ZZ_STAGES:-([^}"]*)\}"', script)
        self.assertIsNotNone(m, "scripts/test no longer names its stages as STAGES=\"${ZZ_STAGES:-...}\"")
        stages = m.group(1).split()
        self.assertIn("release", stages)
        doc = read("docs/testing.md")
        # Each stage is a row of the table: "| `name` |".
        missing = [s for s in stages if not re.search(r"^\|\s*`" + re.escape(s) + r"`\s*\|", doc, re.M)]
        self.assertEqual(missing, [], "no row in docs/testing.md's stage table")


if __name__ == "__main__":
    unittest.main()
