#pragma once
// Drawing a chart document with the slide library's chart renderer: the document becomes a chart
// of the presentation model (mekko charts as 100 % stacked bars of equal widths, bar mekko charts
// as stacked bars of their height segments, 100 % stacked areas from shares), drawn on a canvas
// of the document's size, and the pixels become a chart picture (documents/chart_png.h), so the
// picture reopens as the same chart.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "pages/chart_record.h"
#include "slide-editor/model/chart.h"
#include "slide-editor/render/chart/chart_layout.h"

namespace pelnor::pages {

// The model chart of a document, and what the drawing says about its type (for mekko charts).
struct ModelChart {
  quarvelin::model::Chart chart;
  std::optional<std::string> note;
  // The series of the document's table that each series of the model draws (scatter and
  // bubble charts: the y series; a waterfall of several series draws their sums as series 0).
  std::vector<std::size_t> drawn;
  // Which data label parts asked for the chart's type does not draw (label_parts_note).
  std::optional<std::string> label_note;
};
ModelChart chart_model_of(const ChartRecord& record);
// The number format of a model series' data labels: a clustered bar's and a combo bar's are
// labelled as totals (with the totals format when there is one), the rest as data labels.
const std::optional<ChartNumberFormat>& chart_label_format(const ChartRecord& record,
                                                           const quarvelin::model::ChartSeries& series);
ModelChart chart_model_of(const base::json::Json& document);  // reads its record
// The formats the drawing writes numbers with, a default where the document gives none: a
// series' data labels, and a value axis in the renderer's units (a 100 % chart's shares).
ChartNumberFormat chart_label_number_format(const ChartRecord& record, const quarvelin::model::ChartSeries& series);
ChartNumberFormat chart_axis_number_format(const ChartRecord& record, bool secondary);
// Whether an axis whose asked decimals read its ticks alike takes a wider `step`: the values it
// draws reach a quarter of it, so they do not lie flat along its base.
bool ticks_can_widen(const quarvelin::model::Chart& chart, bool secondary, double step);
// Whether the primary value axis of a chart type holds shares: "fractions" (a whole is 1),
// "points" (a whole is 100), or nothing.
std::optional<bool> chart_axis_holds_fractions(std::string_view type);

struct DrawRequest {
  double scale = 1;                           // device pixels per canvas pixel
  std::optional<std::uint32_t> width = std::nullopt;  // the canvas for this drawing only
  std::optional<std::uint32_t> height = std::nullopt;
  std::optional<std::string> background = std::nullopt;  // a CSS colour or "transparent"; white by default
  bool operator==(const DrawRequest&) const = default;
};

struct Drawing {
  std::vector<std::uint8_t> rgba;  // RGBA8, premultiplied as the canvas keeps it
  std::uint32_t width = 0;         // device pixels
  std::uint32_t height = 0;
  std::uint32_t canvas_width = 0;  // canvas pixels
  std::uint32_t canvas_height = 0;
  // What the renderer placed, in canvas pixels (not device pixels).
  quarvelin::render::ChartLayout layout;
};

// The largest drawing in device pixels: at most kMaxDrawingSide a side and kMaxDrawingPixels in
// all (400 MB of pixels, drawn, encoded and sent at once).
inline constexpr std::uint32_t kMaxDrawingSide = 16000;
inline constexpr std::uint64_t kMaxDrawingPixels = 100'000'000;

// Why a drawing of a canvas of canvas_width x canvas_height at the request is not made: "the
// drawing of <w> x <h> pixels is past the largest the Hub draws (<the limits>); ask for ...", or
// "... is too small to draw"; nothing when it is made. Nothing is drawn to find out.
std::optional<std::string> chart_draw_too_large(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                                const DrawRequest& request);

// Errors: those of chart_draw_too_large, "the chart renderer failed: <why>".
base::Result<Drawing> chart_draw(const ChartRecord& record, const DrawRequest& request);
base::Result<Drawing> chart_draw(const base::json::Json& document, const DrawRequest& request);  // reads its record

// The same drawing written as an SVG document (its text as glyph outlines); the errors of chart_draw.
base::Result<std::string> chart_draw_svg(const base::json::Json& document, const DrawRequest& request);

// The sides on which the document's picture shows an axis, in the order "left", "bottom",
// "right", "top": the axis bands the renderer lays out beside the plot area when it draws the
// document (so horizontal bars show their categories on the left). None for a chart without
// axes (a pie), and when the drawing fails.
std::vector<std::string> chart_axes_shown(const base::json::Json& document);

// The PNG of a drawing with the document in its "prIv" chunk.
base::Result<std::string> chart_picture_png(const Drawing& drawing, const base::json::Json& document);

// "#rgb", "#rrggbb", "#rrggbbaa", "transparent", "white", "black" as packed RGBA of the model.
std::optional<std::uint32_t> css_color_rgba(std::string_view text);

}  // namespace pelnor::pages
