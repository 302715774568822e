// Charts built from fuzz input (any kind byte, series kinds, extreme values, ragged lists,
// hierarchy labels, odd gap, overlap and hole, log base and fixed scales) drawn on a small
// canvas. Drawing may fail only by the render failure a number format raises; it must never
// crash or touch memory it does not own.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_reader.h"
#include "slide-editor/model/chart.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout.h"

namespace fuzz_render_chart {

using namespace quarvelin;

// Turns the input into one chart and draws it once on a 96 by 72 canvas. Builder takes each choice
// from a FuzzReader that the target also reads from afterwards, so the order of the reads decides
// what an input means: adding, dropping or moving one gives saved inputs another chart. List
// lengths are drawn separately, so categories, values, x values and bubble sizes seldom agree. The
// frame size and the choice of drawing call come from the reads after the chart.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 1e308 overflows to infinity when multiplied by ten, 5e-324 is the smallest positive double and
// becomes zero when halved, and NaN makes every ordered comparison false, so it can slip past
// range checks.
constexpr double kNumbers[] = {0, 1, -1, 0.5, 2, 3, 10, 100, -37, 1e-9, 1e308, -1e308, kInf, -kInf, kNaN, 5e-324, -5e-324, 7.5};
constexpr double kSizes[] = {7, 10, 13.6, 18, 1, 40};
constexpr const char* kLabels[] = {"", "A", "B", "Long category name", "x y", "\xe2\x80\x83wide", "A\nB"};
constexpr const char* kPositions[] = {"r", "l", "t", "b", "tr", "tl", ""};
constexpr const char* kFormats[] = {"General", "0.00", "0%", "#,##0", "0.0E+00", "[Red]0;-0", "@"};

struct Builder {
  FuzzReader& in;

  double num() { return in.number(kNumbers, 220); }
  // N comes from the array's type, so the index stays in range when a list grows or shrinks. With
  // the seven labels, byte 9 gives index 2, "B".
  template <std::size_t N>
  const char* pick(const char* const (&list)[N]) { return list[in.byte() % N]; }
  // A quarter of the byte values give a gap, and then no number is read.
  std::optional<double> maybe() { return in.byte() % 4 == 0 ? std::nullopt : std::optional<double>(num()); }
  std::vector<std::optional<double>> values() {
    std::vector<std::optional<double>> out(in.byte() % 12);
    for (auto& v : out) v = maybe();
    return out;
  }
  // The product repeats one byte in all four channels, 0x80 giving 0x80808080. The unsigned
  // constant matters: 255 times it fills 32 bits exactly and would overflow a signed int.
  model::Fill fill() { return model::fill_solid(model::Color::srgb(in.byte() * 0x01010101u)); }

  // Starts from the default chart, so an option whose byte says no keeps the default's value
  // rather than an empty one.
  model::Chart chart() {
    model::Chart c = model::chart_new_default();
    c.kind = in.byte() % 30;
    if (in.byte() % 2) c.title = pick(kLabels);
    if (in.byte() % 3 == 0) c.axis_text_size = kSizes[in.byte() % std::size(kSizes)];
    if (in.byte() % 3 == 0) c.legend_position = pick(kPositions);
    c.legend_overlay = in.byte() % 2;
    c.categories.resize(in.byte() % 12);
    for (auto& l : c.categories) l = pick(kLabels);
    // One or two levels of 0 to 11 labels each, with no tie to the number of categories.
    if (in.byte() % 3 == 0) {
      c.category_levels.resize(1 + in.byte() % 2);
      for (auto& level : c.category_levels) {
        level.resize(in.byte() % 12);
        for (auto& l : level) l = pick(kLabels);
      }
    }
    const int series = in.byte() % 5;
    for (int i = 0; i < series; ++i) {
      model::ChartSeries s;
      s.name = pick(kLabels);
      s.values = values();
      if (in.byte() % 2) s.x_values = values();
      // A third of the byte values leave the series without a kind of its own; the others give it
      // one that may differ from the chart's, which makes mixed charts.
      s.kind = in.byte() % 3 == 0 ? model::chart_kind::kNone : in.byte() % 30;
      s.secondary = in.byte() % 2;
      s.smooth = in.byte() % 2;
      if (in.byte() % 2) s.fill = fill();
      if (in.byte() % 2) {
        s.line.emplace();
        s.line->width = num();
        s.line->fill = fill();
      }
      if (in.byte() % 3 == 0) s.marker_symbol = "circle";
      // The index goes up to 11 whatever the number of values, so it may name a point that does
      // not exist. Braces evaluate from left to right, so the index byte is read before the fill
      // byte.
      if (in.byte() % 4 == 0) s.data_points.push_back({in.byte() % 12u, fill()});
      const int trendlines = in.byte() % 4;
      for (int t = 0; t < trendlines; ++t) {
        model::Trendline tl;
        tl.kind = static_cast<model::TrendlineKind>(in.byte() % 6);
        if (in.byte() % 2) tl.forward = num();
        if (in.byte() % 2) tl.backward = num();
        tl.order = 1 + in.byte() % 6;
        // Ranges from 0 to 4, so a period of zero and one longer than the series both occur.
        tl.period = in.byte() % 5;
        tl.display_equation = in.byte() % 2;
        tl.display_r_squared = in.byte() % 2;
        s.trendlines.push_back(tl);
      }
      if (in.byte() % 3 == 0) {
        model::ErrorBars bars = model::error_bars_default();
        bars.value = num();
        bars.end_cap = in.byte() % 2;
        s.error_bars = bars;
      }
      c.series.push_back(std::move(s));
    }
    if (in.byte() % 3 == 0) c.log_base = num();
    // The limits are drawn independently, so the minimum may equal or exceed the maximum, and
    // either may be infinite or NaN.
    if (in.byte() % 3 == 0) c.primary_axis.min = num();
    if (in.byte() % 3 == 0) c.primary_axis.max = num();
    if (in.byte() % 3 == 0) c.primary_axis.major_unit = num();
    if (in.byte() % 3 == 0) c.secondary_axis.min = num();
    if (in.byte() % 4 == 0) c.primary_number_format = pick(kFormats);
    c.gap_width = num();
    c.overlap = num();
    c.hole_size = num();
    // One byte sets eight switches: 37 is 32 + 4 + 1, which turns on varied colours, minor
    // gridlines and data labels.
    const std::uint8_t flags = in.byte();
    c.data_labels = flags & 1;
    c.major_gridlines = flags & 2;
    c.minor_gridlines = flags & 4;
    c.value_axis_deleted = flags & 8;
    c.category_axis_reversed = flags & 16;
    c.vary_colors = flags & 32;
    c.up_down_bars = flags & 64;
    c.quartile_inclusive = flags & 128;
    if (in.byte() % 4 == 0) c.subtotal_points = {in.byte() % 12u, in.byte()};
    if (in.byte() % 4 == 0) c.color_style = "monochromePalette1";
    // Bubbles, point label texts, marker symbols and variable-width bands.
    static constexpr const char* kSymbols[] = {"circle", "square", "diamond", "triangle", "x", "plus", "none", "dash"};
    // A second pass, run after all series exist and the chart's own fields are read. A symbol
    // chosen here replaces the "circle" set in the first pass.
    for (auto& s : c.series) {
      if (in.byte() % 2) s.bubble_sizes = values();
      if (in.byte() % 3 == 0) {
        s.label_texts.resize(in.byte() % 12);
        for (auto& t : s.label_texts)
          if (in.byte() % 2) t = pick(kLabels);
      }
      if (in.byte() % 3 == 0) s.marker_symbol = kSymbols[in.byte() % std::size(kSymbols)];
    }
    if (in.byte() % 3 == 0) {
      c.category_widths.resize(in.byte() % 12);
      for (auto& w : c.category_widths) w = num();
    }
    return c;
  }
};

}  // namespace fuzz_render_chart

FUZZ_TARGET(render_chart) {
  using namespace fuzz_render_chart;
  FuzzReader in(data, size);
  Builder b{in};
  const model::Chart chart = b.chart();
  // Each side is an even number from 40 to 550, never zero, which the divisions in the transform
  // rely on.
  const double w = 40 + in.byte() * 2, h = 40 + in.byte() * 2;
  static const model::ColorContext colors = [] {
    model::ColorContext c;
    c.scheme = model::theme_default().color_scheme;
    return c;
  }();
  render::RenderCanvas canvas(96, 72);
  // Maps the whole frame onto the canvas, each axis on its own: w = 192 and h = 144 both give 0.5,
  // while other sizes may stretch the drawing.
  const render::Affine T{96 / w, 0, 0, 72 / h, 0, 0};
  try {
    // Both overloads get exercised; the layout filled by the first is dropped.
    if (in.byte() % 2) {
      render::ChartLayout layout;
      render::render_chart_frame(canvas, colors, chart, T, w, h, layout);
    } else {
      render::render_chart_frame(canvas, colors, chart, T, w, h);
    }
  } catch (const render::RenderFailure&) {
    // A number format that cannot render fails the slide; nothing else may throw.
  }
  return 0;
}
