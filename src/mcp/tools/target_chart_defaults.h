#pragma once
// The chart defaults of the deck, document or file a tool call names: which chart-defaults set
// the Hub applies there and, when it has one, the brand style. Knowing nothing is an ordinary
// outcome, so the lookup never fails.
#include <cstdint>
#include <optional>
#include <string>

#include "base/async.h"
#include "base/json.h"
#include "mcp/hub_client.h"

namespace pelnor::mcp::tools {

struct TargetChartDefaults {
  std::optional<std::string> chart_defaults_id;  // never empty when present
  std::optional<base::json::Json> brand_style;   // an object (possibly empty) when present
};

// POST /mcp/chart_defaults/for_target with "document_url", "file_path", "presentation_url" and
// "preview_ref" (each the argument when it is a string, else null), once, without a retry. A
// failed request or an odd reply gives empty defaults; the Hub client's text is dropped.
base::Task<TargetChartDefaults> tool_chart_defaults_for_target(HubClient& hub, std::uint16_t port,
                                                               const base::json::Json& arguments);

}  // namespace pelnor::mcp::tools
