/*
 * Colours here are packed 32-bit values, and the helpers build on each other: the hidden-series
 * note measures against the backdrop colour, the label colour choice against the contrast ratio.
 * The fill and stroke functions set transform and paint on the canvas before drawing and restore
 * neither, so a caller must not count on its own canvas settings surviving a call. The path
 * builders touch no canvas and only return closed outlines for those functions to draw.
 */
#include "slide-editor/render/chart/chart_paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/num.h"
#include "slide-editor/geom/shape_geometry.h"
#include "slide-editor/render/chart/chart_text.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/state.h"

namespace quarvelin::render {

namespace {

constexpr double kChartArcTolerance = 0.1;

// Shift 0 is red, 8 green, 16 blue and 24 alpha, the order chart_rgba packs: 0x80FF0000 gives 255
// at shift 16 and 128 at shift 24.
std::uint32_t channel(model::Rgba c, int shift) { return (c >> shift) & 0xFFu; }

}  // namespace

// The colour comes back with its own alpha, which may be partly transparent, so
// chart_note_if_hidden tests it before comparing.
model::Rgba chart_backdrop_color(const model::ColorContext& colors, const model::Chart& chart) {
  if (const auto plot = chart_solid_color(colors, chart.plot_area_fill)) return *plot;
  if (const auto area = chart_solid_color(colors, chart.chart_area_fill)) return *area;
  return kChartWhite;
}

void chart_note_if_hidden(const model::ColorContext& colors, const model::Chart& chart, std::size_t series,
                          model::Rgba color) {
  // Below half opacity, in the series or in what lies behind it, the bytes alone do not say what
  // is seen, so no note is made.
  if (channel(color, 24) < 128) return;
  const model::Rgba behind = chart_backdrop_color(colors, chart);
  if (channel(behind, 24) < 128) return;
  std::uint32_t distance = 0;
  // The channels are unsigned, so the smaller is taken from the larger. On white, (250, 250, 250)
  // is 15 away and gets noted; (245, 245, 245) is 30 away and does not.
  for (const int shift : {0, 8, 16}) {
    const auto a = channel(color, shift), b = channel(behind, shift);
    distance += a > b ? a - b : b - a;
  }
  if (distance > 24) return;
  const std::string name = series < chart.series.size() && !chart.series[series].name.empty()
                               ? " \"" + chart.series[series].name + "\""
                               : std::string();
  // The state takes the zero-based index, the message counts series from 1.
  render_state_note_chart_series_hidden(
      render_state(), static_cast<std::uint32_t>(series),
      fmt::format("series {}{} is drawn in #{:02X}{:02X}{:02X}, the colour behind it, and cannot be seen", series + 1,
                  name, channel(color, 0), channel(color, 8), channel(color, 16)));
}

double chart_contrast_ratio(model::Rgba a, model::Rgba b) {
  // Each channel's linear value from a table: a label is judged over many colours, and each asks
  // it often.
  static const std::array<double, 256> linear = [] {
    // Filled once, on the first call; undoes the sRGB curve, which is straight near black and a
    // power above.
    std::array<double, 256> t{};
    for (std::uint32_t v = 0; v < 256; ++v) {
      const double s = v / 255.0;
      t[v] = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  const auto luminance = [](model::Rgba c) {
    return 0.2126 * linear[channel(c, 0)] + 0.7152 * linear[channel(c, 8)] + 0.0722 * linear[channel(c, 16)];
  };
  const double la = luminance(a), lb = luminance(b);
  // The 0.05 keeps the divisor above zero: white against black gives 1.05 / 0.05 = 21, in either
  // argument order.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Black at alpha 128 over white gives 127 in each channel. The alpha of `under` is ignored.
model::Rgba chart_blend_over(model::Rgba over, model::Rgba under) {
  const double a = channel(over, 24) / 255.0;
  const auto mix = [&](int shift) {
    const double v = base::round_half_away(channel(over, shift) * a + channel(under, shift) * (1 - a));
    return static_cast<std::uint32_t>(base::clamp_f64(v, 0, 255));
  };
  return chart_rgba(mix(0), mix(8), mix(16), 255);
}

// Dark is kept as soon as it reaches 3:1, even where light would contrast more; below that, a tie
// goes to light.
model::Rgba chart_label_color_on_fill(const model::ColorContext& colors, model::Rgba fill) {
  constexpr double kReadable = 3.0;
  const model::Rgba dark = model::color_resolve(colors, model::Color::scheme(model::SchemeSlot::kTx1));
  const double dark_contrast = chart_contrast_ratio(dark, fill);
  if (dark_contrast >= kReadable) return dark;
  const model::Rgba light = model::color_resolve(colors, model::Color::scheme(model::SchemeSlot::kBg1));
  return chart_contrast_ratio(light, fill) >= dark_contrast ? light : dark;
}

// A channel of 64 with f = 0.5 becomes 159.5, rounded to 160; the clamp catches an f outside 0..1.
model::Rgba chart_lighten(model::Rgba color, double f) {
  auto step = [&](std::uint32_t c) {
    const double v = base::round_half_away((255.0 - c) * f + c);
    return static_cast<std::uint32_t>(base::clamp_f64(v, 0, 255));
  };
  return chart_rgba(step(channel(color, 0)), step(channel(color, 8)), step(channel(color, 16)), 255);
}

// The mask keeps the three colour bytes; alpha 255 at f = 0.5 becomes 128.
model::Rgba chart_scale_alpha(model::Rgba color, double f) {
  const double a = base::clamp_f64(base::round_half_away(channel(color, 24) * f), 0, 255);
  return (color & 0x00FFFFFFu) | (static_cast<std::uint32_t>(a) << 24);
}

StrokeSettings chart_stroke(double width, std::vector<double> dashes) {
  return StrokeSettings{.width = width,
                        .join = LineJoin::round,
                        .miter_limit = 4,
                        .start_cap = LineCap::round,
                        .end_cap = LineCap::round,
                        .dashes = std::move(dashes),
                        .dash_offset = 0};
}

void chart_fill_rect(RenderCanvas& canvas, const Affine& transform, double x0, double y0, double x1, double y1,
                     model::Rgba color) {
  canvas_set_transform(canvas, transform);
  canvas_set_solid_paint(canvas, paint_color_with_opacity(color, 1.0));
  canvas_fill_rect(canvas, x0, y0, x1, y1);
}

void chart_fill_path(RenderCanvas& canvas, const Affine& transform, const Path& path, model::Rgba color) {
  canvas_set_transform(canvas, transform);
  canvas_set_solid_paint(canvas, paint_color_with_opacity(color, 1.0));
  canvas_fill_path(canvas, path);
}

void chart_stroke_path(RenderCanvas& canvas, const Affine& transform, const Path& path, model::Rgba color,
                       const StrokeSettings& stroke) {
  canvas_set_transform(canvas, transform);
  canvas_set_solid_paint(canvas, paint_color_with_opacity(color, 1.0));
  canvas_set_stroke(canvas, stroke);
  canvas_stroke_path(canvas, path);
}

// The move goes to angle 0, where the arc begins, so the outline has no stray edge.
Path chart_circle_path(Point centre, double radius) {
  Path path;
  path.push_back(geom::PathSegment::move_to({centre.x + radius, centre.y}));
  geom::path_arc_append(path, centre, radius, radius, 0, 2 * M_PI, kChartArcTolerance);
  path.push_back(geom::PathSegment::close());
  return path;
}

Path chart_sector_path(Point centre, double ri, double ro, double a, double w) {
  Path path;
  const auto at = [&](double r, double t) { return Point{centre.x + r * std::cos(t), centre.y + r * std::sin(t)}; };
  // Out along the start edge, round the outer arc, in along the end edge, then back round the
  // inner arc with the sweep negated. With radii 1 and 2, a = 0 and a quarter turn, the corners
  // are (1,0), (2,0), (0,2) and (0,1) from the centre.
  if (ri > 0) {
    path.push_back(geom::PathSegment::move_to(at(ri, a)));
    path.push_back(geom::PathSegment::line_to(at(ro, a)));
    geom::path_arc_append(path, centre, ro, ro, a, w, kChartArcTolerance);
    path.push_back(geom::PathSegment::line_to(at(ri, a + w)));
    geom::path_arc_append(path, centre, ri, ri, a + w, -w, kChartArcTolerance);
  } else {
    // No inner arc is needed: closing the path draws the second straight edge back to the centre.
    path.push_back(geom::PathSegment::move_to(centre));
    path.push_back(geom::PathSegment::line_to(at(ro, a)));
    geom::path_arc_append(path, centre, ro, ro, a, w, kChartArcTolerance);
  }
  path.push_back(geom::PathSegment::close());
  return path;
}

}  // namespace quarvelin::render
