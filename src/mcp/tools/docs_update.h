#pragma once
// update_presentation on a Google Docs document: every edit checked and rewritten into the form
// the Hub's document route takes (chart operations validated, inserted charts turned into whole
// chart data), one commit, and one report line per edit.
#include "base/async.h"
#include "base/json.h"
#include "mcp/hub_client.h"
#include "mcp/tools/tool_result.h"

namespace pelnor::mcp::tools {

// Whether update_presentation's arguments name a Google Docs document: a "document_url" string,
// a "preview_ref" beginning "gdocs:", or an edit whose "chart_ref" begins "gdocs:".
bool update_targets_document(const base::json::Json& arguments);

// The whole document road. A report that says "not written" or lists failed edits is no error;
// refused edits, an unreachable Hub and a failed commit request are.
base::Task<ChartToolOutcome> tool_update_presentation(HubClient& hub, base::json::Json arguments);

}  // namespace pelnor::mcp::tools
