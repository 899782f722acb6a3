#!/usr/bin/env python3
"""Peers of the navigation suites.

  nav_peer.py tile OUTDIR       writes tile_le.bin and tile_be.bin: one tile
                                blob packed with struct in both byte orders
  nav_peer.py geometry OUTFILE  writes convex-polygon cases with the answers
                                shapely gives (containment, distances,
                                segment clipping, overlap)
  nav_peer.py hash OUTFILE      writes "key hash" lines of the 64-bit mix
                                the search's node pool buckets with
  nav_peer.py reach IN OUT      reads "n ref", "e from to" and "q from to"
                                lines and writes 1 or 0 per query: whether
                                networkx finds a directed path
  nav_peer.py corridor IN OUT   "path ax az bx bz | poly | poly ...": the
                                shortest path inside the polygons' union
                                (shapely visibility graph), its corners;
                                "ray ax az bx bz | poly": the part of the
                                segment from a that stays inside, as t
  nav_peer.py carved IN OUT     "tile x0 z0 x1 z1", "plane nx nz d" lines (a
                                footprint: n . p + d <= 0) and "poly x z ..."
                                lines: writes the union's area, the summed
                                pairwise overlaps and the area of the union's
                                difference from the tile minus the footprint
"""
import random
import struct
import sys


def tile(order):
    e = order
    out = b""
    # header: magic, version, tileX, tileY, reserved, counts, bounds, quant
    out += struct.pack(e + "IiiiIiiiiii", 0x444E4156, 16, 3, -2, 0xA5A5A5A5, 2, 4, 2, 1, 4, 4)
    out += struct.pack(e + "3f3ff", 0.0, -1.0, 0.0, 4.0, 1.0, 4.0, 2.0)
    for v in [(0, 0, 0), (0, 0, 4), (4, 0, 4), (4, 0, 0)]:
        out += struct.pack(e + "3f", *v)
    # polygons: indices, neighbours, area flags, vertex count, area, padding
    out += struct.pack(e + "6H6HIBB2B", 0, 1, 2, 0, 0, 0, 0x8004, 0x8002, 2, 0, 0, 0, 1, 3, 0, 0x11, 0x22)
    out += struct.pack(e + "6H6HIBB2B", 0, 2, 3, 0, 0, 0, 1, 0x8000, 0x8006, 0, 0, 0, 8, 3, 3, 0x11, 0x22)
    # polygon details: vertex base, triangle base, vertex count, triangle count
    out += struct.pack(e + "IIHH", 0, 0, 1, 3)
    out += struct.pack(e + "IIHH", 1, 3, 0, 1)
    out += struct.pack(e + "3f", 1.5, 0.25, 2.5)
    for t in [(0, 1, 3, 1), (1, 2, 3, 1), (2, 0, 3, 1), (0, 1, 2, 21)]:
        out += struct.pack(e + "4H", *t)
    # tree: an inner node over two leaves, then the trailing node
    out += struct.pack(e + "6Hi", 0, 0, 0, 8, 4, 8, -3)
    out += struct.pack(e + "6Hi", 0, 0, 0, 8, 4, 8, 0)
    out += struct.pack(e + "6Hi", 0, 0, 0, 8, 4, 8, 1)
    out += struct.pack(e + "6Hi", 0, 0, 0, 0, 0, 0, 0)
    assert len(out) == 316
    return out


def geometry(path):
    from shapely.geometry import LineString, MultiPoint, Point
    from shapely.geometry.polygon import orient

    rng = random.Random(221)
    lines = []

    def hull(dx=0.0, dz=0.0):
        while True:
            pts = [(dx + rng.uniform(-5, 5), dz + rng.uniform(-5, 5)) for _ in range(rng.randint(3, 9))]
            h = MultiPoint(pts).convex_hull
            if h.geom_type == "Polygon" and h.area > 0.5:
                # The navigation winding is clockwise in (x, z).
                return orient(h, sign=-1.0)

    def coords(poly):
        c = list(poly.exterior.coords)[:-1]
        return " ".join("%r %r" % (x, z) for x, z in c), len(c)

    for _ in range(150):
        a = hull()
        text, n = coords(a)
        lines.append("P %d %s" % (n, text))
        for _ in range(6):
            p = Point(rng.uniform(-6, 6), rng.uniform(-6, 6))
            if a.exterior.distance(p) < 1e-3:
                continue
            lines.append("Q %r %r %d" % (p.x, p.y, 1 if a.covers(p) else 0))
        for _ in range(4):
            s0 = (rng.uniform(-7, 7), rng.uniform(-7, 7))
            s1 = (rng.uniform(-7, 7), rng.uniform(-7, 7))
            seg = LineString([s0, s1])
            p = Point(rng.uniform(-7, 7), rng.uniform(-7, 7))
            lines.append("S %r %r %r %r %r %r %r" % (s0[0], s0[1], s1[0], s1[1], p.x, p.y, seg.distance(p) ** 2))
            cut = seg.intersection(a)
            if 0 < cut.length <= 1e-3 or (cut.length == 0 and seg.distance(a) < 1e-3):
                continue
            if cut.length > 1e-3:
                t = sorted(seg.project(Point(c)) / seg.length for c in cut.coords)
                lines.append("X %r %r %r %r 1 %r %r" % (s0[0], s0[1], s1[0], s1[1], t[0], t[-1]))
            else:
                lines.append("X %r %r %r %r 0 0 0" % (s0[0], s0[1], s1[0], s1[1]))
        b = hull(rng.uniform(-9, 9), rng.uniform(-9, 9))
        area = a.intersection(b).area
        if 0 < area <= 1e-3 or (area == 0 and a.distance(b) < 1e-3):
            continue
        text, n = coords(b)
        lines.append("O %d %s %d" % (n, text, 1 if area > 1e-3 else 0))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def carved(inpath, outpath):
    from shapely.geometry import Polygon, box
    from shapely.ops import unary_union

    tile = None
    footprint = box(-1e4, -1e4, 1e4, 1e4)
    polys = []
    with open(inpath) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "tile":
                tile = box(*map(float, w[1:5]))
            elif w[0] == "plane":
                nx, nz, d = map(float, w[1:4])
                # The half-plane as a large polygon: a point on the line, its
                # direction, and far along the inside.
                px, pz = -d * nx, -d * nz
                dx, dz = -nz, nx
                far = 1e4
                footprint = footprint.intersection(Polygon([
                    (px + dx * far, pz + dz * far), (px - dx * far, pz - dz * far),
                    (px - dx * far - nx * far, pz - dz * far - nz * far),
                    (px + dx * far - nx * far, pz + dz * far - nz * far)]))
            elif w[0] == "poly":
                v = list(map(float, w[1:]))
                polys.append(Polygon(list(zip(v[0::2], v[1::2]))))
    union = unary_union(polys)
    overlap = 0.0
    for i in range(len(polys)):
        for j in range(i + 1, len(polys)):
            overlap += polys[i].intersection(polys[j]).area
    expected = tile.difference(footprint)
    with open(outpath, "w") as f:
        f.write("%r %r %r %r\n" % (union.area, overlap, union.symmetric_difference(expected).area, expected.area))


def wang_hash(k):
    m = (1 << 64) - 1
    k = (~k + (k << 18)) & m
    k ^= k >> 31
    k = (k * 21) & m
    k ^= k >> 11
    k = (k * 65) & m
    k ^= k >> 22
    return k


def hashes(path):
    rng = random.Random(222)
    keys = [0, 1, 0xFFFF, 0x10000, 1 << 48, (0xFFFF << 48) | (0xFFFFFFF << 20) | 0xFFFF, (1 << 64) - 1]
    keys += [rng.getrandbits(64) for _ in range(20)]
    with open(path, "w") as f:
        for k in keys:
            f.write("%d %d\n" % (k, wang_hash(k)))


def reach(inpath, outpath):
    import networkx as nx

    g = nx.DiGraph()
    queries = []
    with open(inpath) as f:
        for line in f:
            w = line.split()
            if w[0] == "n":
                g.add_node(int(w[1]))
            elif w[0] == "e":
                g.add_edge(int(w[1]), int(w[2]))
            elif w[0] == "q":
                queries.append((int(w[1]), int(w[2])))
    with open(outpath, "w") as f:
        for a, b in queries:
            f.write("%d\n" % (1 if nx.has_path(g, a, b) else 0))


def corridor(inpath, outpath):
    import heapq
    import math

    from shapely.geometry import LineString, Point, Polygon
    from shapely.ops import unary_union

    def polys(parts):
        out = []
        for part in parts:
            v = [float(x) for x in part.split()]
            out.append(Polygon(list(zip(v[0::2], v[1::2]))))
        return unary_union(out)

    lines = []
    with open(inpath) as f:
        for line in f:
            head, *parts = line.split("|")
            w = head.split()
            a = (float(w[1]), float(w[2]))
            b = (float(w[3]), float(w[4]))
            area = polys(parts)
            if w[0] == "ray":
                seg = LineString([a, b])
                inside = area.intersection(seg)
                pieces = list(getattr(inside, "geoms", [inside]))
                t = 0.0
                for piece in pieces:
                    if piece.distance(Point(a)) < 1e-9:
                        t = piece.length / seg.length
                lines.append("%.9g" % min(t, 1.0))
                continue
            grown = area.buffer(1e-6)
            rings = [area.exterior] + list(area.interiors)
            nodes = [a, b] + [c for r in rings for c in list(r.coords)[:-1]]
            dist = {0: 0.0}
            prev = {}
            heap = [(0.0, 0)]
            done = set()
            while heap:
                d, i = heapq.heappop(heap)
                if i in done:
                    continue
                done.add(i)
                if i == 1:
                    break
                for j in range(len(nodes)):
                    if j in done or nodes[j] == nodes[i]:
                        continue
                    if not grown.covers(LineString([nodes[i], nodes[j]])):
                        continue
                    nd = d + math.dist(nodes[i], nodes[j])
                    if nd < dist.get(j, math.inf) - 1e-12:
                        dist[j] = nd
                        prev[j] = i
                        heapq.heappush(heap, (nd, j))
            chain = [1]
            while chain[-1] != 0:
                chain.append(prev[chain[-1]])
            pts = [nodes[i] for i in reversed(chain)]
            # Drop points where the path goes straight on.
            kept = [pts[0]]
            for k in range(1, len(pts) - 1):
                p, q, r = kept[-1], pts[k], pts[k + 1]
                cross = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
                if abs(cross) > 1e-7:
                    kept.append(q)
            kept.append(pts[-1])
            lines.append(" ".join("%.9g %.9g" % q for q in kept))
    with open(outpath, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if sys.argv[1] == "carved":
        carved(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "tile":
        with open(sys.argv[2] + "/tile_le.bin", "wb") as f:
            f.write(tile("<"))
        with open(sys.argv[2] + "/tile_be.bin", "wb") as f:
            f.write(tile(">"))
    elif sys.argv[1] == "geometry":
        geometry(sys.argv[2])
    elif sys.argv[1] == "hash":
        hashes(sys.argv[2])
    elif sys.argv[1] == "corridor":
        corridor(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "reach":
        reach(sys.argv[2], sys.argv[3])
    else:
        sys.exit(2)
