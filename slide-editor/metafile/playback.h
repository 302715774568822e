#pragma once
// The curve-library steps of cropped playback (metafile_play_cropped is in drawing.h).
#include <array>
#include <optional>
#include <span>

#include "slide-editor/metafile/drawing.h"

namespace quarvelin::metafile {

// Drawing-space elements as a canvas path mapped by `m`: a line or curve with no open subpath
// first moves to the subpath start ((0, 0) before any move); a close with none open is dropped.
CanvasPath canvas_path_from(std::span<const PathElementF> elements, const Affine6& m);
// The tight bounding box (x0, y0, x1, y1) of a path, curve extrema included; none when empty.
std::optional<std::array<double, 4>> canvas_path_bounds(const CanvasPath& path);
CanvasPath canvas_rect_path(double x0, double y0, double x1, double y1);

}  // namespace quarvelin::metafile
