#!/usr/bin/env python3
"""Draws Linkhora's icons and button bitmaps and writes them into res/.

Standard library only. The output is deterministic, so running the script
again re-creates the committed files byte for byte; --check only compares.

    python3 res/tools/gen_resources.py          # write the files
    python3 res/tools/gen_resources.py --check  # exit 1 if a file differs
"""

import os
import struct
import sys

RES_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# The 16-colour Windows palette, in its usual order.
VGA = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

# Glyph bitmaps: the bottom-left pixel's colour is see-through (clFuchsia).
GLYPH_KEY = FUCHSIA

# One letter per palette index for the hand-drawn templates; '.' = leave.
LETTERS = {
    "K": BLACK, "M": MAROON, "G": GREEN, "O": OLIVE, "N": NAVY, "P": PURPLE,
    "T": TEAL, "S": SILVER, "D": GRAY, "R": RED, "L": LIME, "Y": YELLOW,
    "B": BLUE, "F": FUCHSIA, "A": AQUA, "W": WHITE,
}


class Canvas:
    """Pixels are palette indices; None is transparent (icons only)."""

    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def get(self, x, y):
        return self.px[y][x]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def stamp(self, x0, y0, rows):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch != ".":
                    self.set(x0 + dx, y0 + dy, LETTERS[ch])


def disc_mask(w, h, cx, cy, r):
    """Pixels whose centres lie within r of (cx, cy)."""
    return {(x, y) for y in range(h) for x in range(w)
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r}


def edge_of(mask):
    """Mask pixels with a 4-neighbour outside: a thin, 8-connected outline."""
    return {(x, y) for (x, y) in mask
            if any(n not in mask for n in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)))}


# ---------------------------------------------------------------- larger drawings

def scale2x(c):
    """EPX/Scale2x: doubles a pixel drawing, rounding its diagonals off
    instead of making blocks of them."""
    out = Canvas(c.w * 2, c.h * 2)
    for y in range(c.h):
        for x in range(c.w):
            p = c.get(x, y)
            a = c.get(x, y - 1) if y > 0 else p
            b = c.get(x + 1, y) if x + 1 < c.w else p
            cc = c.get(x - 1, y) if x > 0 else p
            d = c.get(x, y + 1) if y + 1 < c.h else p
            e0 = a if (cc == a and cc != d and a != b) else p
            e1 = b if (a == b and a != cc and b != d) else p
            e2 = cc if (d == cc and d != b and cc != a) else p
            e3 = d if (b == d and b != a and d != cc) else p
            out.px[2 * y][2 * x], out.px[2 * y][2 * x + 1] = e0, e1
            out.px[2 * y + 1][2 * x], out.px[2 * y + 1][2 * x + 1] = e2, e3
    return out


def scale3x(c):
    """Scale3x: triples a pixel drawing the same way."""
    out = Canvas(c.w * 3, c.h * 3)

    def at(x, y):
        return c.get(min(max(x, 0), c.w - 1), min(max(y, 0), c.h - 1))

    for y in range(c.h):
        for x in range(c.w):
            a, b, cc = at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1)
            d, e, f = at(x - 1, y), at(x, y), at(x + 1, y)
            g, h, i = at(x - 1, y + 1), at(x, y + 1), at(x + 1, y + 1)
            cells = [e] * 9
            if b != h and d != f:
                cells[0] = d if d == b else e
                cells[1] = b if (d == b and e != cc) or (b == f and e != a) else e
                cells[2] = f if b == f else e
                cells[3] = d if (d == b and e != g) or (d == h and e != a) else e
                cells[5] = f if (b == f and e != i) or (h == f and e != cc) else e
                cells[6] = d if d == h else e
                cells[7] = h if (d == h and e != i) or (h == f and e != g) else e
                cells[8] = f if h == f else e
            for k, v in enumerate(cells):
                out.px[3 * y + k // 3][3 * x + k % 3] = v
    return out


def halve(c):
    """Half size, each 2x2 block taking its most common colour (the top-left
    one of a tie), so the palette stays exact."""
    out = Canvas(c.w // 2, c.h // 2)
    for y in range(out.h):
        for x in range(out.w):
            block = [c.get(2 * x, 2 * y), c.get(2 * x + 1, 2 * y), c.get(2 * x, 2 * y + 1), c.get(2 * x + 1, 2 * y + 1)]
            out.px[y][x] = max(block, key=block.count)
    return out


def at_scale(c, percent):
    """A drawing of the 100% picture at 150% or 200%."""
    if percent == 200:
        return scale2x(c)
    if percent == 150:
        return halve(scale3x(c))
    return c


# ---------------------------------------------------------------- faces

# Right-hand eye (viewer's right) of the 32x32 face, by how far it is shut.
# Each template is drawn at the eye's box: columns 17-22, rows 7-14.
EYE32_OPEN = [
    "......",
    "..KK..",
    ".KKKK.",
    ".KKKK.",
    ".KKKK.",
    ".KKKK.",
    ".KKKK.",
    "..KK..",
]
EYE32 = {
    "open": EYE32_OPEN,
    "half": [
        "......",
        "......",
        "......",
        "......",
        "KKKKKK",
        ".KKKK.",
        ".KKKK.",
        "..KK..",
    ],
    "nearly": [
        "......",
        "......",
        "......",
        "......",
        "......",
        "......",
        "KKKKKK",
        ".KKKK.",
    ],
    "closed": [
        "......",
        "......",
        "......",
        "......",
        "......",
        "......",
        "......",
        "KKKKKK",
    ],
}

SMILE32 = [
    "K................K",
    "KK..............KK",
    ".KK............KK.",
    "..KKK........KKK..",
    "...KKKKKKKKKKKK...",
    ".....KKKKKKKK.....",
]
FROWN32 = [
    "....KKKKKKKK....",
    "..KKKKKKKKKKKK..",
    ".KKK........KKK.",
    "KK............KK",
    "K..............K",
]


def face32(mouth, right_eye):
    c = Canvas(32, 32)
    disc = disc_mask(32, 32, 16, 16, 15.2)
    edge = edge_of(disc)
    for (x, y) in disc:
        c.set(x, y, YELLOW)
    # A crescent of shade towards the lower right gives the ball some depth.
    for (x, y) in disc - edge:
        if (x + 0.5 - 13.8) ** 2 + (y + 0.5 - 13.8) ** 2 > 15.0 ** 2:
            c.set(x, y, OLIVE)
    for (x, y) in edge:
        c.set(x, y, BLACK)
    c.stamp(7, 5, ["..WW", ".WW.", "W..."])
    c.stamp(9, 7, EYE32_OPEN)       # left eye, columns 10-13
    c.stamp(17, 7, EYE32[right_eye])
    if mouth == "smile":
        c.stamp(7, 18, SMILE32)
    else:
        c.stamp(8, 19, FROWN32)
    return c


FACE16 = [
    ".....KKKKKK.....",
    "...KKYYYYYYKK...",
    "..KYYYWWYYYYYK..",
    ".KYYWWYYYYYYYYK.",
    ".KYWYYYYYYYYYYK.",
    "KYYYYYYYYYYYYYYK",
    "KYYYYYYYYYYYYYYK",
    "KYYYYYYYYYYYYYYK",
    "KYYYYYYYYYYYYYYK",
    "KYYYYYYYYYYYYYOK",
    "KYYYYYYYYYYYYYOK",
    ".KYYYYYYYYYYYOK.",
    ".KYYYYYYYYYYYOK.",
    "..KOYYYYYYYYOK..",
    "...KKOOOOOOKK...",
    ".....KKKKKK.....",
]
# Right-hand eye of the 16x16 face: columns 9-12, rows 3-7.
EYE16_OPEN = ["....", ".KK.", ".KK.", ".KK.", ".KK."]
EYE16 = {
    "open": EYE16_OPEN,
    "half": ["....", "....", "KKKK", ".KK.", ".KK."],
    "nearly": ["....", "....", "....", "KKKK", ".KK."],
    "closed": ["....", "....", "....", "....", "KKKK"],
}
SMILE16 = ["K........K", ".K......K.", "..KKKKKK.."]
FROWN16 = list(reversed(SMILE16))


def face16(mouth, right_eye):
    c = Canvas(16, 16)
    c.stamp(0, 0, FACE16)
    c.stamp(3, 3, EYE16_OPEN)        # left eye, columns 4-5
    c.stamp(9, 3, EYE16[right_eye])
    if mouth == "smile":
        c.stamp(3, 9, SMILE16)
    else:
        c.stamp(3, 10, FROWN16)
    return c


# Which state the winking eye is in for each of the 31 animation frames
# (IDI_TRAY_FRAMES in resource.h says the same).
WINK = {7: "half", 8: "nearly", 9: "closed", 10: "closed", 11: "nearly", 12: "half"}


def frame_eye(n):
    return WINK.get(n, "open")


# ---------------------------------------------------------------- program icon

def draw_clock(c, cx, cy, r, rim, marks, minute, hour):
    """White face, blue rim, hands at three o'clock (straight hands stay crisp)."""
    disc = disc_mask(c.w, c.h, cx, cy, r)
    face = disc_mask(c.w, c.h, cx, cy, r - rim)
    for (x, y) in face:
        c.set(x, y, WHITE)
    for (x, y) in disc - face:
        c.set(x, y, BLUE)
    for (x, y) in edge_of(disc) | edge_of(face):
        c.set(x, y, NAVY)
    hx, hy = int(cx), int(cy)
    for (x, y) in marks:
        c.set(x, y, GRAY)
    for y in range(hy - minute, hy):
        c.set(hx, y, BLACK)
    for x in range(hx + 1, hx + hour + 1):
        c.set(x, hy, BLACK)
    c.set(hx, hy, RED)


MODEM32 = [
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "KWWWWWWWWWWWWWWWWWWWWWWWWWWWWWSK",
    "KWSSSSSSSSSSSSSSSSSSSSSSSSSSSSDK",
    "KWSSSSSSSSSSSSSSSSSSSSSSSSSSSSDK",
    "KWDDDDDDDDDDDDDDDDDDDDDDDDDDDDDK",
    "KWWWWWWWWWWWWWWWWWWWWWWWWWWWWWDK",
    "KWSSLLSSLLSSYYSSRRSSSSSSSSSSSSDK",
    "KWSSKKSSKKSSKKSSKKSSSSSDDDDDDSDK",
    "KWSSSSSSSSSSSSSSSSSSSSSSSSSSSSDK",
    "KSDDDDDDDDDDDDDDDDDDDDDDDDDDDDDK",
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "..KKK....................KKK....",
]
# The handset of an acoustic coupler, resting in the modem's cups.
HANDSET32 = [
    "...KKKKKKK...",
    ".KKDDDDDDDKK.",
    "KDDSSSSSSSDDK",
    "KDDKKKKKKKDDK",
    "KDDDK...KDDDK",
    "KDDDK...KDDDK",
    "KKKKK...KKKKK",
]


def app_icon32():
    c = Canvas(32, 32)
    c.stamp(0, 19, MODEM32)
    c.stamp(0, 12, HANDSET32)
    draw_clock(c, 22.5, 10.5, 8.8, 2.0,
               [(22, 5), (28, 10), (22, 16), (16, 10)], minute=4, hour=4)
    return c


MODEM16 = [
    "KKKKKKKKKKKKKKKK",
    "KWWWWWWWWWWWWWSK",
    "KWDDDDDDDDDDDDDK",
    "KWLSLSYSRSSSSSDK",
    "KSDDDDDDDDDDDDDK",
    "KKKKKKKKKKKKKKKK",
    ".KK.........KK..",
]
HANDSET16 = [
    ".KKKKK.",
    "KDSSSDK",
    "KDKKKDK",
    "KK...KK",
]


def app_icon16():
    c = Canvas(16, 16)
    c.stamp(0, 9, MODEM16)
    c.stamp(0, 5, HANDSET16)
    draw_clock(c, 11.5, 4.5, 4.6, 1.0, [], minute=3, hour=2)
    return c


# ---------------------------------------------------------------- glyphs

def arrow_glyph(pointing_left, percent=100):
    """25x16 at 100%, 256 colours: a shaded blue arrow on the key colour.
    Larger scales are drawn from the same shape, not blown up."""
    k = percent / 100.0
    w, h = round(25 * k), round(16 * k)
    c = Canvas(w, h, GLYPH_KEY)
    inside = set()
    for y in range(h):
        for x in range(w):
            px, py = (x + 0.5) / k, (y + 0.5) / k
            if not pointing_left:
                px = 25 - px
            dy = abs(py - 8.0)
            head = px >= 1.0 and px <= 10.5 and dy <= min(7.0, (px - 1.0) * 0.8 + 0.6)
            shaft = 10.0 <= px <= 24.0 and dy <= 3.6
            if head or shaft:
                inside.add((x, y))
    edge = edge_of(inside)
    if percent >= 200:
        edge |= edge_of(inside - edge)
    for (x, y) in inside:
        # light from the top: shades 0 (bright) .. 7 (deep)
        shade = min(7, max(0, int((y / k - 1) * 8 // 14)))
        c.set(x, y, BLUE_RAMP_FIRST + shade)
    for (x, y) in edge:
        c.set(x, y, ARROW_OUTLINE)
    return c


# The 256-colour palette: the 16 standard colours, then the arrow's ramp.
BLUE_RAMP = [
    (0x9C, 0xC4, 0xFF), (0x7C, 0xB0, 0xFF), (0x5C, 0x98, 0xFF), (0x3C, 0x80, 0xF8),
    (0x24, 0x68, 0xEC), (0x14, 0x50, 0xD8), (0x0C, 0x3C, 0xC0), (0x08, 0x2C, 0xA4),
]
BLUE_RAMP_FIRST = 16
ARROW_OUTLINE = BLUE_RAMP_FIRST + len(BLUE_RAMP)
PALETTE256 = VGA + BLUE_RAMP + [(0x00, 0x10, 0x60)]
PALETTE256 += [(0, 0, 0)] * (256 - len(PALETTE256))

MAGNIFIER = [
    "................",
    "...KKKKK........",
    "..KAAWWAK.......",
    ".KAWWAAAAK......",
    ".KAWAAAAAK......",
    ".KAAAAAAAK......",
    ".KAAAAAAAK......",
    ".KAAAAAATK......",
    "..KAAAATK.......",
    "...KKKKKMM......",
    "........KMMK....",
    ".........KMMK...",
    "..........KMMK..",
    "...........KMMK.",
    "............KKK.",
    "................",
]

# A "K" beside a two-way arrow: the switch between bytes and kilobytes.
UNITS = [
    "................",
    "................",
    "............G...",
    ".NN....NN..GGG..",
    ".NN...NN..GGGGG.",
    ".NN..NN.....G...",
    ".NN.NN......G...",
    ".NNNN.......G...",
    ".NNN........G...",
    ".NNNN.......G...",
    ".NN.NN......G...",
    ".NN..NN...GGGGG.",
    ".NN...NN...GGG..",
    ".NN....NN...G...",
    "................",
    "................",
]


def glyph16(rows):
    c = Canvas(16, 16, GLYPH_KEY)
    c.stamp(0, 0, rows)
    return c


def luminance(index):
    r, g, b = VGA[index]
    return (299 * r + 587 * g + 114 * b) // 1000


def disabled_of(glyph):
    """The engraved grey look Windows gives a disabled picture."""
    dark = {(x, y) for y in range(glyph.h) for x in range(glyph.w)
            if glyph.get(x, y) != GLYPH_KEY and luminance(glyph.get(x, y)) < 160}
    c = Canvas(glyph.w, glyph.h, GLYPH_KEY)
    for (x, y) in dark:
        c.set(x + 1, y + 1, WHITE)
    for (x, y) in dark:
        c.set(x, y, GRAY)
    return c


def glyph_at(rows, percent):
    return at_scale(glyph16(rows), percent)


def two_states(glyph):
    both = Canvas(glyph.w * 2, glyph.h, GLYPH_KEY)
    grey = disabled_of(glyph)
    for y in range(glyph.h):
        for x in range(glyph.w):
            both.set(x, y, glyph.get(x, y))
            both.set(glyph.w + x, y, grey.get(x, y))
    return both


# ---------------------------------------------------------------- file formats

def rgbquads(palette):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)


def pack_rows(canvas, bits):
    """Bottom-up DIB rows of palette indices, each padded to 4 bytes.
    Transparent icon pixels are black under a set AND-mask bit."""
    out = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        row = bytearray()
        if bits == 8:
            row.extend(0 if v is None else v for v in canvas.px[y])
        else:
            vals = [0 if v is None else v for v in canvas.px[y]]
            if len(vals) % 2:
                vals.append(0)
            for i in range(0, len(vals), 2):
                row.append((vals[i] << 4) | vals[i + 1])
        row.extend(b"\0" * (-len(row) % 4))
        out += row
    return bytes(out)


def and_mask(canvas):
    out = bytearray()
    stride = ((canvas.w + 31) // 32) * 4
    for y in range(canvas.h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(canvas.w):
            if canvas.px[y][x] is None:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def info_header(w, h, bits, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, image_size, 0, 0, colours, 0)


def ico_bytes(images):
    """A .ico of 16-colour images, each with its AND mask."""
    blobs = []
    for c in images:
        xor = pack_rows(c, 4)
        msk = and_mask(c)
        blobs.append(info_header(c.w, c.h * 2, 4, len(xor) + len(msk), 16)
                     + rgbquads(VGA) + xor + msk)
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, blob in zip(images, blobs):
        out += struct.pack("<BBBBHHII", c.w % 256, c.h % 256, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def bmp_bytes(canvas, bits):
    palette = VGA if bits == 4 else PALETTE256
    pixels = pack_rows(canvas, bits)
    dib = info_header(canvas.w, canvas.h, bits, len(pixels), len(palette)) + rgbquads(palette)
    offset = 14 + len(dib)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + dib + pixels


# ---------------------------------------------------------------- main

def tray_icon(mouth, eye):
    """16, 24 and 32 pixels: Windows takes the small-icon size of the screen's
    scale (100%, 150%, 200%)."""
    small = face16(mouth, eye)
    return ico_bytes([face32(mouth, eye), at_scale(small, 150), small])


def outputs():
    files = {
        "linkhora.ico": ico_bytes([app_icon32(), app_icon16()]),
        "tray_static.ico": tray_icon("frown", "open"),
    }
    # Each face once: resource.h lists the face of every frame.
    for eye in sorted(set(frame_eye(n) for n in range(31))):
        files["tray_%s.ico" % eye] = tray_icon("smile", eye)
    # The button pictures at 100%, 150% and 200%: the program shows the one
    # nearest to the screen's scale at its own size.
    for percent in (100, 150, 200):
        suffix = "" if percent == 100 else "_%d" % percent
        files["arrow_left%s.bmp" % suffix] = bmp_bytes(arrow_glyph(True, percent), 8)
        files["arrow_right%s.bmp" % suffix] = bmp_bytes(arrow_glyph(False, percent), 8)
        files["btn_analizar%s.bmp" % suffix] = bmp_bytes(two_states(glyph_at(MAGNIFIER, percent)), 4)
        files["btn_units%s.bmp" % suffix] = bmp_bytes(two_states(glyph_at(UNITS, percent)), 4)
    return files


def main(argv):
    check = "--check" in argv[1:]
    stale = []
    for name, data in sorted(outputs().items()):
        path = os.path.join(RES_DIR, name)
        try:
            with open(path, "rb") as f:
                same = f.read() == data
        except FileNotFoundError:
            same = False
        if same:
            continue
        stale.append(name)
        if not check:
            with open(path, "wb") as f:
                f.write(data)
    if check:
        for name in stale:
            print("out of date: " + name)
        return 1 if stale else 0
    print("wrote %d file(s) into %s" % (len(stale), RES_DIR))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
