#pragma once
// Text bent along a preset warp: each glyph outline is placed in the text box, each laid-out
// line measured, and every point of the flattened outlines and decoration bands mapped
// through the warp of its line.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "slide-editor/fonts/text/types.h"
#include "slide-editor/geom/warp/text_warp.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/render.h"

namespace quarvelin::render {

// A line's ink so far and the largest reference offset of its glyphs.
struct WarpLineInk {
  std::optional<Box> ink;
  std::optional<double> reference_offset;
};

// One measured box per laid-out line, for the warp to fit.
std::vector<geom::LineBox> warp_line_boxes(std::span<const fonts::TextLine> lines, std::span<const WarpLineInk> ink);

// Maximum segment length and flattening tolerance in text units: 2 and 0.1 device pixels
// at `device_scale` (device pixels per text unit) times the warp's own magnification.
struct WarpTolerances {
  double max_segment = 2;
  double flatness = 0.1;
};
WarpTolerances warp_tolerances(double device_scale, double warp_scale);

// Flattens the path and maps every point through the line's warp, cutting long segments so
// the bend follows; at most 40,000 line points per path.
Path warp_path(const Path& path, const geom::TextWarpMapping& mapping, std::size_t line, const WarpTolerances& tol);

void render_warped_text(RenderCanvas& canvas, const fonts::TextLayout& layout, const Box& text_box,
                        const Affine& shape_transform, std::span<const TextAnimationState> states,
                        const geom::PreparedTextWarp& warp);

}  // namespace quarvelin::render
