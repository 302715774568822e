#pragma once
// Chart description helpers of presentation edits: the target's house style under the
// chart's own choices, with series colours from its palette, and the labels of chart data.
//
// Other names of these helpers in older notes: house_style_text and house_style_merge are
// `chart_spec_apply_house_style`; series_data_text is `series_data_labels`.
#include <set>
#include <string>

#include "base/json.h"

namespace pelnor::mcp::tools {

// Fills the chart's "house_style" from `house_style` one level deep without overriding what the
// chart sets, then, when no series has a colour, the palette is not empty and the chart has no
// "style_series", gives series i the colour palette[i mod size]. Nothing happens for a
// non-object chart, a missing or non-object house style, or a chart "house_style" that is no
// object.
void chart_spec_apply_house_style(base::json::Json& chart, const base::json::Json* house_style);

// The series names of the header row (after the corner cell) and the first cell of every
// later row of "seriesData", as texts (json_value_text), sorted by bytes, each once.
std::set<std::string> series_data_labels(const base::json::Json& chart_data);

}  // namespace pelnor::mcp::tools
