#!/usr/bin/python3
"""Makes the layout test font: exact, simple metrics for line and glyph geometry.

    make_layout_font.py <output .ttf>

1000 units per em; ascent 800 and descent 200 in hhea, OS/2 typo and win; every glyph 500
wide except a zero-width combining acute; an "f_i" ligature (liga) with a GDEF caret at 400
(1000 wide); a kern pair A V of -200; underline at -100 (50 thick), strikeout at 300 (50).

Beside it, NotoSerifCJKjp-Regular.ttf: a serif East Asian face of that family name holding
only U+3044, which the sans East Asian face of the font database's tree also holds.
"""
import os
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def box(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def main():
    out = sys.argv[1]
    chars = list(range(0x21, 0x7F)) + [0xAD, 0xE9, 0xC9, 0xDF, 0x263A, 0x2022, 0x25CF]
    glyph_order = [".notdef", "space"]
    cmap = {0x20: "space", 0xA0: "space"}
    glyphs = {".notdef": box(50, 0, 450, 700), "space": TTGlyphPen(None).glyph()}
    widths = {".notdef": (500, 50), "space": (500, 0)}
    for c in chars:
        name = "uni%04X" % c
        glyph_order.append(name)
        cmap[c] = name
        glyphs[name] = box(50, 0, 450, 700)
        widths[name] = (500, 50)
    glyph_order += ["uni0301", "f_i"]
    cmap[0x301] = "uni0301"
    glyphs["uni0301"] = box(-300, 750, -200, 800)
    widths["uni0301"] = (0, -300)
    glyphs["f_i"] = box(50, 0, 950, 700)
    widths["f_i"] = (1000, 50)

    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(glyph_order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(widths)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Layout Test", "styleName": "Regular"}, windows=True, mac=False)
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0, usWinAscent=800, usWinDescent=200,
                usWeightClass=400, fsSelection=0x40, sxHeight=500, sCapHeight=700, yStrikeoutPosition=300,
                yStrikeoutSize=50, version=4)
    fb.setupPost(underlinePosition=-100, underlineThickness=50)
    f, i, a, v = ("uni%04X" % ord(c) for c in "fiAV")
    letters = " ".join(n for n in glyph_order if n.startswith("uni") and n != "uni0301")
    addOpenTypeFeaturesFromString(fb.font, f"""
languagesystem DFLT dflt;
languagesystem latn dflt;
feature liga {{ sub {f} {i} by f_i; }} liga;
feature kern {{ pos {a} {v} -200; }} kern;
table GDEF {{
  GlyphClassDef [{letters}], [f_i], [uni0301], ;
  LigatureCaretByPos f_i 400;
}} GDEF;
""")
    fb.save(out)
    serif_east_asian(os.path.join(os.path.dirname(out), "NotoSerifCJKjp-Regular.ttf"))


def serif_east_asian(out):
    glyph_order = [".notdef", "space", "uni3044"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(glyph_order)
    fb.setupCharacterMap({0x20: "space", 0x3044: "uni3044"})
    fb.setupGlyf({".notdef": box(50, 0, 450, 700), "space": TTGlyphPen(None).glyph(),
                  "uni3044": box(100, 0, 900, 800)})
    fb.setupHorizontalMetrics({".notdef": (500, 50), "space": (500, 0), "uni3044": (1000, 100)})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupNameTable({"familyName": "Noto Serif CJK JP", "styleName": "Regular"}, windows=True, mac=False)
    fb.setupOS2(sTypoAscender=880, sTypoDescender=-120, sTypoLineGap=0, usWinAscent=880, usWinDescent=120,
                usWeightClass=400, fsSelection=0x40, version=4)
    fb.setupPost()
    fb.save(out)


if __name__ == "__main__":
    main()
