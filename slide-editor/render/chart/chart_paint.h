#pragma once
// The few drawing steps every chart painter repeats: solid fills and strokes in chart-frame
// units, with the frame transform set before each one, and the colour arithmetic of charts.
#include <cstdint>
#include <vector>

#include "slide-editor/model/chart.h"
#include "slide-editor/model/color.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

inline constexpr model::Rgba chart_rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
inline constexpr model::Rgba kChartWhite = 0xFFFFFFFFu;
inline constexpr model::Rgba kChartDarkGrey = chart_rgba(64, 64, 64);
inline constexpr model::Rgba kChartGridGrey = chart_rgba(217, 217, 217);

// Each of red, green and blue moved the fraction f of the way to 255 (rounded half away from
// zero), alpha 255.
model::Rgba chart_lighten(model::Rgba color, double f);
// The alpha byte scaled by f, rounded half away from zero, kept within 0..255.
model::Rgba chart_scale_alpha(model::Rgba color, double f);

// The colour behind the series of a chart: its plot's solid fill, else its own, else white.
model::Rgba chart_backdrop_color(const model::ColorContext& colors, const model::Chart& chart);
// The contrast ratio of two colours, 1 to 21: (L1 + 0.05) / (L2 + 0.05) of their relative
// luminances, the lighter over the darker (alpha left out).
double chart_contrast_ratio(model::Rgba a, model::Rgba b);
// The colour `over` shows where it is painted (alpha and all) on the opaque `under`.
model::Rgba chart_blend_over(model::Rgba over, model::Rgba under);
// The colour a data label that states none is drawn in on a fill: the deck's dark text colour
// (tx1), else, where that stands under 3:1 from the fill, its light one (bg1), unless that reads
// worse still. `fill` is what lies under the label, opaque.
model::Rgba chart_label_color_on_fill(const model::ColorContext& colors, model::Rgba fill);
// Records (for the slide's list of what was not drawn) a series drawn in a colour that cannot be
// told from what lies behind it.
void chart_note_if_hidden(const model::ColorContext& colors, const model::Chart& chart, std::size_t series,
                          model::Rgba color);

// Round joins and caps, miter limit 4, the given dashes.
StrokeSettings chart_stroke(double width, std::vector<double> dashes = {});
void chart_fill_rect(RenderCanvas& canvas, const Affine& transform, double x0, double y0, double x1, double y1,
                     model::Rgba color);
void chart_fill_path(RenderCanvas& canvas, const Affine& transform, const Path& path, model::Rgba color);
void chart_stroke_path(RenderCanvas& canvas, const Affine& transform, const Path& path, model::Rgba color,
                       const StrokeSettings& stroke);
// A closed circle of cubic arcs, flattening tolerance 0.1.
Path chart_circle_path(Point centre, double radius);
// The closed ring sector (inner radius ri, outer ro) from angle a through sweep w; ri = 0 gives
// a pie slice from the centre.
Path chart_sector_path(Point centre, double ri, double ro, double a, double w);

}  // namespace quarvelin::render
