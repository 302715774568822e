/*
 * Supplies the starting values for charts and error bars, and settles the cases where a label or a
 * series leaves something unsaid or says it twice.
 */
#include "slide-editor/model/chart.h"

namespace quarvelin::model {

bool media_bytes_equal(const MediaBytes& a, const MediaBytes& b) {
  // Equal pointers cover two absent buffers and a shared one, which then needs no byte comparison.
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

Chart chart_new_default() {
  Chart chart;
  chart.kind = chart_kind::kClusteredColumn;
  chart.title = "Chart Title";
  chart.legend_position = "b";
  chart.color_style = "colorful1";
  chart.style = 2;
  chart.gap_width = 2.19;
  chart.overlap = -0.27;
  chart.hole_size = 0.5;
  chart.major_gridlines = true;
  return chart;
}

std::string data_label_separator(const DataLabelContent& content, ChartKind kind) {
  if (content.separator) return *content.separator;
  return kind == chart_kind::kPie || kind == chart_kind::kDoughnut ? "\n" : ", ";
}

const ChartPointLabel* series_point_label(const ChartSeries& series, std::size_t index) {
  // Searching from the back makes the last of several labels with the same index win. The result
  // points into the series, so changing point_labels can invalidate it.
  for (auto it = series.point_labels.rbegin(); it != series.point_labels.rend(); ++it) {
    if (it->index == index) return &*it;
  }
  return nullptr;
}

bool chart_kind_stands_as_shares(const Chart& chart, ChartKind kind) {
  if (chart_kind_is_percent_stacked(kind)) return true;
  // The flag affects only stacked lines and areas, which have no percent-stacked kind of their
  // own.
  return chart.stacked_as_shares && (kind == chart_kind::kStackedLine || kind == chart_kind::kStackedArea);
}

ErrorBars error_bars_default() {
  ErrorBars bars;
  bars.bar_type = "both";
  bars.value_type = "fixedVal";
  bars.value = 1.0;
  bars.end_cap = true;
  return bars;
}

}  // namespace quarvelin::model
