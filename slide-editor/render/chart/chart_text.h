#pragma once
// Chart text and the small measures the chart layout takes from it: one piece of text drawn
// in a rectangle through the slide text layout, the legend entries of series, the x range of
// scatter charts and character counts of labels.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/fonts/text/types.h"
#include "slide-editor/model/chart.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/chart/chart_helpers.h"
#include "slide-editor/render/chart/chart_layout.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render {

enum class ChartAlign : std::uint8_t { left = 0, centre = 1, right = 2 };
enum class ChartAnchor : std::uint8_t { top = 0, middle = 1, bottom = 2 };

// One call of render_chart_text as a recorder sees it.
struct ChartTextCall {
  std::string text;
  Box box;
  double size = 0;
  ChartAlign align = ChartAlign::left;
  ChartAnchor anchor = ChartAnchor::top;
  model::Rgba color = 0;
  bool bold = false;
  Affine transform;
};
// Test seam: while set, every render_chart_text call of this thread is handed to the recorder
// in place of being drawn, so layouts can be checked without fonts. None by default; returns
// the previous one.
using ChartTextRecorder = std::function<void(const ChartTextCall&)>;
ChartTextRecorder set_chart_text_recorder(ChartTextRecorder recorder);

// A chart text laid out like shape text (no insets, no bullets, one run of the size, colour and
// weight) in the rectangle, broken into lines at its width when `wrap`: what the drawing below
// draws, for callers that measure or place text as the renderer would.
fonts::TextLayout layout_chart_text(const model::ColorContext& colors, std::string_view text, Box box, double size,
                                    ChartAlign align, ChartAnchor anchor, model::Rgba color, bool bold, bool wrap);

// What the glyphs of a laid-out chart text cover, in the layout's coordinates (the lines' gaps
// and the space around the glyphs left out), and how many characters no installed font maps:
// they are drawn as empty boxes.
ChartTextInk chart_text_ink(const fonts::TextLayout& layout);

// The text laid out like shape text (no insets, no wrapping, no bullets) in the rectangle.
void render_chart_text(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                       std::string_view text, Box box, double size, ChartAlign align, ChartAnchor anchor,
                       model::Rgba color, bool bold);

// render_chart_text in the colour `color_of` gives for the box the text takes in its room, from
// the one layout that measures and draws it.
void render_chart_text_in_color_of(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                                   std::string_view text, Box box, double size, ChartAlign align, ChartAnchor anchor,
                                   bool bold, const std::function<model::Rgba(Box)>& color_of);

// render_chart_text, unless the text's one line is wider than max_width; its one-line width
// either way (as chart_text_size measures it), from the one layout that measures and draws it.
double render_chart_text_unless_wider(RenderCanvas& canvas, const model::ColorContext& colors,
                                      const Affine& transform, std::string_view text, Box box, double size,
                                      ChartAlign align, ChartAnchor anchor, model::Rgba color, bool bold,
                                      double max_width);

// The same, broken into lines at the rectangle's width where a line is wider.
void render_chart_text_wrapped(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                               std::string_view text, Box box, double size, ChartAlign align, ChartAnchor anchor,
                               model::Rgba color, bool bold);

// The extent of a chart text as it would be laid out: on its own lines, or broken at the wrap
// width. Estimated from character counts while a text recorder is set.
struct ChartTextSize {
  double width = 0, height = 0;
};
ChartTextSize chart_text_size(const model::ColorContext& colors, std::string_view text, double size, bool bold,
                              std::optional<double> wrap_width = std::nullopt);

// The upright extent of a text of the size `flat` turned by `angle` degrees.
ChartTextSize chart_turned_text_size(ChartTextSize flat, double angle);
// The text turned by `angle` degrees clockwise (negative reads upwards) about `centre`, its
// lines aligned within their own width; `flat` is its size as chart_text_size measures it.
void render_chart_text_turned(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                              std::string_view text, Point centre, ChartTextSize flat, double angle, double size,
                              ChartAlign align, model::Rgba color, bool bold);

// A text on its own lines as chart_text_size measures it, and how far its glyphs reach above
// (negative) and below the middle of its lines, as drawn centred on that middle: nothing where
// it has no ink. While a text recorder is set the ink is taken as an em about each line's middle.
struct ChartTextMeasure {
  double width = 0, height = 0;
  double ink_top = 0, ink_bottom = 0;
};
ChartTextMeasure chart_text_measure(const model::ColorContext& colors, std::string_view text, double size, bool bold);

// The colour of a solid fill, resolved; nothing for any other fill.
std::optional<model::Rgba> chart_solid_color(const model::ColorContext& colors, const std::optional<model::Fill>& fill);
// A series outline's solid colour, else its fill's solid colour, else the automatic colour.
model::Rgba chart_line_color(const model::ColorContext& colors, const model::Chart& chart,
                             const model::ChartSeries& series, std::uint64_t index);
// A series fill's solid colour, else the automatic colour.
model::Rgba chart_fill_color(const model::ColorContext& colors, const model::Chart& chart,
                             const model::ChartSeries& series, std::uint64_t index);

// The colour of point i's own solid fill (the first fill the series gives the point decides);
// none where it has none.
std::optional<model::Rgba> chart_point_own_color(const model::ColorContext& colors, const model::ChartSeries& series,
                                                 std::size_t i);
// The colour of slice i of a pie's or a doughnut's series (at `index` in the chart): its own,
// else the automatic colour of i; on a deck's chart that does not vary its colours, the
// series' colour.
model::Rgba chart_slice_color(const model::ColorContext& colors, const model::Chart& chart,
                              const model::ChartSeries& series, std::size_t index, std::size_t i);
// Whether a deck's pie or doughnut draws every slice of a series in the series' colour.
bool chart_slices_take_series_color(const model::Chart& chart);
// The colour bar c of a bar series (at `index` in the chart) is filled with, but for a
// waterfall's: the point's own fill (the series' colour where that is not solid); else, on a
// single series that varies its colours and has no fill, its category's automatic colour; else
// the series' colour.
model::Rgba chart_bar_color(const model::ColorContext& colors, const model::Chart& chart,
                            const model::ChartSeries& series, std::size_t index, std::size_t c);
// Whether the chart's legend keys its categories, each in the colour its point is drawn in:
// pies and doughnuts but those whose slices take their series' colour, and a bar chart of one
// series that varies its colours by point.
bool chart_legend_keys_categories(const model::Chart& chart);
std::vector<ChartLegendEntry> chart_category_legend_entries(const model::ColorContext& colors,
                                                            const model::Chart& chart);

std::vector<ChartLegendEntry> chart_series_legend_entries(std::span<const model::ChartSeries> series,
                                                          std::uint64_t first, const model::Chart& chart,
                                                          const model::ColorContext& colors);

struct XValueRange {
  bool found = false;
  double min = 0, max = 0;
};
XValueRange chart_x_value_range(std::span<const model::ChartSeries> series, XValueRange start);

// The longest formatted axis value (scalar values); throws RenderFailure when a format fails.
std::size_t chart_max_label_chars(std::span<const double> values, const model::Chart& chart, bool secondary,
                                  std::size_t start);
std::size_t text_longest_line_chars(std::string_view text, std::size_t start);

// Formatting that fails the slide: a number format the model cannot apply throws RenderFailure.
std::string chart_axis_text(const model::Chart& chart, bool secondary, double value);
std::string chart_label_text(const model::Chart& chart, const model::ChartSeries& series, double value);

}  // namespace quarvelin::render
