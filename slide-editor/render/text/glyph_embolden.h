#pragma once
// Synthetic bold as an outline: a glyph's outline moved out by half a pen's width on every side,
// which fills as that round pen stroked along the outline would, up to sharp corners (mitred
// here, rounded by the pen). Made once per glyph, it is filled and its coverage reused as any
// other glyph's.
#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

// The outline (font units) grown by `width` / 2 each way about its edges, where it stays: stems
// grow by `width`, counters shrink by it. The outline unchanged when `width` is not positive,
// the outline has no area, or it is too large to move (over 32,000 points).
Path glyph_outline_emboldened(const Path& outline, double width);

}  // namespace quarvelin::render
