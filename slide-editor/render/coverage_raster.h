#pragma once
// Coverage of a small filled path (non-zero rule) as exact pixel areas: every line of the
// flattened path adds its signed area to the cells it crosses, and a running sum along each
// row gives the coverage. For masks of glyph size this is many times quicker than a general
// scan converter, and its edges are exact areas rather than sampled sub-rows.
#include <cstdint>
#include <vector>

#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

// Curves are flattened to within this many device pixels.
inline constexpr double kCoverageFlatness = 0.05;

// Coverage bytes (0..255, row-major, `width` bytes a row) of the path mapped by m onto a
// width x height grid; what falls outside the grid is clipped away.
std::vector<std::uint8_t> coverage_raster(const Path& path, const Affine& m, int width, int height);

}  // namespace quarvelin::render
