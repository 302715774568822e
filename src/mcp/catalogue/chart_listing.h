#pragma once
// The texts that describe charts to an assistant, built from the records of the Hub's local
// API: blocks of "key: value" lines joined by line feeds (none after the last), one block per
// chart, each beginning "chart_ref: <reference>". Also the order in which Hub windows are
// offered, the tool result of a file tool run in the Hub's editor, and the changed slides of a
// write report. None of them fails: odd records still give a block.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"

namespace pelnor::mcp::catalogue {

// A live session of the browser extension or the PowerPoint add-in ("sessionId", "chartRef",
// "title", "presentationId", "slideId", "tabId", or their snake_case spellings).
std::string chart_ref_from_session(const base::json::Json& session);

// One chart picture found in a presentation file or deck (an item of "/mcp/file/charts").
std::string chart_session_text(const base::json::Json& item);

// A chart opened from a presentation file or deck for editing (a file session).
std::string chart_ref_kind_notes(const base::json::Json& session);

// The windows that count as charts (a non-empty label not beginning "popover-"), those whose
// label begins "chart-" first, each group in the Hub's order.
std::vector<const base::json::Json*> sort_chart_windows(std::span<const base::json::Json> windows);

// {"content": [image?, text], "isError": flag} from a reply of the Hub's file editor.
base::json::Json editor_reply_result(const base::json::Json& reply);

// The slide numbers of the first "slides_changed: [...]" line of a report; pieces that are not
// unsigned decimal integers are skipped.
std::vector<uint64_t> tool_slides_changed_text(std::string_view report);

}  // namespace pelnor::mcp::catalogue
