#pragma once
// The lines an assistant reads after the Hub wrote charts and edits into a presentation.
#include <string>
#include <vector>

#include "base/json.h"

namespace pelnor::mcp::tools {

// file_path, presentation_url, status, shown, slides_changed, one line per chart (and its
// placed-size warning), note and notes, in that order. A non-object gives the status line
// "status: not written (nothing applied)" only.
std::vector<std::string> tool_write_report(const base::json::Json& result);

}  // namespace pelnor::mcp::tools
