"""scripts/install-deps against fake dpkg, apt and sudo: which set each
switch installs, the one line before apt, the arm64 architecture only for
the test set, and a failed install naming the package with status 1."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1)

# Each fake appends its call to calls.log; state lives in files beside it.
FAKES = {
    "dpkg-query": r'''#!/bin/bash
# dpkg-query -W -f='${Status}' <pkg>
pkg="${@: -1}"
grep -qx -- "$pkg" "$FAKE/installed" && { printf 'install ok installed'; exit 0; }
exit 1
''',
    "dpkg": r'''#!/bin/bash
echo "dpkg $*" >>"$FAKE/calls.log"
case "$1" in
  --print-foreign-architectures) cat "$FAKE/archs" ;;
  --add-architecture) echo "$2" >>"$FAKE/archs" ;;
esac
''',
    "apt-get": r'''#!/bin/bash
echo "apt-get $*" >>"$FAKE/calls.log"
echo "[apt-get $1]"
[ "$1" = install ] || exit 0
rc=0
for p in "$@"; do
  case "$p" in -*|install) continue ;; esac
  if grep -qx -- "$p" "$FAKE/broken"; then rc=100; else echo "$p" >>"$FAKE/installed"; fi
done
exit $rc
''',
    "apt-cache": r'''#!/bin/bash
pkg="${@: -1}"
! grep -qx -- "$pkg" "$FAKE/unknown"
''',
    "sudo": '#!/bin/bash\nexec "$@"\n',
}


class InstallDeps(unittest.TestCase):
    def run_script(self, *args, installed=(), archs=(), broken=(), unknown=()):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        d = tmp.name
        bin_dir = os.path.join(d, "bin")
        os.mkdir(bin_dir)
        for name, text in FAKES.items():
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        for name, lines in (("installed", installed), ("archs", archs), ("broken", broken),
                            ("unknown", unknown), ("calls.log", ())):
            with open(os.path.join(d, name), "w") as f:
                f.write("".join(l + "\n" for l in lines))
        env = dict(os.environ, FAKE=d, PATH=bin_dir + ":/usr/bin:/bin")
        proc = subprocess.run(["bash", SCRIPT, *args], env=env, capture_output=True, text=True, timeout=60)
        with open(os.path.join(d, "calls.log")) as f:
            calls = f.read().splitlines()
        return proc, calls

    def install_args(self, calls):
        lines = [c for c in calls if c.startswith("apt-get install")]
        self.assertEqual(len(lines), 1, calls)
        return {a for a in lines[0].split()[2:] if not a.startswith("-")}

    def test_each_switch_installs_its_set(self):
        # (switch, must install, must not install, adds arm64)
        cases = [
            (["--run"], {"cmake", "ninja-build", "libegl-mesa0", "python3", "libmimalloc-dev"},
             {"clang", "libgtest-dev", "qemu-user", "graphviz", "zlib1g-dev:arm64"}, False),
            (["--test"], {"clang", "libgtest-dev", "qemu-user", "graphviz", "zlib1g-dev:arm64"},
             {"cmake", "libegl-mesa0"}, True),
            ([], {"cmake", "libegl-mesa0", "clang", "graphviz", "zlib1g-dev:arm64"}, set(), True),
        ]
        for args, wanted, unwanted, adds_arch in cases:
            with self.subTest(args=args):
                proc, calls = self.run_script(*args)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                got = self.install_args(calls)
                self.assertLessEqual(wanted, got)
                self.assertFalse(unwanted & got, unwanted & got)
                self.assertEqual(any(c.startswith("dpkg --add-architecture") for c in calls), adds_arch, calls)
                # One line naming every package, printed before apt is asked.
                out = proc.stdout.splitlines()
                announce = [i for i, l in enumerate(out) if l.startswith("install-deps:")]
                self.assertEqual(len(announce), 1, out)
                self.assertLess(announce[0], out.index("[apt-get update]"))
                self.assertLessEqual(got, set(out[announce[0]].split()))

    def test_nothing_to_do(self):
        proc, calls = self.run_script("--run", installed=["cmake"])
        self.assertIn("installing", proc.stdout)
        self.assertNotIn("cmake", self.install_args(calls))
        # Everything present: no apt call at all.
        present = self.install_args(calls) | {"cmake"}
        proc, calls = self.run_script("--run", installed=sorted(present))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stdout.strip(), "install-deps: all packages present")
        self.assertEqual([c for c in calls if c.startswith("apt-get")], [])

    def test_failures_name_the_package_and_stop(self):
        for kind in ("broken", "unknown"):
            with self.subTest(kind=kind):
                proc, calls = self.run_script("--run", **{kind: ["libxmp-dev"]})
                self.assertEqual(proc.returncode, 1)
                self.assertIn("libxmp-dev", proc.stderr)
                if kind == "unknown":
                    self.assertEqual([c for c in calls if c.startswith("apt-get install")], [])
                else:
                    self.assertNotIn("cmake", proc.stderr.split(":")[-1].split())

    def test_bad_switch(self):
        proc, calls = self.run_script("--everything")
        self.assertEqual(proc.returncode, 2)
        self.assertIn("--everything", proc.stderr)
        self.assertEqual(calls, [])


if __name__ == "__main__":
    unittest.main()
