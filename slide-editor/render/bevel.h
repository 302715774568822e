#pragma once
// The top bevel of a 3-D shape: a grid of lit surface normals painted into the outline, in the
// fill's colour (colour mode) or as a white/black overlay over whatever the shape shows.
#include <cstdint>
#include <utility>
#include <vector>

#include "slide-editor/model/color.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/outline.h"
#include "slide-editor/render/scene3d.h"

namespace quarvelin::render {

// The bevel grid (cols, rows) of a box under a transform: at most 512 samples on the longer
// side and never more than the device shows; each side 1..2048.
std::pair<int, int> bevel_grid(Box box, const Affine& transform);

// The outline polylines the bevel samples against. Every sample scans every segment, so an
// outline whose segments times the grid's samples pass kBevelWorkBudget is thinned to
// kBevelWorkBudget / (cols x rows) segments (at least 8).
inline constexpr std::uint64_t kBevelWorkBudget = 256'000'000;
std::vector<Polyline> bevel_polylines(const Path& path, Box box, int cols, int rows);

void render_bevel(RenderCanvas& canvas, const BevelTop& bevel, model::Rgba color, bool has_color, const Path& path,
                  Box box, const Affine& transform, double opacity);

}  // namespace quarvelin::render
