#pragma once
// The text of a chart's data labels: the parts a series or a point asks for (series name,
// category name, value, percentage, the point's own text), joined by the label separator;
// where each stands and its colour; and the count of the labels and parts a chart kind cannot
// draw.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "slide-editor/model/chart.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/render/chart/chart_text.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render {

// Whether any label of the series is shown: its own setting, else the chart's; or a point's
// own label shown where the series shows none.
bool chart_point_labels_shown(const model::Chart& chart, const model::ChartSeries& series);

// Whether the label of point i is shown: the point's own label decides where it says, else the
// series.
bool chart_point_label_shown(const model::Chart& chart, const model::ChartSeries& series, std::size_t i);

// The label of point i of the series, which stands at `value`; empty when it is not shown.
// `share` is the point's share of its whole (0..1) on the kinds that show one (pies and
// doughnuts; a chart not read from a deck also on 100 % stacks), else none. Percentages take
// the label's number format where it is a percentage format, else "0%". Parts that the point
// lacks (a name, a category, its own text) are left out; a percentage without a share is
// counted as a part left out, or as a label left out where nothing else is left to draw.
std::string chart_point_label(const model::Chart& chart, const model::ChartSeries& series, std::size_t i,
                              double value, std::optional<double> share);

// The same text, counting nothing as left out: for measuring a label before it is drawn.
std::string chart_point_label_text_only(const model::Chart& chart, const model::ChartSeries& series, std::size_t i,
                                        double value, std::optional<double> share);

// Where the label of point i stands: the point's place, else the series', else the chart's.
std::optional<model::DataLabelPosition> chart_point_label_position(const model::Chart& chart,
                                                                   const model::ChartSeries& series, std::size_t i);

// The colour the label of point i is drawn in: the point's, the series' or the chart's stated
// label colour, else none (the kind's own colour).
std::optional<model::Rgba> chart_point_label_color(const model::ColorContext& colors, const model::Chart& chart,
                                                   const model::ChartSeries& series, std::size_t i);

// The size point i's label is drawn at: the point's own where it states one, else `size`.
double chart_point_label_size(const model::ChartSeries& series, std::size_t i, double size);
// The angle point i's label text is turned by, in degrees clockwise: the point's, else its
// series', else the chart's; 0 where none says.
double chart_point_label_angle(const model::Chart& chart, const model::ChartSeries& series, std::size_t i);
// Whether point i's label is bold: the point's own say, else its series', else the chart's.
bool chart_point_label_bold(const model::Chart& chart, const model::ChartSeries& series, std::size_t i);

// The room of point i's label moved by its own manual layout, in a chart frame w by h.
Box chart_point_label_moved(const model::ChartSeries& series, std::size_t i, Box room, double w, double h);

// The text unit data labels beside bars, points and radar webs are laid out in: they are drawn
// at 0.9 units, in boxes that scale with the unit. The chart's unit s, or where the chart
// states its labels' size, the unit that draws them at that size.
double chart_data_label_unit(const model::Chart& chart, double s);

class ChartCover;
// The colour a data label is drawn in: `color`, or with `judged_over`, the one judged once the
// label is placed on all the cover holds under its box (`color` then the chart's text colour,
// kept where the label lies on the backdrop alone and reads there).
struct ChartLabelInk {
  ChartLabelInk(model::Rgba color, const ChartCover* judged_over = nullptr) : color(color), judged_over(judged_over) {}
  model::Rgba color;
  const ChartCover* judged_over;
};

// Draws a data label in its room, moved where its text would run past the chart frame (w by h)
// as far as keeps it inside. A text wider than the frame is broken into lines at the frame's
// width (counted as wrapped); one that is still larger (a word wider than the frame, more lines
// than it is tall) is cut at the frame's edge (counted as cut), so that no label is drawn over a
// neighbouring chart.
// The label is drawn in `ink`: its colour, or for a deck's label that states none, the colour
// judged on all that lies under the label where it is drawn. A label turned by `angle` degrees
// is placed, kept inside the frame and judged by the upright box its turned text takes.
void chart_draw_data_label(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                           std::string_view text, Box room, double size, bool bold, ChartAlign align,
                           ChartAnchor anchor, ChartLabelInk ink, double w, double h, double angle = 0);
// Counts `labels` data labels as drawn cut by the chart's edge, or broken into lines to fit it.
void chart_count_labels_cut(std::size_t labels);
void chart_count_labels_wrapped(std::size_t labels);

// Counts `labels` data labels as left out in the drawing's count (when one is being made).
void chart_count_labels_left_out(std::size_t labels);
// Counts `parts` parts of drawn data labels as left out.
void chart_count_label_parts_left_out(std::size_t parts);
// Counts `fields` fields of drawn labels' own text as left out, drawn as saved.
void chart_count_label_fields_unfilled(std::size_t fields);

// The labels the series would draw on a kind that draws none (one per shown point with a
// value), counted as left out.
void chart_count_series_labels_left_out(const model::Chart& chart);
void chart_count_one_series_labels_left_out(const model::Chart& chart, const model::ChartSeries& series);

}  // namespace quarvelin::render
