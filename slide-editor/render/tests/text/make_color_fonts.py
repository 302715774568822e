#!/usr/bin/python3
"""Makes the colour glyph test fonts.

    make_color_fonts.py <output folder>

ColorTest0.ttf (COLR version 0): glyph "A" of three layers (palette entries 0 and 1, then
0xFFFF for the text colour), each a 1000-unit em square's quarter-box; "B" has no colour
record.
ColorTest1.ttf (COLR version 1): "A" a solid fill through a glyph clip that reaches past
its clip box (0, 0)-(500, 500); "B" 70 nested glyph clips around a solid fill; "C" a
sweep from 0 to 360 degrees; "D" a multiply composite of two solids; "E" the 0xFFFF
colour through a translate.
Every glyph is 1000 units wide; units per em 1000; CPAL has one palette: red, green, blue.
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables import otTables as ot


def box(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def base_font(name, letters, layer_boxes):
    order = [".notdef"] + [f"g{c}" for c in letters] + [n for n, _ in layer_boxes]
    glyphs = {".notdef": box(100, 0, 900, 800)}
    for c in letters:
        glyphs[f"g{c}"] = box(100, 0, 900, 800)
    for n, b in layer_boxes:
        glyphs[n] = box(*b)
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord(c): f"g{c}" for c in letters})
    fb.setupGlyf(glyphs)
    # Left side bearings match the outlines' left edges, as shapers expect.
    lsb = {".notdef": 100, **{f"g{c}": 100 for c in letters}, **{n: b[0] for n, b in layer_boxes}}
    fb.setupHorizontalMetrics({n: (1000, lsb[n]) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": name, "styleName": "Regular"}, windows=True, mac=False)
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.setupCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 1.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])
    return fb


def solid(index, alpha=1.0):
    return {"Format": ot.PaintFormat.PaintSolid, "PaletteIndex": index, "Alpha": alpha}


def glyph(name, paint):
    return {"Format": ot.PaintFormat.PaintGlyph, "Glyph": name, "Paint": paint}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    fb = base_font("Color Test Zero", "AB", [("l0", (0, 0, 500, 500)), ("l1", (500, 0, 1000, 500)),
                                             ("l2", (0, 500, 500, 1000))])
    fb.setupCOLR({"gA": [("l0", 0), ("l1", 1), ("l2", 0xFFFF)]}, version=0)
    fb.save(os.path.join(out, "ColorTest0.ttf"))

    fb = base_font("Color Test One", "ABCDE", [("full", (0, 0, 1000, 1000)), ("half", (0, 0, 500, 1000))])
    nested = solid(1)
    for _ in range(70):
        nested = glyph("full", nested)
    sweep = {
        "Format": ot.PaintFormat.PaintSweepGradient,
        "ColorLine": {"Extend": "pad", "ColorStop": [(0.0, 0), (0.5, 1), (1.0, 2)]},
        "centerX": 500, "centerY": 500, "startAngle": 0.0, "endAngle": 360.0,
    }
    composite = {
        "Format": ot.PaintFormat.PaintComposite,
        "SourcePaint": glyph("half", solid(2)),
        "CompositeMode": "multiply",
        "BackdropPaint": glyph("full", solid(0)),
    }
    moved = {"Format": ot.PaintFormat.PaintTranslate, "dx": 100, "dy": 0, "Paint": glyph("half", solid(0xFFFF))}
    fb.setupCOLR(
        {
            "gA": glyph("full", solid(0)),
            "gB": nested,
            "gC": glyph("full", sweep),
            "gD": composite,
            "gE": moved,
        },
        version=1,
        clipBoxes={"gA": (0, 0, 500, 500)},
    )
    fb.save(os.path.join(out, "ColorTest1.ttf"))


if __name__ == "__main__":
    main()
