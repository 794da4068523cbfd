#!/usr/bin/env python3
"""Every icon the page ships is drawn by the cut icon font in the real window, with no empty box among them.

usage: icon_glyphs_test.py QUORVELLA_EXECUTABLE [WEB_FOLDER]

The executable must come from a build with QUORVELLA_TEST_HOOKS=ON (WebDriver control). The icon names are read
from the page's own list (web/scripts/iconContract.ts), so the check follows it.
"""

import base64
import os
import re
import struct
import sys
import unittest
import zlib

sys.dont_write_bytecode = True  # keep the source folder clean of the shared module's cache
from app_driver import Session, WebDriver

EXECUTABLE = None
WEB_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")
BOX = 48  # CSS pixels per icon cell; the glyph is drawn at 32


def shipped_icon_names():
    with open(os.path.join(WEB_FOLDER, "scripts", "iconContract.ts"), encoding="utf-8") as source:
        listing = re.search(r"PAGE_ICONS[^=]*=\s*\[(.*?)\]", source.read(), re.S).group(1)
    return re.findall(r'"([a-z0-9-]+)"', listing)


def decode_png(data):
    """Width, height and rows of grey levels of an 8-bit RGB or RGBA PNG without interlacing."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    offset, idat, header = 8, b"", None
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        offset += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, f"unexpected PNG format {header}"
    channels = 4 if colour == 6 else 3
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                pick = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[x] = (line[x] + pick[2]) & 0xFF
        rows.append([sum(line[x:x + 3]) // 3 for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


# Lays out one cell per icon, white on black, plus a cell with a glyph the cut font does not hold: what the
# window draws for a missing icon. Styles are set through the object model, which the page's policy allows.
SHOW_ICONS = """
const [names, box, done] = arguments;
const grid = document.createElement("div");
Object.assign(grid.style, { position: "fixed", left: "0", top: "0", zIndex: "10000", display: "flex",
  flexWrap: "wrap", width: `${box * 8}px`, background: "#000" });
const cell = (className, text) => {
  const icon = document.createElement("i");
  icon.className = className;
  icon.textContent = text;
  Object.assign(icon.style, { display: "flex", alignItems: "center", justifyContent: "center",
    width: `${box}px`, height: `${box}px`, fontSize: "32px", color: "#fff", background: "#000" });
  grid.appendChild(icon);
  return icon;
};
const cells = names.map((name) => cell(`ti ti-${name}`, ""));
cells.push(cell("ti", "\\u{E000}\\u{EB4D}"));
document.body.appendChild(grid);
document.fonts.load('32px "tabler-icons"', "\\u{EB55}").then(() => document.fonts.ready).then(() => {
  requestAnimationFrame(() => requestAnimationFrame(() => done({
    rects: cells.map((icon) => { const r = icon.getBoundingClientRect(); return [r.left, r.top]; }),
    scale: window.devicePixelRatio,
    loaded: document.fonts.check('32px "tabler-icons"'),
  })));
});
"""


class IconGlyphsTest(unittest.TestCase):
    def test_every_shipped_icon_is_drawn_and_differs_from_a_missing_glyph(self):
        names = shipped_icon_names()
        self.assertIn("loader-2", names)
        session = Session()
        driver = WebDriver(session.port)
        try:
            driver.start(EXECUTABLE)
            driver.wait_for_page()
            shown = driver.async_script(SHOW_ICONS, names, BOX)
            self.assertTrue(shown["loaded"], "the icon font did not load")
            png = base64.b64decode(driver.request("GET", f"/session/{driver.session}/screenshot"))
        finally:
            driver.stop()
            session.close()

        _, _, grey = decode_png(png)
        scale = shown["scale"]

        def cell_pixels(rect):
            left, top = round(rect[0] * scale), round(rect[1] * scale)
            size = round(BOX * scale)
            return tuple(tuple(1 if value > 96 else 0 for value in row[left:left + size]) for row in
                         grey[top:top + size])

        cells = [cell_pixels(rect) for rect in shown["rects"]]
        missing = cells.pop()
        area = round(BOX * scale) ** 2
        for name, pixels in zip(names, cells):
            lit = sum(map(sum, pixels))
            with self.subTest(icon=name):
                self.assertGreater(lit, area // 100, f"ti-{name} draws (nearly) nothing")
                self.assertNotEqual(pixels, missing, f"ti-{name} looks like a glyph the font lacks")
        # A font that lost its glyphs draws the same box for each: the icons must all look different.
        alike = [(a, b) for i, a in enumerate(names) for j, b in enumerate(names) if i < j and cells[i] == cells[j]]
        self.assertEqual(alike, [])


if __name__ == "__main__":
    EXECUTABLE = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        WEB_FOLDER = sys.argv.pop(1)
    unittest.main(verbosity=2)
