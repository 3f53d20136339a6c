#!/usr/bin/env python3
"""Writes the seed corpora of the font, start-up and key-stroke log fuzz targets.

The font and key-stroke log targets read their input through FuzzedDataProvider, which takes
numbers from the end of the input (the last byte first) and byte strings from its front; the
seeds are laid out that way. Run from anywhere: python3 tests/fuzz/make_seeds.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


class Seed:
    """Front bytes (strings, images) and tail numbers, in the order the target consumes them."""

    def __init__(self):
        self.front = bytearray()
        self.tail = []  # consumed from the end: the first number is the input's last byte

    def number(self, value, lo, hi):
        span = hi - lo
        size = 0
        while size < 8 and (span >> (8 * size)) > 0:
            size += 1
        v = value - lo
        # The provider reads the most significant byte first, from the end backwards.
        for i in reversed(range(size)):
            self.tail.append((v >> (8 * i)) & 0xFF)

    def boolean(self, value):
        self.tail.append(1 if value else 0)

    def byte(self, value):
        self.tail.append(value & 0xFF)

    def string(self, text):
        # ConsumeRandomLengthString: a backslash is written doubled; "\" and another byte ends it.
        self.front += text.replace(b"\\", b"\\\\") + b"\\x"

    def blob(self, data):
        self.front += data

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.tail))


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


def font_head(seed, dots, spacing, clip, top_down):
    seed.boolean(dots > 0)
    if dots > 0:
        seed.number(dots, 0, 4)
    seed.number(spacing, -2, 3)
    seed.number(clip[0], -4, 68)
    seed.number(clip[1], -4, 52)
    seed.number(clip[2], -4, 68)
    seed.number(clip[3], -4, 52)
    seed.boolean(top_down)


def font_print(seed, char_spacing, line_spacing, flags, x, y, text):
    seed.boolean(True), seed.number(char_spacing, -4, 4)
    seed.boolean(True), seed.number(line_spacing, -12, 4)
    seed.boolean(True), seed.number(flags, 0, 0x3FF)
    seed.boolean(True), seed.number(x, -80, 80)
    seed.boolean(True), seed.number(y, -80, 80)
    seed.string(text)


def font_seeds():
    with open(os.path.join(ROOT, "assets", "FONT_EN.gif"), "rb") as f:
        sheet = f.read()
    # The project's sheet, as the benchmark prints its status line.
    for i, (dots, flags, text) in enumerate([
            (0, 0x94, b"Tessaloria  59.9 fps  1000 sprites"),
            (3, 0x94 | 0x100, b"AB\nC\n\n0123"),
            (0, 0x2 | 0x20 | 0x80 | 0x200, b"\x01\x7f\x80\xff\n\tline two\n")]):
        seed = Seed()
        font_head(seed, dots, 1, (-4, -4, 68, 52), True)
        seed.boolean(False)
        seed.number(len(sheet), 0, 1 << 16)
        seed.blob(sheet)
        font_print(seed, 1, 0, flags, 8, 0, text)
        write("font_corpus", "font_en_%d" % i, seed.bytes())
    # Built sheets: 3 x 2 cells with markers, one without whole cells, one too short.
    for i, (width, kind, cells, extra) in enumerate([(3, 0, 2, None), (5, 6, 1, 7),
                                                     (4, 7, 1, None)]):
        seed = Seed()
        font_head(seed, 0, 1, (0, 0, 63, 47), i != 1)
        seed.boolean(True)
        seed.number(width, 1, 12)
        seed.number(kind, 0, 7)
        seed.number(cells, 1, 3)
        if extra is not None:
            seed.number(extra, 1, 255)
        height = 256 * cells + (extra or 0) if kind != 7 else 100
        pixels = bytearray()
        for y in range(height):
            for x in range(width):
                marker = y % cells == 0 and x == (y // cells) % width
                pixels.append(0 if marker else (100 if x == 0 else 200))
        seed.blob(bytes(pixels))
        font_print(seed, 1, 1, 3 | 0x100, -2, 5, b"Hello\nfuzz")
        write("font_corpus", "built_%d" % i, seed.bytes())


def startup_seeds():
    def line(config, *arguments):
        return bytes([config]) + "\0".join(arguments).encode("utf-16-le")
    seeds = {
        "normal": line(0, "C:\\games\\tessaloria.scr"),
        "screen_saver": line(0, "C:\\games\\my.app.exe", "/S"),
        "preview": line(0, "prog", "/p", "  -123456"),
        "preview_zero": line(0, "prog", "/P", "-0"),
        "help": line(0, "prog", "/c"),
        "config": line(1, "/usr/bin/tessaloria", "/x", "y"),
        "long_name": line(0, "a" * 300 + ".exe"),
        "surrogates": bytes([0]) + b"\x00\xd8p\x00\x00\x00/\x00p\x00\x00\x00" + b"9\x009\x00",
    }
    for name, data in seeds.items():
        write("startup_corpus", name, data)


def keylog_seeds():
    ENABLE, ALL_KEYS, WRAP, LINE, DOWN, UP, RESET, APPEND, COUNT, DEFER, FILTER_COUNT, FILTER = \
        5, 12, 8, 7, 0, 2, 4, 17, 13, 15, 9, 10

    def key(seed, op, code):
        seed.byte(op), seed.byte(code), seed.boolean(False)

    # Both enables for every key, keys pressed and released, a line break every few columns.
    seed = Seed()
    seed.boolean(True)
    seed.byte(ALL_KEYS)
    seed.byte(WRAP), seed.boolean(True), seed.number(1, -2, 8)
    seed.byte(LINE), seed.boolean(True), seed.number(12, -2, 100)
    for code in (27, 65, 0x41, 37, 0xBB, 0x6B, 16, 0):
        key(seed, DOWN, code)
        key(seed, UP, code)
    seed.byte(COUNT), seed.boolean(True), seed.number(3, -2, 5)
    seed.byte(APPEND), seed.string(b"typed")
    write("keylog_corpus", "names_and_wraps", seed.bytes())

    # Deferral: keys pushed while deferring, replayed one per reset; a filter of one name.
    seed = Seed()
    seed.boolean(True)
    seed.byte(DEFER), seed.boolean(True)
    seed.byte(ALL_KEYS)
    seed.byte(FILTER_COUNT), seed.boolean(True), seed.number(1, -1, 4)
    seed.byte(FILTER), seed.boolean(False), seed.byte(0), seed.byte(0)  # "Esc" in slot 0
    for code in (27, 65, 66, 27):
        key(seed, DOWN, code)
        key(seed, UP, code)
    for _ in range(5):
        seed.byte(RESET)
    write("keylog_corpus", "deferral_and_filter", seed.bytes())


if __name__ == "__main__":
    font_seeds()
    startup_seeds()
    keylog_seeds()
