#pragma once
// Outlines: one path stroked with one line of the model (width, caps, joins, dashes, compound
// bands, gradient lines), and the curve helpers outlines and fills share.
#include <optional>
#include <vector>

#include "slide-editor/model/color_context.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

using Polyline = std::vector<Point>;

// Closed polylines of the path flattened at 0.25 units; each of 3..99,999 points.
std::vector<Polyline> flatten_to_polylines(const Path& path);
// Flattens the path at `tolerance` into move, line and close segments only.
Path flatten_path(const Path& path, double tolerance);
// The sum of the segments' arc lengths, each within `accuracy`.
double path_length(const Path& path, double accuracy);
// The path moved sideways by `distance` along its normal (left of travel is negative).
Path path_offset(const Path& path, double distance, double tolerance);
// The doubled-width copy used for picture borders; nothing when the line is compound.
std::optional<model::LineProps> line_props_double_width(const model::LineProps& line, double x);

// The dash lengths of a line of width t in user units after the round-cap correction and the
// 20,000-period stretch; empty for a solid line.
std::vector<double> outline_dashes(const model::LineProps& line, double t, double w, const Path& path);

void draw_outline(RenderCanvas& canvas, const model::ColorContext& colors, const model::LineProps& line,
                  std::optional<model::Rgba> placeholder, const Path& path, const Path* reference_path,
                  const Affine& transform, double width, double opacity);

}  // namespace quarvelin::render
