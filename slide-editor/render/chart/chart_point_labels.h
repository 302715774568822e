#pragma once
// The text of a chart's data labels: the parts a series asks for (series name, category name,
// value, percentage, the point's own text), joined by the label separator, and the count of
// the labels a chart kind cannot draw.
#include <cstddef>
#include <optional>
#include <string>

#include "slide-editor/model/chart.h"

namespace quarvelin::render {

// A series' own setting of whether its labels are shown wins; without one the chart's applies.
bool chart_point_labels_shown(const model::Chart& chart, const model::ChartSeries& series);

// The label of point i of the series, which stands at `value`. `share` is the point's share of
// its whole (0..1) on the kinds that have one (pies, doughnuts and 100 % stacks), else none.
// Percentages take the label's number format where it is a percentage format, else "0%". Parts
// that the point lacks (a name, a category, its own text) and percentages without a share are
// left out; a label left empty by a percentage it cannot show is counted as left out. Empty: no
// label to draw.
std::string chart_point_label(const model::Chart& chart, const model::ChartSeries& series, std::size_t i,
                              double value, std::optional<double> share);

// Counts `labels` data labels as left out in the drawing's count (when one is being made).
void chart_count_labels_left_out(std::size_t labels);

// The labels the shown series would draw on a kind that draws none (one per point with a value),
// counted as left out.
void chart_count_series_labels_left_out(const model::Chart& chart);

}  // namespace quarvelin::render
