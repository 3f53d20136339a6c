#!/usr/bin/env python3
"""Renders a proof sheet of the font and sprites into a PNG, the way the framework draws them.

Text is drawn like BitmapFont: markers replaced by the background sample, every glyph drawn
as its whole 8 x 10 cell in subtract mode (destination minus source, per channel, clamped at
0), the pen moving by advance + 1. The sheet is read back from assets/FONT_EN.gif, so the
proof shows the committed file.

Usage: python3 tools/preview_font.py [OUTPUT.png]   (default /tmp/font_preview.png)
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import imagefiles  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STATUS = "Cursors Keys: Sprites Count [100, 1000, 10000] ||| Fps: 0060"


def load_font():
    with open(os.path.join(ROOT, "assets", "FONT_EN.gif"), "rb") as f:
        palette, rows = imagefiles.gif_read(f.read())
    sheet = [[palette[i] for i in row] for row in rows]
    width = len(sheet[0])
    cell = len(sheet) // 256
    background = sheet[1][width - 1]
    advances = [0] * 256
    for k in range(256):
        row = sheet[k * cell]
        for x in range(width):
            if row[x] == (0xFF, 0x00, 0xFF):
                advances[k] = x
                row[x] = background
                break
    return sheet, width, cell, advances


class Canvas:
    def __init__(self, width, height, color):
        self.width, self.height = width, height
        self.pixels = [[list(color) for _ in range(width)] for _ in range(height)]

    def fill(self, x0, y0, x1, y1, color, mode):
        for y in range(max(0, y0), min(self.height, y1 + 1)):
            for x in range(max(0, x0), min(self.width, x1 + 1)):
                p = self.pixels[y][x]
                for i in range(3):
                    p[i] = min(255, p[i] + color[i]) if mode == "add" else color[i]

    def blit(self, image, x0, y0):
        """Straight-alpha 'over' of an RGBA image."""
        for y, row in enumerate(image):
            for x, (r, g, b, a) in enumerate(row):
                if 0 <= x0 + x < self.width and 0 <= y0 + y < self.height:
                    p = self.pixels[y0 + y][x0 + x]
                    for i, c in enumerate((r, g, b)):
                        p[i] = (c * a + p[i] * (255 - a)) // 255

    def text(self, font, x, y, text):
        sheet, width, cell, advances = font
        for ch in text.encode("latin-1"):
            for cy in range(cell):
                for cx in range(width):
                    px, py = x + cx, y + cy
                    if 0 <= px < self.width and 0 <= py < self.height:
                        s = sheet[ch * cell + cy][cx]
                        p = self.pixels[py][px]
                        for i in range(3):
                            p[i] = max(0, p[i] - s[i])
            x += advances[ch] + 1
        return x

    def scaled(self, factor):
        return [[tuple(p) + (255,) for p in row for _ in range(factor)]
                for row in self.pixels for _ in range(factor)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/font_preview.png"
    font = load_font()
    sprites = []
    for name in ("SPRITE01.png", "SPRITE02.png"):
        with open(os.path.join(ROOT, "assets", name), "rb") as f:
            sprites.append(imagefiles.png_read(f.read()))

    canvas = Canvas(420, 200, (255, 255, 255))
    # A corner of the benchmark: sprites under the lightening bar and the status line.
    for i, (sx, sy) in enumerate(((10, 2), (50, 20), (120, 0), (200, 14), (300, 4), (350, 24))):
        canvas.blit(sprites[i % 2], sx, sy)
    canvas.fill(0, 30, 419, 44, (0x64, 0x64, 0x64), "add")
    canvas.text(font, 6, 32, STATUS)
    lines = [
        "Sprites: 1000  Frames per second (average of 25 frames): 0060",
        "The quick brown fox jumps over the lazy dog. 0123456789",
        "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG! ?@#$%&*()",
        "[]{}<>=+-_/\\|~^`'\",.;:  jpqgy  AB0 AB 0",
        "\u00c0\u00c1\u00c2\u00c3\u00c4\u00c5\u00c6\u00c7\u00c8\u00c9\u00ca\u00cb\u00cc\u00cd"
        "\u00ce\u00cf\u00d0\u00d1\u00d2\u00d3\u00d4\u00d5\u00d6\u00d7\u00d8\u00d9\u00da\u00db"
        "\u00dc\u00dd\u00de\u00df",
        "\u00e0\u00e1\u00e2\u00e3\u00e4\u00e5\u00e6\u00e7\u00e8\u00e9\u00ea\u00eb\u00ec\u00ed"
        "\u00ee\u00ef\u00f0\u00f1\u00f2\u00f3\u00f4\u00f5\u00f6\u00f7\u00f8\u00f9\u00fa\u00fb"
        "\u00fc\u00fd\u00fe\u00ff",
        "".join(chr(c) for c in range(0xA0, 0xC0)) + " \x01\x7f\x80",
    ]
    y = 72
    for line in lines:
        canvas.text(font, 6, y, line)
        y += 14
    # The raw sheet (markers still magenta), as 16 columns of 16 cells.
    with open(os.path.join(ROOT, "assets", "FONT_EN.gif"), "rb") as f:
        palette, rows = imagefiles.gif_read(f.read())
    proof = canvas.scaled(3)
    sheet_scale = 2
    grid = [[(40, 40, 40, 255)] * (16 * 9 * sheet_scale) for _ in range(16 * 11 * sheet_scale)]
    for k in range(256):
        gx, gy = (k % 16) * 9, (k // 16) * 11
        for cy in range(10):
            for cx in range(8):
                c = palette[rows[k * 10 + cy][cx]] + (255,)
                for dy in range(sheet_scale):
                    for dx in range(sheet_scale):
                        grid[(gy + cy) * sheet_scale + dy][(gx + cx) * sheet_scale + dx] = c
    width = max(len(proof[0]), len(grid[0]))
    pad = lambda row: row + [(255, 255, 255, 255)] * (width - len(row))
    image = [pad(r) for r in proof] + [pad([]) for _ in range(8)] + [pad(r) for r in grid]
    with open(out, "wb") as f:
        f.write(imagefiles.png_bytes(image))
    print("wrote " + out)


if __name__ == "__main__":
    main()
