#include "slide-editor/render/chart/chart_point_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "slide-editor/model/numfmt.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout_sink.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render {

bool chart_point_labels_shown(const model::Chart& chart, const model::ChartSeries& series) {
  return series.show_labels == model::kShowLabelsNotStated ? chart.data_labels
                                                           : series.show_labels == model::kShowLabelsShown;
}

namespace {

std::string percentage_text(const model::Chart& chart, const model::ChartSeries& series, double share) {
  const bool own = series.label_number_format && series.label_number_format->find('%') != std::string::npos;
  auto text = model::number_format_render(own ? *series.label_number_format : "0%", share, chart.language);
  if (!text) throw RenderFailure("chart data label: " + text.error());
  return std::move(*text);
}

}  // namespace

std::string chart_point_label(const model::Chart& chart, const model::ChartSeries& series, std::size_t i,
                              double value, std::optional<double> share) {
  const std::optional<std::string>* own = i < series.label_texts.size() ? &series.label_texts[i] : nullptr;
  const model::DataLabelContent& content = model::series_label_content(chart, series);
  if (content.parts.empty()) return own && *own ? **own : chart_label_text(chart, series, value);
  const std::string separator = model::data_label_separator(content, chart.kind);
  std::string out;
  bool any = false, dropped = false;
  const auto add = [&](const std::string& part) {
    if (part.empty()) return;
    if (any) out += separator;
    out += part;
    any = true;
  };
  for (const model::DataLabelPart part : content.parts) {
    switch (part) {
      case model::DataLabelPart::series_name:
        add(series.name);
        break;
      case model::DataLabelPart::category_name:
        if (i < chart.categories.size()) add(chart.categories[i]);
        break;
      case model::DataLabelPart::value:
        add(chart_label_text(chart, series, value));
        break;
      case model::DataLabelPart::percentage:
        if (share && std::isfinite(*share)) add(percentage_text(chart, series, *share));
        else dropped = true;
        break;
      case model::DataLabelPart::text:
        if (own && *own) add(**own);
        break;
    }
  }
  if (out.empty() && dropped) chart_count_labels_left_out(1);
  return out;
}

void chart_count_labels_left_out(std::size_t labels) {
  if (ChartLeftOut* left_out = chart_left_out_sink()) {
    const std::uint64_t sum = std::uint64_t{left_out->data_labels} + labels;
    left_out->data_labels = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, UINT32_MAX));
  }
}

void chart_count_series_labels_left_out(const model::Chart& chart) {
  if (chart_left_out_sink() == nullptr) return;
  for (const auto& series : chart.series) {
    if (!chart_point_labels_shown(chart, series)) continue;
    chart_count_labels_left_out(static_cast<std::size_t>(
        std::count_if(series.values.begin(), series.values.end(), [](const auto& v) { return v.has_value(); })));
  }
}

}  // namespace quarvelin::render
