#!/usr/bin/python3
"""Writes the seeds of fuzz_fonts: stored fonts in the stream layout (the
first byte 0 plain, 2 swapped) and rich-text strings (first byte 1, UTF-16LE).
The font seeds embed small fonts made with fontTools (python3-fonttools): DejaVu
Sans subset to a few glyphs, the same without its family name, and one whose
character map points past its glyphs; without fontTools, a truncated file.
Run with the system python (/usr/bin/python3), which has fontTools."""
import os
import struct
import subprocess
import sys
import tempfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "fuzz_fonts")
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def align(b):
    return b + b"\0" * (-len(b) % 4)


def string(text, e):
    raw = text.encode()
    return align(struct.pack(e + "i", len(raw)) + raw)


def pptr(e):
    return struct.pack(e + "iq", 0, 0)


def font(e, data, names, convert_case=-2, rects=0, size=16.0, mode=0):
    b = string("Fuzz", e)
    b += struct.pack(e + "f", 1.0) + pptr(e) + struct.pack(e + "f", size) + pptr(e)
    b = align(b)
    b += struct.pack(e + "ifiii", 0, 1.0, 0, 1, convert_case)
    b += struct.pack(e + "i", rects)
    for i in range(rects):
        b += align(struct.pack(e + "I9f", 65 + i, 0, 0, 0.1, 0.1, 0, 10, 8, -10, 9) + b"\0")
    b += struct.pack(e + "i", 1) + struct.pack(e + "HHf", 65, 86, -1.0)
    b = align(b + struct.pack(e + "f", 0.1))
    b += align(struct.pack(e + "i", len(data)) + data)
    b += struct.pack(e + "ffI", 0.0, 0.0, 0)
    b += struct.pack(e + "i", len(names)) + b"".join(string(n, e) for n in names)
    b = align(b + struct.pack(e + "i", 0))
    b += struct.pack(e + "i", mode)
    return b


def small_font():
    try:
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "sub.ttf")
            subprocess.run([sys.executable, "-m", "fontTools.subset", DEJAVU, "--text=Ag~W",
                            "--output-file=" + out], check=True, capture_output=True)
            return open(out, "rb").read()
    except Exception:
        return open(DEJAVU, "rb").read()[:3000]


def crafted(sub, edit):
    """The subset font changed by `edit` (a TTFont), or None without fontTools."""
    try:
        import io
        from fontTools.ttLib import TTFont
        font = TTFont(io.BytesIO(sub))
        edit(font)
        out = io.BytesIO()
        font.save(out)
        return out.getvalue()
    except Exception:
        return None


def drop_family(font):
    font["name"].names = [n for n in font["name"].names if n.nameID not in (1, 16)]


def map_past_glyphs(font):
    order = font.getGlyphOrder()
    for table in font["cmap"].tables:
        table.cmap[0x42] = order[-1]
    font["maxp"].numGlyphs = 2


def main():
    os.makedirs(OUT, exist_ok=True)
    sub = small_font()
    seeds = {
        "font-plain": b"\0" + font("<", sub, ["DejaVu Sans"]),
        "font-swapped": b"\2" + font(">", sub, ["DejaVu Sans"]),
        "font-mono": b"\0" + font("<", sub, ["X Bold Italic"], mode=2),
        "font-no-names": b"\0" + font("<", sub, []),
        "font-junk-data": b"\0" + font("<", b"\x01\x02" * 40, ["Nope"]),
        "font-bitmap": b"\0" + font("<", b"", [], convert_case=0, rects=3),
        "font-nan-size": b"\0" + font("<", sub, ["A"], size=float("nan")),
        "markup": b"\1" + "a<b>b</b><color=#ff000080>c</color><size=20>d</size><quad size=9 x=0.5>".encode("utf-16-le"),
        "markup-bad": b"\1" + "<b><i>x</b></i><quad".encode("utf-16-le"),
    }
    nameless = crafted(sub, drop_family)
    if nameless is not None:
        seeds["font-no-family"] = b"\0" + font("<", nameless, ["Stored"])
    broken = crafted(sub, map_past_glyphs)
    if broken is not None:
        seeds["font-cmap-past-glyphs"] = b"\0" + font("<", broken, ["X"])
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
