#pragma once
// Synthetic bold as an outline: a glyph's outline moved out by half a pen's width on every side,
// which fills as that round pen stroked along the outline would, up to sharp corners (mitred
// here, rounded by the pen). Made once per glyph, it is filled and its coverage reused as any
// other glyph's.
#include <span>

#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

// The outline (font units) grown by `width` / 2 each way about its edges, where it stays: stems
// grow by `width`, counters shrink by it. The outline unchanged when `width` is not positive,
// the outline has no area, or it is too large to move (over 32,000 points).
Path glyph_outline_emboldened(const Path& outline, double width);

// The pen (font units) that makes a face's regular glyphs bold: grown by half a pen each way,
// the sample (outlines of the face's lower-case letters) gains about `ink_gain` of its ink, as
// a family's own bold face gains over its regular one. Moving every edge out by d adds about
// d x the outline's length, so the pen is 2 x gain x area / length, kept within 2 to 6 % of the
// em; 4 % of the em where the sample has no ink.
double glyph_embolden_width(std::span<const Path> sample, double units_per_em, double ink_gain);

}  // namespace quarvelin::render
