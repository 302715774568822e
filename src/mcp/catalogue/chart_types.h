#pragma once
// Chart type names: a chart's "type" written in its canonical spelling, whatever its case.
#include <array>
#include <string_view>

#include "base/json.h"

namespace pelnor::mcp::catalogue {

inline constexpr std::array<std::string_view, 14> kChartTypes = {
    "clusteredBar", "stackedBar", "stackedBar100", "line",      "stackedArea", "stackedArea100", "pie",
    "donut",        "scatter",    "bubble",        "waterfall", "mekko",       "barMekko",       "combo",
};

// Rewrites the top-level "type" of an object when, trimmed and ASCII case folded, it names a
// chart type; anything else is left as it is.
void chart_type_canonicalize(base::json::Json& value);

}  // namespace pelnor::mcp::catalogue
