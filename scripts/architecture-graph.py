#!/usr/bin/env python3
"""Folds CMake's target graph (cmake --graphviz) into the tree's layers:
one node per layer (platform/, Runtime/, Classes/, engine-api/, game/,
the plug-ins, the data writers) and one per program,
linked where any target of one links a target of the other. Writes dot text
to standard output; third-party libraries and test targets are left out."""

import re
import sys
from collections import defaultdict

LAYERS = [
    # (target name pattern, node, cluster)
    (r"^platform_", "platform/", "engine"),
    (r"^runtime_", "Runtime/", "engine"),
    (r"^classes", "Classes/", "shell"),
    (r"^engine_api", "engine-api/", "managed"),
    (r"^game_", "game/", "game"),
    (r"^plugins_", "Libraries/Plugins/iOS/", "shell"),
    (r"^tools_datawriter$", "tools/datawriter/", "programs"),
    (r"^tools_sample_data", "tools/sample-data/", "programs"),
    (r"^zazav(_[a-z_]+)?$", None, "programs"),
]
CLUSTERS = {
    "engine": "native engine",
    "shell": "application shell and plug-ins",
    "managed": "managed engine API",
    "game": "the game",
    "programs": "programs",
}


def group(name):
    for pattern, node, cluster in LAYERS:
        m = re.match(pattern, name)
        if not m:
            continue
        return (node or name), cluster
    return None


def main():
    text = open(sys.argv[1]).read()
    names = dict(re.findall(r'"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', text))
    nodes = {}
    edges = set()
    for node_id, name in names.items():
        g = group(name)
        if g:
            nodes[g[0]] = g[1]
    for a, b in re.findall(r'"(node\d+)"\s*->\s*"(node\d+)"', text):
        ga, gb = group(names.get(a, "")), group(names.get(b, ""))
        if ga and gb and ga[0] != gb[0]:
            edges.add((ga[0], gb[0]))
    by_cluster = defaultdict(list)
    for node, cluster in nodes.items():
        by_cluster[cluster].append(node)
    out = ['digraph "Zazav" {', "  rankdir=BT;", '  node [shape=box, fontname="sans", fontsize=11];',
           '  edge [color="#777777", arrowsize=0.6];']
    for i, (cluster, label) in enumerate(CLUSTERS.items()):
        out.append('  subgraph cluster_%d { label="%s"; fontname="sans"; color="#bbbbbb";' % (i, label))
        for node in sorted(by_cluster[cluster]):
            out.append('    "%s";' % node)
        out.append("  }")
    for a, b in sorted(edges):
        out.append('  "%s" -> "%s";' % (a, b))
    out.append("}")
    print("\n".join(out))


if __name__ == "__main__":
    main()
