#!/usr/bin/env python3
"""tools/header-costs.py <build-dir> [--under PATH]... [--top N] [--all]

Which headers cost the most compile time. Reads the clang -ftime-trace
files (<object>.json beside each object) of a build and sums, per header,
the durations of its "Source" events over every translation unit: the time
spent parsing it and everything it includes (inclusive), and the time
without the headers it includes (self). Also prints the compile seconds of
the same objects from the build's .ninja_log.

A build to measure, file by file and without the compiler cache:

  CC=clang CXX=clang++ cmake -S . -B build/trace -G Ninja -DCMAKE_BUILD_TYPE=Debug \\
    -DZZ_UNITY=OFF -DZZ_UNITY_MODULES=OFF -DZZ_CCACHE=OFF -DCMAKE_CXX_FLAGS=-ftime-trace
  ninja -C build/trace <objects or targets>

  --under PATH  only translation units whose object lies under PATH of the
                build folder (e.g. Runtime/Serialize, tests/Runtime); repeatable
  --top N       rows to print (20)
  --children H  what the inclusive time of header H (a path ending) is made
                of: its directly included headers, summed the same way
  --unique      rank the tree's headers by what a unit reaches only through
                them: in each unit's include graph (its dependency list from
                ninja, edges from the #include lines), the parse time of the
                headers the header dominates, itself included. That is what
                the unit would save if the header included nothing it does
                not need; the inclusive time also counts headers the unit
                would parse anyway through another path
  --all         list system headers (GoogleTest, the standard library) too;
                by default only the tree's own headers are ranked, and the
                others in a table of their own
"""
import argparse
import json
import os
import re
import subprocess
import sys
from collections import defaultdict


def traces(build, under):
    prefixes = [os.path.normpath(os.path.join(build, u)) + os.sep for u in under]
    for dirpath, _, files in os.walk(build):
        for f in files:
            if not f.endswith(".json") or not (f.endswith(".cpp.json") or f.endswith(".cc.json") or f.endswith(".c.json")):
                continue
            path = os.path.join(dirpath, f)
            if prefixes and not any(path.startswith(p) for p in prefixes):
                continue
            yield path


def source_events(path):
    """(header, start, duration) of each "Source" event of one trace."""
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return None, 0
    events = data.get("traceEvents", data if isinstance(data, list) else [])
    out = []
    total = 0
    for e in events:
        if e.get("ph") != "X":
            continue
        if e.get("name") == "Source":
            out.append((e.get("args", {}).get("detail", "?"), e["ts"], e["dur"]))
        elif e.get("name") == "ExecuteCompiler":
            total = max(total, e["dur"])
    return out, total


def self_times(events, parent_of=None, children=None):
    """Inclusive and self time per header of one unit (nested events nest in
    time). With parent_of, the direct children of the headers it names are
    added to children[child]."""
    events = sorted(events, key=lambda x: (x[1], -x[2]))
    incl = defaultdict(int)
    self_ = defaultdict(int)
    stack = []  # (end, header)
    for name, ts, dur in events:
        while stack and stack[-1][0] <= ts:
            stack.pop()
        incl[name] += dur
        self_[name] += dur
        if stack:
            self_[stack[-1][1]] -= dur
            if parent_of and os.path.realpath(stack[-1][1]).endswith(parent_of):
                children[os.path.realpath(name)] += dur
        stack.append((ts + dur, name))
    return incl, self_


INCLUDE = re.compile(r'^\s*#\s*(?:include|include_next)\s*[<"]([^>"]+)[>"]', re.M)
_includes_cache = {}


def direct_includes(path):
    names = _includes_cache.get(path)
    if names is None:
        try:
            with open(path, errors="replace") as f:
                names = INCLUDE.findall(f.read())
        except OSError:
            names = []
        _includes_cache[path] = names
    return names


def all_deps(build):
    """Object (relative to the build) -> list of its files, source first."""
    r = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True)
    deps = {}
    current = None
    for line in r.stdout.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = deps.setdefault(line.split(":", 1)[0], [])
        elif current is not None:
            current.append(os.path.realpath(os.path.join(build, line.strip())))
    return deps


def dominated_costs(files, self_us):
    """Per file of one unit: the self time of the files it dominates in the
    include graph rooted at the source (files[0]), itself included."""
    by_suffix = {}
    for f in files:
        by_suffix.setdefault(os.path.basename(f), []).append(f)
    succ = {}
    for f in files:
        out = []
        for name in direct_includes(f):
            for cand in by_suffix.get(os.path.basename(name), ()):
                if cand != f and (cand.endswith("/" + name) or name.startswith("..")):
                    out.append(cand)
        succ[f] = out
    root = files[0]
    # Reverse post-order from the root, then the iterative dominator
    # algorithm of Cooper, Harvey and Kennedy.
    order, seen, stack = [], {root}, [(root, iter(succ[root]))]
    while stack:
        node, it = stack[-1]
        nxt = next(it, None)
        if nxt is None:
            order.append(node)
            stack.pop()
        elif nxt not in seen:
            seen.add(nxt)
            stack.append((nxt, iter(succ.get(nxt, ()))))
    order.reverse()
    index = {n: i for i, n in enumerate(order)}
    preds = {n: [] for n in order}
    for n in order:
        for m in succ.get(n, ()):
            if m in index:
                preds[m].append(n)
    idom = {root: root}
    changed = True
    while changed:
        changed = False
        for n in order[1:]:
            new = None
            for p in preds[n]:
                if p not in idom:
                    continue
                if new is None:
                    new = p
                    continue
                a, b = p, new
                while a != b:
                    while index[a] > index[b]:
                        a = idom[a]
                    while index[b] > index[a]:
                        b = idom[b]
                new = a
            if new is not None and idom.get(n) != new:
                idom[n] = new
                changed = True
    cost = defaultdict(int)
    for n in reversed(order):
        if n not in idom:
            continue
        cost[n] += self_us.get(n, 0)
        if n != root:
            cost[idom[n]] += cost[n]
    return cost


def ninja_seconds(build, objects):
    """Sum of the last recorded build durations of the given objects."""
    log = os.path.join(build, ".ninja_log")
    last = {}
    try:
        with open(log) as f:
            for line in f:
                if line.startswith("#"):
                    continue
                parts = line.rstrip("\n").split("\t")
                if len(parts) >= 4:
                    last[parts[3]] = (int(parts[1]) - int(parts[0])) / 1000.0
    except OSError:
        return None, 0
    found = [last[o] for o in objects if o in last]
    return sum(found), len(found)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--under", action="append", default=[])
    ap.add_argument("--top", type=int, default=20)
    ap.add_argument("--all", action="store_true")
    ap.add_argument("--children")
    ap.add_argument("--unique", action="store_true")
    args = ap.parse_args()
    build = os.path.realpath(args.build)
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))

    incl = defaultdict(int)
    selft = defaultdict(int)
    units = defaultdict(int)
    children = defaultdict(int)
    unique = defaultdict(int)
    deps = all_deps(build) if args.unique else {}
    compile_us = 0
    objects = []
    n = 0
    for path in traces(build, args.under):
        events, total = source_events(path)
        if events is None:
            continue
        n += 1
        compile_us += total
        # Foo.cpp.json lies beside Foo.cpp.o
        objects.append(os.path.relpath(path[: -len(".json")] + ".o", build))
        i, s = self_times(events, args.children, children)
        if args.unique:
            files = deps.get(objects[-1])
            if files:
                selfs = defaultdict(int)
                for h in s:
                    selfs[os.path.realpath(h)] += s[h]
                for h, us in dominated_costs(files, selfs).items():
                    if h != files[0]:
                        unique[h] += us
        for h in i:
            key = os.path.realpath(h)
            incl[key] += i[h]
            selft[key] += s[h]
            units[key] += 1
    if not n:
        print("header-costs: no -ftime-trace files under %s" % build, file=sys.stderr)
        return 1

    def show(title, keys):
        print(title)
        print("  %9s %9s %6s %8s  %s" % ("incl s", "self s", "units", "s/unit", "header"))
        for k in keys[: args.top]:
            name = os.path.relpath(k, root) if k.startswith(root + os.sep) else k
            print("  %9.1f %9.1f %6d %8.2f  %s" % (incl[k] / 1e6, selft[k] / 1e6, units[k], incl[k] / 1e6 / units[k], name))

    ranked = sorted(incl, key=lambda k: -incl[k])
    own = [k for k in ranked if k.startswith(root + os.sep) and not os.path.relpath(k, root).startswith("build")]
    print("%d translation units, %.1f s in the compiler (clang's own count)" % (n, compile_us / 1e6))
    secs, found = ninja_seconds(build, objects)
    if secs is not None and found:
        print("ninja log: %.1f s of compile for %d of these objects" % (secs, found))
    if args.children:
        print("inside %s, by inclusive time:" % args.children)
        for k in sorted(children, key=lambda k: -children[k])[: args.top]:
            name = os.path.relpath(k, root) if k.startswith(root + os.sep) else k
            print("  %9.1f  %s" % (children[k] / 1e6, name))
        return 0
    if args.unique:
        print("the tree's headers by what units reach only through them (s), with the inclusive time:")
        print("  %9s %9s %6s  %s" % ("unique s", "incl s", "units", "header"))
        keys = [k for k in sorted(unique, key=lambda k: -unique[k]) if k.startswith(root + os.sep)]
        for k in keys[: args.top]:
            print("  %9.1f %9.1f %6d  %s" % (unique[k] / 1e6, incl[k] / 1e6, units[k], os.path.relpath(k, root)))
        return 0
    if args.all:
        show("headers by inclusive parse time over all units:", ranked)
    else:
        show("the tree's headers by inclusive parse time over all units:", own)
        others = [k for k in ranked if k not in set(own)]
        show("other headers (libraries, the standard library, generated):", others[: min(args.top, 10)])
    return 0


if __name__ == "__main__":
    sys.exit(main())
