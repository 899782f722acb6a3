#!/usr/bin/python3
"""A second text layout, written from the layout's description alone, with
glyph metrics from FreeType (python3-freetype) on the installed DejaVu Sans
and Liberation Sans. It writes the golden tables the C++ layout is compared
with (wrapping, tabs, alignments, kerning, markup, image quads, the height
limit, and the script-side generator's best fit and anchor placement), or
checks that a table still equals what it computes.

    text_layout_peer.py --write FILE
    text_layout_peer.py --check FILE

Table format, one record a line, cases one after another:
    case NAME / font PATH / settings key=value ... / kern FIRST SECOND VALUE /
    text CODE ... / metrics ascent descent linespacing fontsize padding /
    count N / fits 0|1 / rect x y w h / vertices x y ... / carets x y ... /
    widths w ... / lines start height top ... / end
The glyph cache's conventions it follows: a glyph of size s is rendered at
s x 64 / 64 points at 72 dpi without hinting (synthetic bold and italic by
FreeType's transform), its quad is the bitmap with the font's one-pixel
padding on each side, its advance the rounded horizontal advance; a
dynamic font's ascent and line spacing are the face's at its own size, its
descent 0.
"""
import argparse
import math
import sys

import freetype

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
LIBERATION = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
FONT_SIZE = 16  # the font asset's own size
PADDING = 1
FLT_MAX = 3.4028234663852886e38


def f32(v):
    import struct
    return struct.unpack("f", struct.pack("f", v))[0]


class Face:
    def __init__(self, path):
        self.face = freetype.Face(path)
        self.cache = {}
        self.face.set_pixel_sizes(FONT_SIZE, 0)
        upem = float(self.face.units_per_EM or 1)
        ppem = float(self.face.size.y_ppem)
        self.ascent = f32(f32(float(self.face.ascender) * ppem) / upem)
        self.line_spacing = f32(f32(float(self.face.height) * ppem) / upem)
        self.descent = 0.0

    def glyph(self, code, size, style, scale=1.0):
        """vert (x, y, w, h) and advance of a glyph at a size, style and pixel scale."""
        key = (code, size, style, scale)
        if key in self.cache:
            return self.cache[key]
        face = self.face
        m = freetype.Matrix(0x10000, 0, 0, 0x10000)
        if style & 1:
            m.xx = 0x14000
        if style & 2:
            m.xy = 0x4000
        face.set_transform(m, freetype.Vector(0, 0))
        face.set_char_size(0, int(size * scale * 64.0), 72, 72)
        index = face.get_char_index(code)
        if index == 0:
            result = ((0.0, 0.0, 0.0, 0.0), 0.0)
        else:
            face.load_glyph(index, freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_RENDER)
            g = face.glyph
            w, h = g.bitmap.width, g.bitmap.rows
            k = f32(1.0 / scale)
            pad = f32(PADDING / scale)
            advance = math.floor(f32(k * f32(g.metrics.horiAdvance / 64.0)) + 0.5)
            vert = (f32(g.bitmap_left * k) - pad, f32(g.bitmap_top * k) + pad, f32(w * k) + 2 * pad,
                    -f32(h * k) - 2 * pad)
            result = (vert, float(advance))
        self.cache[key] = result
        return result


# ---- markup ----

TAGS = ["b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"]
BITS = [1, 2, 4, 8, 16, 32]
CLOSE = 0x8000


def low(c):
    c &= 0xFF
    return c + 32 if 65 <= c <= 90 else c


def parse_tag_name(text, p):
    if text[p] != ord("<") or p + 1 >= len(text):
        return -1, p, False
    closing = text[p + 1] == ord("/")
    start = p + 1 + (1 if closing else 0)
    for number, name in enumerate(TAGS):
        q = start
        ok = True
        for ch in name:
            if q >= len(text) or low(text[q]) != ord(ch):
                ok = False
                break
            q += 1
        if not ok or q >= len(text):
            continue
        if (not closing and text[q] == ord("=")) or (text[q] == ord(" ") and name == "quad") or text[q] == ord(">"):
            return number, q, closing
    return -1, p, False


def parse_value(text, p, stop_at_blank):
    if p >= len(text) or text[p] != ord("="):
        return "", p
    p += 1
    value = ""
    stops = (ord(">"), ord(" ")) if stop_at_blank else (ord(">"),)
    while p < len(text) and text[p] not in stops:
        value += chr(text[p] & 0xFF)
        p += 1
    if len(value) > 2 and value[0] == value[-1] and value[0] in "'\"":
        value = value[1:-1]
    return value, p


def parse_colour(value):
    v = value.strip()
    if v.startswith("#") and len(v) in (7, 9) and all(c in "0123456789abcdefABCDEF" for c in v[1:]):
        parts = [int(v[i:i + 2], 16) for i in range(1, len(v), 2)]
        return tuple(parts + [255] * (4 - len(parts)))
    return (255, 255, 255, 255)


def to_int(value):
    digits = ""
    for i, c in enumerate(value):
        if c.isdigit() or (i == 0 and c in "+-"):
            digits += c
        else:
            break
    try:
        return int(digits)
    except ValueError:
        return 0


def new_change(position, flags):
    return {"position": position, "length": 0, "flags": flags, "colour": (255, 255, 255, 255), "size": 0,
            "material": 0, "rect": [0.0, 0.0, 1.0, 1.0]}


def parse_quad(text, p, change):
    while p < len(text) and text[p] != ord(">"):
        number = -1
        for n, name in enumerate(TAGS):
            q = p
            ok = True
            for ch in name:
                if q >= len(text) or low(text[q]) != ord(ch):
                    ok = False
                    break
                q += 1
            if ok and q < len(text) and text[q] == ord("="):
                number = n
                break
        if number < 0:
            p += 1
            continue
        p = q
        if number == 2:
            change["flags"] |= 4
            value, p = parse_value(text, p, True)
            change["colour"] = parse_colour(value)
        # Inside an image every value stops at a blank: the attributes after
        # a size (its 20 units high and 10 wide for width 0.5) need it.
        elif number == 3:
            change["flags"] |= 8
            value, p = parse_value(text, p, True)
            change["size"] = to_int(value)
        elif number == 4:
            change["flags"] |= 16
            value, p = parse_value(text, p, True)
            change["material"] = to_int(value)
        elif number >= 6:
            value, p = parse_value(text, p, True)
            try:
                change["rect"][number - 6] = f32(float(value))
            except ValueError:
                pass
    return p


def parse_rich_text(text):
    changes = []
    p = 0
    while p < len(text):
        number, q, closing = parse_tag_name(text, p)
        if number < 0:
            p += 1
            continue
        s = p
        p = q
        flags = BITS[number] if number < 6 else CLOSE
        change = new_change(s, flags)
        if closing:
            change["flags"] |= CLOSE
        elif number == 2:
            value, p = parse_value(text, p, False)
            change["colour"] = parse_colour(value)
        elif number in (3, 4):
            value, p = parse_value(text, p, False)
            change["size" if number == 3 else "material"] = to_int(value)
        elif number == 5:
            p = parse_quad(text, p, change)
        change["length"] = p - s + 1
        changes.append(change)
        if number == 5:
            close = dict(change)
            close["flags"] = change["flags"] | CLOSE
            close["length"] = 0
            changes.append(close)
        p += 1
    stack = []
    for c in changes:
        if not c["flags"] & CLOSE:
            stack.append(c["flags"])
        elif stack and stack[-1] == c["flags"] & ~CLOSE:
            stack.pop()
        else:
            return []
    return changes if not stack else []


# ---- layout ----

class Layout:
    def __init__(self, face, text, s, kerning):
        self.face, self.text, self.s, self.kerning = face, text, s, kerning
        requested = s["size"] or FONT_SIZE
        self.base = math.floor(requested * s["ratio"] + 0.5)
        self.stack = [{"style": s["style"], "colour": (255, 255, 255, 255), "size": self.base, "material": 0}]

    def R(self, v):
        if not self.s["rounding"]:
            return v
        scale = self.s["pixelscale"]
        return math.floor(v * scale + 0.5) / scale

    def scaled(self, m, size):
        if size != 0:
            return m * min(size, 500) / FONT_SIZE
        return m

    def prepare(self):
        s = self.s
        self.changes = parse_rich_text(self.text) if s["rich"] else []
        self.material_count = 1
        for c in self.changes:
            if c["flags"] & 8 and not c["flags"] & CLOSE:
                c["size"] = int(c["size"] * s["tagscale"] * s["ratio"]) if c["size"] != 0 else int(
                    self.base * s["tagscale"])
            if c["flags"] & (16 | 32) and not c["flags"] & CLOSE:
                if not 0 <= c["material"] <= 7:
                    c["material"] = 0
                self.material_count = max(self.material_count, c["material"] + 1)
        space = self.face.glyph(32, self.base, s["style"], s["pixelscale"])[1]
        self.tab_width = int(s["tabsize"] * (space if space != 0 else 4))
        self.count = min(len(self.text), 16382)
        n = self.count + 1
        self.carets = [(0.0, 0.0)] * n
        self.widths = [0.0] * n
        self.sizes = [0.0] * n
        self.vertices = []
        self.lines = []
        self.fits = True
        self.pen_x = self.pen_y = 0.0
        self.prev = -1
        self.line_start = self.word_start = self.last_visible = 0
        self.blanks = 0
        self.line_width = self.word_width = self.word_start_x = self.max_width = 0.0
        self.prev_descent = 0.0
        self.top, self.bottom = FLT_MAX, 0.0
        self.next_change = 0

    def top_format(self):
        return self.stack[-1]

    def quad(self, x0, y0, x1, y1):
        self.vertices += [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]

    def hidden(self):
        self.quad(self.pen_x, self.pen_y, self.pen_x, self.pen_y)

    def apply_changes(self):
        while self.next_change < len(self.changes) and self.changes[self.next_change]["position"] <= self.i:
            c = self.changes[self.next_change]
            start, length = self.i, c["length"]
            if c["flags"] & CLOSE:
                self.stack.pop()
            else:
                f = dict(self.stack[-1])
                if c["flags"] & 1:
                    f["style"] |= 1
                if c["flags"] & 2:
                    f["style"] |= 2
                if c["flags"] & 4:
                    f["colour"] = c["colour"]
                if c["flags"] & 8:
                    f["size"] = c["size"]
                if c["flags"] & 16:
                    f["material"] = c["material"]
                self.stack.append(f)
            if c["flags"] & 32 and not c["flags"] & CLOSE:
                h = self.R(self.top_format()["size"])
                if h == 0:
                    h = self.R(FONT_SIZE or self.face.ascent)
                rx, ry, rw, rh = c["rect"]
                w = self.R(h * rw / rh)
                self.quad(self.pen_x, self.pen_y - h, self.pen_x + w, self.pen_y)
                i = self.i
                self.carets[i] = (self.pen_x, self.pen_y)
                self.widths[i] = w
                self.sizes[i] = h
                if self.blanks > 0:
                    self.blanks = 0
                    self.word_start = i
                    self.word_start_x = self.pen_x
                if self.s["wrap"] > 0 and self.pen_x + w > self.s["wrap"]:
                    if not self.wrap():
                        return False
                self.word_width += w
                self.pen_x += w
                self.line_width += w
                self.prev = 0
                self.i += 1
            while self.i < start + length and self.i < self.count:
                self.hidden()
                self.carets[self.i] = (self.pen_x, self.pen_y)
                self.widths[self.i] = 0.0
                self.sizes[self.i] = 0.0
                self.i += 1
            self.next_change += 1
        if self.i < len(self.sizes):
            self.sizes[self.i] = self.top_format()["size"]
        return True

    def run(self):
        self.i = 0
        while self.i <= self.count:
            if not self.apply_changes():
                return False
            if self.i > self.count:
                break
            c = self.text[self.i] if self.i < self.count else 10
            size = self.top_format()["size"]
            self.carets[self.i] = (self.pen_x, self.pen_y - self.R(self.scaled(self.face.ascent, size)))
            if c == 9:
                ok = self.tab()
            elif c == 32:
                self.space()
                ok = True
            elif c == 10:
                ok = self.break_line()
            else:
                ok = self.glyph(c)
            if not ok:
                return False
            self.i += 1
        return self.fits

    def glyph(self, c):
        f = self.top_format()
        (vx, vy, vw, vh), advance = self.face.glyph(c, f["size"], f["style"], self.s["pixelscale"])
        a = self.R(advance)
        self.widths[self.i] = a
        if vw == 0:
            vw, vh = a, 0.0
        left, right = self.R(vx), self.R(vx + vw)
        top, bottom = self.R(-vy), self.R(-(vy + vh))
        if self.kerning and self.prev != -1:
            k = self.kerning.get((self.prev & 0xFFFF, c & 0xFFFF))
            if k is not None:
                if self.base != 0 and f["size"] != 0:
                    k = k * (f["size"] / FONT_SIZE)
                k = self.R(k)
                self.pen_x += k
                self.line_width += k
                self.word_width += k
        self.quad(self.pen_x + left, self.pen_y + top, self.pen_x + right, self.pen_y + bottom)
        if self.blanks > 0:
            self.blanks = 0
            self.word_start = self.i
            self.word_start_x = self.pen_x
        if self.s["wrap"] > 0 and self.pen_x + a > self.s["wrap"]:
            if not self.wrap():
                return False
        self.word_width += a
        self.pen_x += a
        self.line_width += a
        self.prev = c
        return True

    def space(self):
        f = self.top_format()
        a = self.R(self.face.glyph(32, f["size"], f["style"], self.s["pixelscale"])[1])
        self.quad(self.pen_x, self.pen_y, self.pen_x + a, self.pen_y)
        self.widths[self.i] = a
        if self.blanks == 0:
            self.last_visible = self.i - 1
        self.blanks += 1
        self.line_width += a
        self.word_width = 0.0
        self.pen_x += a

    def tab(self):
        if self.blanks == 0:
            self.last_visible = self.i
        self.blanks += 1
        if self.tab_width == 0:
            # A zero tab width: a zero-width blank.
            self.widths[self.i] = 0.0
            self.hidden()
            self.word_width = 0.0
            return True
        t = math.floor(self.pen_x / self.tab_width)
        stop = self.R((t + 1) * self.tab_width)
        self.widths[self.i] = stop - self.pen_x
        self.pen_x = stop
        self.line_width = stop
        self.hidden()
        self.word_width = 0.0
        if self.s["wrap"] > 0 and self.s["wrap"] < (t + 1) * self.tab_width:
            return self.wrap()
        return True

    def break_line(self):
        i = self.i
        self.hidden()
        self.widths[i] = 0.0
        self.align(self.line_start, i - 1, i)
        self.max_width = max(self.max_width, self.line_width)
        if not self.finish(self.line_start, i + 1):
            return False
        self.pen_x = self.line_width = 0.0
        self.blanks = 0
        self.line_start = self.word_start = self.last_visible = i + 1
        return True

    def wrap(self):
        i = self.i
        if self.word_start == self.line_start:
            self.word_start = i
            self.word_width = 0.0
            self.word_start_x = self.pen_x
            self.last_visible = i - 1
            self.fits = False
        self.align(self.line_start, self.last_visible, self.word_start - 1)
        self.max_width = max(self.max_width, self.word_start_x)
        before = self.pen_y
        if not self.finish(self.line_start, self.word_start):
            return False
        self.offset(self.word_start, i, -self.word_start_x, self.pen_y - before)
        self.pen_x -= self.word_start_x
        self.line_width = self.word_width
        self.line_start = self.word_start
        self.word_start_x = 0.0
        self.last_visible = self.word_start
        return True

    def offset(self, s, e, dx, dy):
        for k in range(s, e + 1):
            for v in range(4 * k, min(4 * k + 4, len(self.vertices))):
                self.vertices[v][0] += dx
                self.vertices[v][1] += dy
            if k < len(self.carets):
                self.carets[k] = (self.carets[k][0] + dx, self.carets[k][1] + dy)

    def finish(self, s, e):
        m = int(max(self.sizes[s:e], default=0))
        ascent = self.R(self.scaled(self.face.ascent, m))
        descent = self.R(self.scaled(self.face.descent, m))
        height = self.R(self.scaled(self.face.line_spacing, m))
        if not self.lines:
            advance = self.R(ascent)
        else:
            advance = self.R(self.s["linespacing"] * ((height - (ascent - descent)) + (ascent - self.prev_descent)))
        self.offset(s, e - 1, 0.0, advance)
        self.pen_y += advance
        if self.pen_y - descent > self.s["height"]:
            self.fits = False
            del self.vertices[4 * s + 4:]
            self.carets = self.carets[:s]
            self.widths = self.widths[:s]
            self.sizes = self.sizes[:s]
            return False
        self.top = min(self.top, self.pen_y - ascent)
        self.bottom = max(self.bottom, self.pen_y - descent)
        self.prev_descent = descent
        self.lines.append((self.line_start, int(self.scaled(self.face.line_spacing, m)), self.pen_y - ascent))
        return True

    def align(self, s, v, e):
        if v < s:
            return
        left = self.carets[s][0]
        right = self.carets[v][0] + self.widths[v]
        a = self.s["alignment"]
        if a == 0:
            shift = -self.R(left)
        elif a == 1:
            shift = -self.R((left + right) * 0.5)
        elif a == 2:
            shift = -self.R(right)
        else:
            return
        self.offset(s, e, shift, 0.0)

    def rect(self):
        top, bottom = self.R(self.top), self.R(self.bottom)
        w = self.R(self.max_width)
        a = self.s["alignment"]
        if a == 2:
            return (-w, top, abs(w), bottom - top)
        if a == 1:
            return (-self.R(self.max_width * 0.5), top, w, bottom - top)
        if a == 0:
            return (0.0, top, w, bottom - top)
        return (0.0, top, 0.0, bottom - top)


DEFAULTS = {"size": 0, "ratio": 1.0, "wrap": 0.0, "height": FLT_MAX, "rich": 1, "style": 0, "tagscale": 1.0,
            "linespacing": 1.0, "pixelscale": 1.0, "alignment": 0, "tabsize": 4, "rounding": 1}


def case(name, font, text, kern=None, **settings):
    s = dict(DEFAULTS)
    s.update(settings)
    return {"name": name, "font": font, "text": [ord(c) for c in text], "settings": s, "kern": kern or {}}


CASES = [
    case("empty", DEJAVU, ""),
    case("two_lines", DEJAVU, "a\nb"),
    case("wrap_words", DEJAVU, "The quick brown fox jumps over the lazy dog", wrap=90.0),
    case("wrap_long_word", LIBERATION, "Incomprehensibilities", wrap=60.0),
    case("wrap_first_glyph_too_wide", DEJAVU, "W", wrap=5.0),
    case("space_past_wrap", DEJAVU, "abcd efgh", wrap=39.0),
    case("tabs", DEJAVU, "a\tbb\tccc\td", tabsize=4),
    case("tabs_wrap", LIBERATION, "one\ttwo\tthree", tabsize=8, wrap=60.0),
    case("centre_trailing_spaces", DEJAVU, "ab  \ncdef\n", alignment=1),
    case("right_wrapped", LIBERATION, "right aligned lines wrap here", alignment=2, wrap=80.0),
    case("alignment_other", DEJAVU, "x\nyy", alignment=3),
    case("kerning", LIBERATION, "AVATAR WAVE", kern={(65, 86): -2.4, (86, 65): -1.6, (84, 65): -1.2}),
    case("kerning_sized", DEJAVU, "AV\tAV", kern={(65, 86): -3.0}, size=32),
    case("markup_sizes_colours", DEJAVU, "a<size=24>big</size> <color=#ff000080>red</color> <size=0>z</size>",
         tagscale=1.5),
    case("markup_bold_italic", LIBERATION, "<b>bold</b> and <i>it</i>"),
    case("markup_materials", DEJAVU, "m<material=2>two</material><material=9>x</material>"),
    case("markup_invalid", DEJAVU, "<b>open only"),
    case("markup_plain", DEJAVU, "<b>x</b>", rich=0),
    case("image_quad", LIBERATION, "a<quad size=20 x=0.5 y=0 width=0.5 height=1>b"),
    case("height_limit", DEJAVU, "one\ntwo\nthree\nfour", height=40.0),
    case("line_spacing", LIBERATION, "spaced\nlines\nhere", linespacing=1.5, size=20),
    case("unrounded", DEJAVU, "Soft edges\nat half", rounding=0, size=13),
    case("pixel_scale_2", LIBERATION, "Retina text", pixelscale=2.0, size=15, wrap=50.0),
    case("size_ratio", DEJAVU, "ratio<size=10>x</size>", size=20, ratio=0.7),
]


# ---- the script-side generator: best fit, extents and anchor placement ----

GEN_DEFAULTS = {"size": 0, "scale": 1.0, "linespacing": 1.0, "style": 0, "rich": 1, "bestfit": 0, "min": 10,
                "max": 40, "voverflow": 0, "hoverflow": 0, "updatebounds": 0, "anchor": 0, "width": 0.0,
                "height": 0.0, "pivotx": 0.5, "pivoty": 0.5}


def generator_case(name, font, text, **settings):
    s = dict(GEN_DEFAULTS)
    s.update(settings)
    return {"name": name, "font": font, "text": [ord(c) for c in text], "settings": s}


def populate(c):
    g = c["settings"]
    face = Face(c["font"])
    sf = f32(g["scale"])
    alignment = g["anchor"] % 3 if 0 <= g["anchor"] <= 8 else 0
    width_limit = f32(f32(g["width"] * sf) + f32(0.0001))
    height_limit = f32(f32(g["height"] * sf) + f32(0.0001))
    best_fit = bool(g["bestfit"]) and not (g["voverflow"] == 1 and g["hoverflow"] == 1)
    size = g["size"] or FONT_SIZE
    cap = lambda v: min(math.floor(f32(v * sf)), 500)
    F, lo, hi = cap(size), cap(g["min"]), cap(max(g["min"], g["max"]))
    if best_fit:
        F = max(lo, min(F, hi))
    G = F
    settings = dict(DEFAULTS)
    settings.update({"size": F, "wrap": FLT_MAX if g["hoverflow"] == 1 else width_limit,
                     "height": FLT_MAX if g["voverflow"] == 1 else height_limit, "rich": g["rich"],
                     "style": g["style"], "tagscale": sf, "linespacing": g["linespacing"], "alignment": alignment})

    def trial(size_now):
        settings["ratio"] = f32(size_now / F) if F != 0 else 1.0
        layout = Layout(face, c["text"], settings, {})
        layout.prepare()
        return layout, layout.run()

    trials = [G]
    layout, fits = trial(G)
    while best_fit and lo < hi:
        if fits:
            lo = G
        else:
            hi = G - 1
        G = (lo + hi + 1) // 2
        trials.append(G)
        layout, fits = trial(G)
    rx, ry, rw, rh = layout.rect()
    ew = rw if g["hoverflow"] == 1 and g["updatebounds"] else width_limit
    eh = rh if g["voverflow"] == 1 and g["updatebounds"] else height_limit
    anchor, px, py = g["anchor"], g["pivotx"], g["pivoty"]
    ox = 0.0 if anchor in (0, 3, 6) or anchor > 8 else (ew * 0.5 if anchor in (1, 4, 7) else ew)
    ox -= px * ew
    if anchor in (0, 1, 2):
        oy = -ry
    elif anchor in (3, 4, 5):
        oy = (eh - rh) * 0.5 - ry
    elif anchor in (6, 7, 8):
        oy = eh - (ry + rh)
    else:
        oy = 0.0
    oy -= (1 - py) * eh
    ox, oy = math.floor(ox + 0.5), math.floor(oy + 0.5)
    vertices = [(x + ox, -(y + oy)) for x, y in layout.vertices]
    return {"trials": trials, "size": G, "extents": (ew, eh), "vertices": vertices, "count": layout.count}


GENERATOR_CASES = [
    generator_case("best_fit_grows", LIBERATION, "Fit", bestfit=1, size=14, width=300.0, height=60.0, anchor=4),
    generator_case("best_fit_shrinks", DEJAVU, "A longer line that has to wrap into the box", bestfit=1, size=30,
                   min=8, max=30, width=120.0, height=50.0),
    generator_case("best_fit_nothing_fits", DEJAVU, "Overfull text in a tiny box", bestfit=1, size=20, min=12,
                   max=40, width=20.0, height=10.0, anchor=8, pivotx=1.0, pivoty=0.0),
    generator_case("both_overflows_no_best_fit", LIBERATION, "Free\ntext", bestfit=1, size=22, voverflow=1,
                   hoverflow=1, updatebounds=1, anchor=2, pivotx=0.0, pivoty=1.0, width=10.0, height=10.0),
    generator_case("scaled_anchor_middle", LIBERATION, "Scaled centre", size=18, scale=1.5, width=200.0,
                   height=80.0, anchor=4, pivotx=0.5, pivoty=0.5),
]


def compute(c):
    face = Face(c["font"])
    layout = Layout(face, c["text"], c["settings"], c["kern"])
    layout.prepare()
    layout.run()
    return face, layout


def fmt(v):
    return repr(float(v))


def table(cases):
    out = []
    for c in cases:
        face, layout = compute(c)
        out.append("case " + c["name"])
        out.append("font " + c["font"])
        out.append("settings " + " ".join("%s=%s" % (k, fmt(v)) for k, v in sorted(c["settings"].items())))
        for (a, b), v in sorted(c["kern"].items()):
            out.append("kern %d %d %s" % (a, b, fmt(v)))
        out.append("text " + " ".join(str(u) for u in c["text"]))
        out.append("count %d" % layout.count)
        out.append("fits %d" % (1 if layout.fits else 0))
        out.append("materials %d" % layout.material_count)
        out.append("rect " + " ".join(fmt(v) for v in layout.rect()))
        out.append("vertices " + " ".join(fmt(v) for xy in layout.vertices for v in xy))
        out.append("carets " + " ".join(fmt(v) for xy in layout.carets for v in xy))
        out.append("widths " + " ".join(fmt(v) for v in layout.widths))
        out.append("lines " + " ".join("%d %d %s" % (s, h, fmt(t)) for s, h, t in layout.lines))
        out.append("end")
    for c in GENERATOR_CASES:
        r = populate(c)
        out.append("generator " + c["name"])
        out.append("font " + c["font"])
        out.append("settings " + " ".join("%s=%s" % (k, fmt(v)) for k, v in sorted(c["settings"].items())))
        out.append("text " + " ".join(str(u) for u in c["text"]))
        out.append("count %d" % r["count"])
        out.append("trials " + " ".join(str(t) for t in r["trials"]))
        out.append("bestfit %d" % r["size"])
        out.append("extents " + " ".join(fmt(v) for v in r["extents"]))
        out.append("vertices " + " ".join(fmt(v) for xy in r["vertices"] for v in xy))
        out.append("end")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--write", metavar="FILE")
    group.add_argument("--check", metavar="FILE")
    args = parser.parse_args()
    text = table(CASES)
    if args.write:
        with open(args.write, "w") as f:
            f.write(text)
        return 0
    with open(args.check) as f:
        stored = f.read()
    if stored != text:
        a, b = stored.splitlines(), text.splitlines()
        for n, (x, y) in enumerate(zip(a, b)):
            if x != y:
                print("line %d differs:\n  stored   %s\n  computed %s" % (n + 1, x[:200], y[:200]))
                break
        else:
            print("line counts differ: stored %d, computed %d" % (len(a), len(b)))
        return 1
    print("%d cases equal the stored table" % (len(CASES) + len(GENERATOR_CASES)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
