#pragma once
// The two steps the chart-creating tools take before they send the chart: applying the user's
// chart template, and opening an empty Hub chart window.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "mcp/hub_client.h"

namespace pelnor::mcp::tools {

// Removes "chart_template" and "ignore_template" from the working arguments (always). Unless
// "ignore_template" is true or the chart comes from a chart data document (`from_spec` false),
// asks the Hub for the named template (null for the user's default) and sets "user_style" to
// its non-empty style. Errors: the Hub client's text, the reply's "error" when "ok" is false,
// else "Chart template lookup failed.".
base::Task<base::Status> tool_resolve_chart_template(HubClient& hub, std::uint16_t port, base::json::Json& working,
                                                     bool from_spec);

// What a lost answer of a chart's creation asks to look at before creating it again.
inline constexpr std::string_view kNewChartLookFirst =
    "call list_charts to find the new chart before creating it again: a second call makes a second chart";

// POST /mcp/create_async with `body`, sent once as a write is: a lost answer says the chart may
// have been made (hub_write_failure_text).
base::Task<base::Result<base::json::Json>> tool_post_chart_create(HubClient& hub, std::uint16_t port,
                                                                  base::json::Json body);

// Opens an empty chart window ({"show"}) and waits up to 20 s for it to report ready (the wait's
// outcome is ignored). Gives the window label, the Hub client's text, or "create_async did not
// return a window_label.".
base::Task<base::Result<std::string>> tool_create_async(HubClient& hub, std::uint16_t port, bool show);

// GET /mcp/wait_ready for the chart with the time-out in ms; true when the Hub answered JSON.
base::Task<bool> tool_wait_ready(HubClient& hub, std::uint16_t port, std::string chart_ref, std::uint64_t timeout_ms);

}  // namespace pelnor::mcp::tools
