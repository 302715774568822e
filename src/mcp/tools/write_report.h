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

// The failure of an update that ended before its commit was sent: nothing can have been written,
// so `why` follows the line "status: not written (...)" (a text that has a status line already
// stays as it is).
std::string tool_unsent_failure_text(std::string why);

}  // namespace pelnor::mcp::tools
