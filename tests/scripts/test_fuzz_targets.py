#!/usr/bin/env python3
"""Every folder under fuzz/ builds one target named fuzz_<folder>, so the fuzz
stage, scripts/fuzz and the README find them all by one rule.

usage: test_fuzz_targets.py <source root> <build dir>

The folders' CMake lists are read in every build; a fuzz build (one whose
fuzz-targets.txt lists targets) must also have each executable.
"""
import os
import re
import sys


def main():
    root, build = sys.argv[1], sys.argv[2]
    fuzz = os.path.join(root, "fuzz")
    folders = sorted(d for d in os.listdir(fuzz) if os.path.isfile(os.path.join(fuzz, d, "CMakeLists.txt")))
    faults = []
    if not folders:
        faults.append("no fuzz folders under " + fuzz)
    for d in folders:
        with open(os.path.join(fuzz, d, "CMakeLists.txt"), encoding="utf-8") as f:
            names = re.findall(r"zz_fuzz\(\s*([A-Za-z0-9_]+)", f.read())
        if names != ["fuzz_" + d]:
            faults.append("fuzz/%s: targets %s, expected exactly fuzz_%s" % (d, names or "none", d))
    listed = []
    path = os.path.join(build, "fuzz-targets.txt")
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            listed = [line.split("|", 1)[0] for line in f if "|" in line]
    if listed:
        for name in listed:
            if not name.startswith("fuzz_") or name[5:] not in folders:
                faults.append("%s is listed but no folder fuzz/%s holds it" % (name, name[5:]))
        for d in folders:
            exe = os.path.join(build, "fuzz", d, "fuzz_" + d)
            if "fuzz_" + d not in listed:
                faults.append("fuzz_%s is not in %s" % (d, path))
            elif not os.access(exe, os.X_OK):
                faults.append("fuzz_%s: no executable at %s" % (d, exe))
    for fault in faults:
        print(fault)
    print("%d fuzz folders, %d targets listed by the build, %d faults" % (len(folders), len(listed), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
