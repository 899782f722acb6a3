#!/usr/bin/env python3
"""An independent reader and writer of the action shape data file, with
Python's struct module: `dump FILE` prints one line per item, `copy IN OUT`
reads IN and writes it again as OUT."""
import struct
import sys


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise ValueError("truncated at %d" % self.at)
        values = struct.unpack_from(fmt, self.data, self.at)
        self.at += size
        return values

    def u16(self):
        return self.take("<H")[0]

    def vec(self):
        return list(self.take("<3i"))

    def box(self):
        return [self.vec(), self.vec()]

    def string(self):
        n = self.u16()
        return bytes(self.take("<%ds" % n)[0]).decode("latin-1")


def read(data):
    r = Reader(data)
    shape = {"origin": r.vec(), "bounds": r.box()}
    shape["names"] = [r.string() for _ in range(r.u16())]
    shape["tracks"] = []
    for _ in range(r.u16()):
        track = {"name": r.string(), "frames": []}
        for _ in range(r.u16()):
            offset = r.vec()
            count = r.u16()
            track["frames"].append({"offset": offset, "boxes": [r.box() for _ in range(count)] if count else None})
        shape["tracks"].append(track)
    if r.at != len(data):
        raise ValueError("%d bytes after the data" % (len(data) - r.at))
    return shape


def write(shape):
    out = bytearray()
    vec = lambda v: out.extend(struct.pack("<3i", *v))

    def string(s):
        b = s.encode("latin-1")
        out.extend(struct.pack("<H", len(b)) + b)

    vec(shape["origin"])
    for v in shape["bounds"]:
        vec(v)
    out.extend(struct.pack("<H", len(shape["names"])))
    for n in shape["names"]:
        string(n)
    out.extend(struct.pack("<H", len(shape["tracks"])))
    for t in shape["tracks"]:
        string(t["name"])
        out.extend(struct.pack("<H", len(t["frames"])))
        for f in t["frames"]:
            vec(f["offset"])
            boxes = f["boxes"] or []
            out.extend(struct.pack("<H", len(boxes)))
            for b in boxes:
                vec(b[0])
                vec(b[1])
    return bytes(out)


def dump(shape):
    v = lambda x: "%d,%d,%d" % tuple(x)
    lines = ["origin " + v(shape["origin"]), "bounds " + v(shape["bounds"][0]) + " " + v(shape["bounds"][1])]
    lines += ["name " + n for n in shape["names"]]
    for t in shape["tracks"]:
        lines.append("track %s %d" % (t["name"], len(t["frames"])))
        for f in t["frames"]:
            if f["boxes"] is None:
                lines.append(" frame %s null" % v(f["offset"]))
            else:
                lines.append(" frame %s %d" % (v(f["offset"]), len(f["boxes"])))
                lines += ["  box %s %s" % (v(b[0]), v(b[1])) for b in f["boxes"]]
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    data = open(sys.argv[2], "rb").read()
    if sys.argv[1] == "dump":
        sys.stdout.write(dump(read(data)))
    else:
        open(sys.argv[3], "wb").write(write(read(data)))
