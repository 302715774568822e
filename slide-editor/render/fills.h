#pragma once
// Fills of the model painted onto the canvas: solid colours (with the path fill modes),
// linear and radial gradients, path gradients, patterns and pictures.
#include <optional>
#include <string_view>
#include <vector>

#include "slide-editor/geom/shape_geometry.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct ResolvedStop {
  double position = 0;
  model::Rgba color = 0;
};

// (R, G, B, round(A x clamp(opacity, 0, 1))) / 255.
PaintColor paint_color_with_opacity(model::Rgba color, double opacity);
// The colour after a path fill mode: lighten mixes 40 % towards white, lightenLess 20 %,
// darken 40 % towards black, darkenLess 20 %; alpha kept.
model::Rgba apply_fill_mode(model::Rgba color, model::PathFillMode mode);

// Two sorted stops at 0 and 1 with different colours become 17 stops mixed in linear light.
std::vector<ResolvedStop> gradient_stops_expand(const std::vector<ResolvedStop>& stops);
// Clamps, sorts (stably, total order), expands and builds the paint over `box`.
GradientPaint gradient_paint(const model::GradientShade& shade, std::vector<ResolvedStop> stops, Box box,
                             double opacity);
// The tileRect narrowing of a layout box; the box itself when the candidate is degenerate.
Box inset_rect_fractions(Box box, const model::RelativeRect& tile);

void fill_path_with_fill(RenderCanvas& canvas, const model::ColorContext& colors, const model::Fill& fill,
                         std::optional<model::Rgba> placeholder, const Path& path, Box box, const Affine& transform,
                         model::PathFillMode mode, double opacity, const model::Presentation& presentation);

// Path gradients "rect" and "shape", computed per pixel into an image laid over the box.
void render_path_gradient(RenderCanvas& canvas, std::string_view path_name, const model::RelativeRect& fill_to_rect,
                          const std::vector<ResolvedStop>& stops, Box box, const Path& path, const Affine& transform,
                          double opacity);
// The image size a path gradient uses for a box under a transform (cols, rows).
std::pair<int, int> path_gradient_resolution(Box box, const Affine& transform);
// Thins closed polylines to at most `budget` segments.
void path_gradient_thin(std::vector<std::vector<Point>>& polylines, double dmin, std::uint64_t budget);

// The 8 x 8 tile of a preset pattern (unknown names give "pct50"), premultiplied RGBA bytes.
std::vector<std::uint8_t> pattern_tile(std::string_view preset, model::Rgba foreground, model::Rgba background,
                                       double opacity);
void pattern_fill_paint(RenderCanvas& canvas, std::string_view preset, model::Rgba foreground,
                        model::Rgba background, double opacity, const Path& path, const Affine& transform);

// A copy whose duotone pair is resolved to plain colours (or the same fill when it has none).
model::BlipFill blip_fill_resolve_colors(const model::ColorContext& colors, const model::BlipFill& blip,
                                         std::optional<model::Rgba> placeholder);

// Whether a transform turns, skews or mirrors.
bool transform_turns(const Affine& m);
Box bounding_box_of_mapped(Box box, const Affine& m);
Path path_mapped(const Path& path, const Affine& m);

}  // namespace quarvelin::render
