"""Builds the glyph sheet FONT_EN: an 8 x 2560 four-colour GIF, one 8 x 10 cell per byte value.

Sheet layout (what the framework's BitmapFont reads):
  * cell k is rows 10k .. 10k + 9 of the sheet, full width;
  * the first row of every cell holds exactly one magenta (0xFF00FF) pixel, whose column is
    the glyph's advance width; no other pixel of the sheet is magenta;
  * the pixel at column 7 of sheet row 1 (in cell 0) is the background colour, black: the
    loader paints it over every marker;
  * ink is grey 0x707070 with softer 0x303030 at curves, on black.
"""

import font_glyphs

CELL_WIDTH = 8
CELL_HEIGHT = 10
CELLS = 256

# Palette indices of the sheet.
BACKGROUND, SOFT, INK, MARKER = 0, 1, 2, 3
PALETTE = [(0x00, 0x00, 0x00), (0x30, 0x30, 0x30), (0x70, 0x70, 0x70), (0xFF, 0x00, 0xFF)]
SYMBOLS = {".": BACKGROUND, "+": SOFT, "#": INK}


class Glyph:
    """A glyph: `rows` is a list of CELL_HEIGHT lists of palette indices, all of one width."""

    def __init__(self, rows, advance=None):
        assert len(rows) == CELL_HEIGHT
        self.rows = [list(r) for r in rows]
        self.width = len(rows[0])
        assert all(len(r) == self.width for r in rows)
        self.advance = self.width + 1 if advance is None else advance

    def ink_rows(self):
        return [y for y, r in enumerate(self.rows) if any(r)]


def _name_to_code(name):
    if name == "sp":
        return 0x20
    if len(name) == 3 and name[0] == "u":
        return int(name[1:], 16)
    assert len(name) == 1, name
    return ord(name)


def parse_blocks(text):
    """Reads the side-by-side glyph blocks of font_glyphs into {byte value: Glyph}."""
    glyphs = {}
    lines = [line.rstrip() for line in text.strip("\n").split("\n")]
    blocks = []
    current = []
    for line in lines:
        if line.strip():
            current.append(line)
        elif current:
            blocks.append(current)
            current = []
    if current:
        blocks.append(current)
    for block in blocks:
        header = block[0].split()
        rows = [line.split() for line in block[1:]]
        if len(rows) != CELL_HEIGHT or any(len(r) != len(header) for r in rows):
            raise ValueError("malformed glyph block starting with %r" % block[0])
        for column, name in enumerate(header):
            advance = None
            if len(name) > 1 and "=" in name[1:]:
                name, _, value = name.rpartition("=")
                advance = int(value)
            code = _name_to_code(name)
            if code in glyphs:
                raise ValueError("glyph %r drawn twice" % name)
            glyph_rows = [[SYMBOLS[c] for c in r[column]] for r in rows]
            glyphs[code] = Glyph(glyph_rows, advance)
    return glyphs


# Accents over lower-case letters sit in rows 1..2 (the ring in 0..2); over capitals, whose
# body is shortened by one row to rows 2..7, they sit in rows 0..1.
ACCENTS = {
    "grave": ["#.", ".#"],
    "acute": [".#", "#."],
    "circumflex": [".#.", "#.#"],
    "tilde": [".#.#", "#.#."],
    "diaeresis": ["#.#"],
    "ring": [".#.", "#.#", ".#."],
}
CAPITAL_RING = ["###", "#.#"]

# Byte value -> (base letter, accent) for the accented Latin-1 letters.
COMPOSED = {}
for first, base, accents in (
    (0xC0, "A", ("grave", "acute", "circumflex", "tilde", "diaeresis", "ring")),
    (0xC8, "E", ("grave", "acute", "circumflex", "diaeresis")),
    (0xCC, "I", ("grave", "acute", "circumflex", "diaeresis")),
    (0xD1, "N", ("tilde",)),
    (0xD2, "O", ("grave", "acute", "circumflex", "tilde", "diaeresis")),
    (0xD9, "U", ("grave", "acute", "circumflex", "diaeresis")),
    (0xDD, "Y", ("acute",)),
    (0xE0, "a", ("grave", "acute", "circumflex", "tilde", "diaeresis", "ring")),
    (0xE8, "e", ("grave", "acute", "circumflex", "diaeresis")),
    (0xEC, "i", ("grave", "acute", "circumflex", "diaeresis")),
    (0xF1, "n", ("tilde",)),
    (0xF2, "o", ("grave", "acute", "circumflex", "tilde", "diaeresis")),
    (0xF9, "u", ("grave", "acute", "circumflex", "diaeresis")),
    (0xFD, "y", ("acute",)),
    (0xFF, "y", ("diaeresis",)),
):
    for offset, accent in enumerate(accents):
        COMPOSED[first + offset] = (base, accent)
# The cedilla letters hang a comma-like hook below the base.
CEDILLA = {0xC7: "C", 0xE7: "c"}

# Which row of a capital to drop when it is shortened for an accent; by default one of two
# equal neighbouring rows, the pair nearest the middle.
CAPITAL_DROP_ROW = {"A": 2}


def _shorten_capital(letter, glyph):
    rows = glyph.rows[1:8]
    drop = CAPITAL_DROP_ROW.get(letter)
    if drop is None:
        pairs = [y for y in range(1, 7) if glyph.rows[y] == glyph.rows[y + 1]]
        drop = min(pairs, key=lambda y: abs(y + 0.5 - 4)) if pairs else 2
    rows = [r for y, r in enumerate(glyph.rows) if 1 <= y <= 7 and y != drop]
    blank = [BACKGROUND] * glyph.width
    return [blank, blank] + rows + [blank, blank]


def _place(rows, width, pattern, top):
    """Draws an accent pattern centred over a glyph of `width` columns."""
    left = (width - len(pattern[0])) // 2
    for dy, line in enumerate(pattern):
        for dx, c in enumerate(line):
            if c != ".":
                rows[top + dy][left + dx] = SYMBOLS[c]


def _widen(rows, width):
    old = len(rows[0])
    left = (width - old) // 2
    return [[BACKGROUND] * left + r + [BACKGROUND] * (width - old - left) for r in rows]


def compose(glyphs):
    """Adds the accented and cedilla letters of Latin-1, built from the drawn letters."""
    for code, (letter, accent) in COMPOSED.items():
        base = glyphs[ord(letter)]
        capital = letter.isupper()
        if capital:
            rows = _shorten_capital(letter, base)
            pattern = CAPITAL_RING if accent == "ring" else ACCENTS[accent]
            top = 0
        else:
            rows = [list(r) for r in base.rows]
            if letter == "i":  # dotless: the accent replaces the dot
                rows[1] = [BACKGROUND] * base.width
            pattern = ACCENTS[accent]
            top = 0 if accent == "ring" else 1
        width = max(base.width, max(len(p) for p in pattern))
        rows = _widen(rows, width)
        _place(rows, width, pattern, top)
        glyphs[code] = Glyph(rows)
    for code, letter in CEDILLA.items():
        base = glyphs[ord(letter)]
        rows = [list(r) for r in base.rows]
        _place(rows, base.width, [".#", "#."], 8)
        glyphs[code] = Glyph(rows)


def placeholder():
    """The glyph of bytes that have no character: a soft hollow box."""
    rows = [[BACKGROUND] * 4 for _ in range(CELL_HEIGHT)]
    for y in range(1, 8):
        for x in range(4):
            if y in (1, 7) or x in (0, 3):
                rows[y][x] = SOFT
    return Glyph(rows)


def all_glyphs():
    glyphs = parse_blocks(font_glyphs.BLOCKS)
    glyphs.update(parse_blocks(font_glyphs.LATIN1_BLOCKS))
    compose(glyphs)
    box = placeholder()
    for code in range(CELLS):
        if code == 0x0A:
            # The line feed ends a line and is never drawn.
            glyphs[code] = Glyph([[BACKGROUND]] * CELL_HEIGHT, advance=0)
        elif code not in glyphs:
            glyphs[code] = box
    return glyphs


def build_sheet():
    """Returns (rows of palette indices, advances) of the whole sheet."""
    glyphs = all_glyphs()
    sheet = []
    advances = []
    for code in range(CELLS):
        glyph = glyphs[code]
        if glyph.width > CELL_WIDTH:
            raise ValueError("glyph %#x is wider than a cell" % code)
        if not 0 <= glyph.advance < CELL_WIDTH:
            raise ValueError("advance of glyph %#x does not fit the marker row" % code)
        if any(glyph.rows[0][x] for x in range(glyph.advance, glyph.width)):
            raise ValueError("ink of glyph %#x would hide its marker" % code)
        cell = [r + [BACKGROUND] * (CELL_WIDTH - glyph.width) for r in glyph.rows]
        cell[0][glyph.advance] = MARKER
        sheet.extend(cell)
        advances.append(glyph.advance)
    if sheet[1][CELL_WIDTH - 1] != BACKGROUND:
        raise ValueError("the background sample (column 7 of row 1) must be background")
    return sheet, advances
