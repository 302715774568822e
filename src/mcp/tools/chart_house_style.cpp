/*
 * Lays a given house style beneath a chart description, changing the chart in place and deriving
 * per-series colours from the style's palette, and separately collects the distinct labels of
 * chart data; no state is kept between calls.
 */
#include "mcp/tools/chart_house_style.h"

#include "mcp/tools/tool_args.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

void add_palette_colours(Json& chart, const Json& house_style) {
  const Json* palette = base::json::find(house_style, {"palette"});
  const std::size_t colours = palette && palette->is_array() ? palette->size() : 0;
  const Json* series = base::json::find(chart, {"series"});
  const std::size_t n = series && series->is_array() ? series->size() : 0;
  if (n == 0 || colours == 0 || chart.contains("style_series")) return;
  for (const Json& s : *series) {
    // One series with a "color" key, whatever its value, stops the palette for all of them, so
    // chosen and palette colours are not mixed.
    if (s.is_object() && s.contains("color")) return;
  }
  Json entries = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    Json entry = Json::object();
    entry["index"] = static_cast<std::uint64_t>(i);
    // The palette repeats when it is shorter: with 3 colours, 5 series get colours 0, 1, 2, 0, 1.
    entry["color"] = (*palette)[i % colours];
    entries.push_back(std::move(entry));
  }
  chart["style_series"] = std::move(entries);
}

}  // namespace

void chart_spec_apply_house_style(Json& chart, const Json* house_style) {
  if (!chart.is_object() || !house_style || !house_style->is_object()) return;
  if (!chart.contains("house_style")) chart["house_style"] = Json::object();
  Json& target = chart["house_style"];
  if (!target.is_object()) return;
  for (const auto& [name, value] : house_style->items()) {
    auto existing = target.find(name);
    if (existing == target.end()) {
      target[name] = value;
    } else if (existing->is_object() && value.is_object()) {
      // A chart font of {"size": 12} under a style font of {"size": 10, "bold": true} becomes size
      // 12, bold true. Objects nested deeper are taken whole or not at all.
      for (const auto& [inner, inner_value] : value.items()) {
        if (!existing->contains(inner)) (*existing)[inner] = inner_value;
      }
    }
  }
  // The palette is read from the style passed in, not from the merged copy in the chart.
  add_palette_colours(chart, *house_style);
}

std::set<std::string> series_data_labels(const Json& chart_data) {
  std::set<std::string> labels;
  const Json* rows = base::json::find(chart_data, {"seriesData"});
  if (!rows || !rows->is_array() || rows->empty()) return labels;
  const Json& header = (*rows)[0];
  if (header.is_array()) {
    for (std::size_t i = 1; i < header.size(); ++i) labels.insert(json_value_text(header[i]));
  }
  for (std::size_t r = 1; r < rows->size(); ++r) {
    const Json& row = (*rows)[r];
    if (row.is_array() && !row.empty()) labels.insert(json_value_text(row[0]));
  }
  return labels;
}

}  // namespace pelnor::mcp::tools
