#pragma once
// Small lookups that the local API's handlers share.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "platform/shell/fwd.h"

namespace pelnor::api {

// True only for a JSON object whose member "skipped" is true.
bool mcp_op_result_skipped(const std::optional<base::json::Json>& result);

// The chart operations that only read: check_chart, get_chart_data, get_chart_state,
// get_chart_layout, explain_label_placement (exact names).
bool mcp_op_is_read_only(std::string_view op);

// How many ready reports the window made; 0 without an entry or when the map's lock is
// poisoned.
std::uint64_t chart_window_ready_count(const platform::AppHandle& app, std::string_view label);

}  // namespace pelnor::api
