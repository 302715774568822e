#pragma once
// The chart renderer: one chart of the model drawn into its graphic frame. Geometry is in
// chart-frame units (points from the frame's top-left corner, y down); the frame transform
// maps them to the canvas. Formatting a number that its format cannot render throws
// RenderFailure, which fails the slide; nothing else here reports anything.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "slide-editor/model/chart.h"
#include "slide-editor/model/chart_axis.h"
#include "slide-editor/model/chart_extended.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render {

// The most ticks a value axis draws, its ends included: a finer step is drawn coarser.
inline constexpr std::int64_t kChartAxisMostTicks = 51;

// Per series, one optional statistics record per category.
using BoxWhiskerInput = std::vector<std::vector<std::optional<model::BoxStats>>>;

struct BoxWhiskerPrepared {
  model::Chart chart;
  BoxWhiskerInput stats;
};
// A clustered-column copy over the distinct categories whose values reach the whisker tops
// and outliers, with a rounded-down axis minimum for negative data; and the statistics.
BoxWhiskerPrepared boxwhisker_prepare(const model::Chart& chart);

void render_chart_frame(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                        const Affine& transform, double w, double h);

// What a drawn chart left out: for want of room, category labels not drawn or cut short, and
// legend entries; the data labels asked for that its kind does not draw; and the parts of
// labels drawn without them (a percentage where the kind shows none, a field of a label's own
// text of a type not filled in here, which keeps the text it was saved with).
struct ChartLeftOut {
  std::uint32_t labels = 0;        // category labels the axis has
  std::uint32_t labels_drawn = 0;  // of them drawn
  std::uint32_t every = 1;         // only every n-th label is drawn
  std::uint32_t labels_shortened = 0;
  std::uint32_t legend_entries = 0;  // legend entries left out
  std::uint32_t data_labels = 0;     // data labels left out
  std::uint32_t label_parts = 0;     // parts left out of data labels that are drawn
  std::uint32_t label_fields = 0;    // of them, fields of the label's own text drawn as saved, not filled in
  std::uint32_t labels_cut = 0;      // data labels too large for the chart frame, cut at its edge
  std::uint32_t labels_wrapped = 0;  // data labels wider than the chart frame, broken into lines to fit it
  bool any() const {
    return labels_drawn < labels || labels_shortened > 0 || legend_entries > 0 || data_labels > 0 || label_parts > 0 ||
           labels_cut > 0 || labels_wrapped > 0;
  }
  bool operator==(const ChartLeftOut&) const = default;
};
// render_chart_frame, counting in `left_out` (cleared first) what the drawing left out.
void render_chart_frame(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                        const Affine& transform, double w, double h, ChartLeftOut& left_out);
// What a chart left out, in words ("only every 2nd category label is drawn for want of room
// (13 of 25)", "3 data labels are not drawn: the chart kind cannot show them"); empty when
// nothing was.
std::string chart_left_out_text(const ChartLeftOut& left_out);
// What the top-level chart shape with this id on slide `index` (0-based) leaves out when drawn
// at its frame's size; none when there is no such slide or chart.
std::optional<ChartLeftOut> slide_chart_left_out(const model::Presentation& presentation, std::uint64_t index,
                                                 std::uint32_t shape_id);
void render_chart(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                  const Affine& transform, double w, double h, const BoxWhiskerInput* box_whisker);

// A chart title centred in the band that starts at `top` across a frame `w` wide, broken into
// lines where it is wider than 92 % of the width (in bold where `bold`): the renderer's own title, and the title a
// caller draws above the chart (with a subtitle under it). The height it takes below one line.
double render_chart_title_lines(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                                const std::string& title, double ts, double w, double top, model::Rgba color,
                                bool bold = false);

// The base text size: the chart's own; else, on a deck chart (whose category labels are
// fitted as the deck says), the office programs' size for chart text that states none; else
// min(w, h) / 22 within 7..18.
double chart_base_text_size(const model::Chart& chart, double w, double h);

// A tick label of the x axis of scatter charts: the integer when v is within 1e-9 of one, else
// one decimal (the exact binary value rounded, ties to even); -0 prints "0".
std::string chart_x_axis_label(double v);

using ValueToPosition = std::function<double(double)>;

void render_stock_category_marks(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                                 const Affine& transform, double centre, double width, std::size_t index,
                                 const ValueToPosition& value_to_position);
void render_radar_chart(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                        const Affine& transform, const Box& plot, double s, model::Rgba text_color);
// Pies and doughnuts in the plot box of a chart frame w by h.
void render_pie_chart(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                      const Affine& transform, const Box& plot, double s, model::Rgba text_color, double w,
                      double h);
void render_box_whisker_series(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                               const BoxWhiskerInput& input, const Affine& transform, const Box& plot, double width,
                               bool horizontal, const ValueToPosition& value_to_position);

// The extended kinds without axes: funnel, treemap, sunburst and region map (kinds 23..26).
void render_chartex_chart(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                          const Affine& transform, const Box& plot, double s, model::Rgba text_color);

// Squarified layout: one rectangle per value in input order, largest values placed first;
// values of 0 (and every value when the total or the area is not positive) get the empty box.
std::vector<Box> treemap_squarify(const std::vector<double>& values, const Box& rect);

std::size_t chart_hierarchy_depth(const std::vector<model::HierarchyNode>& nodes);

}  // namespace quarvelin::render
