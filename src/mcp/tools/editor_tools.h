#pragma once
// The Hub's own editor as the MCP side reaches it: the file tools, the project, office and
// workspace tools, the presentation tools given a local file, and the file tools on a Google
// Slides deck.
//
// Other names in older notes: tool_editor_redirect is `tool_local_file_call`.
#include <string>
#include <string_view>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "mcp/hub_client.h"

namespace pelnor::mcp::tools {

// Said wherever a local file is sent to the editor.
inline constexpr std::string_view kLocalEditingText =
    "Local files are edited in Hub's editor now, as Hub's own chat does: open_file (or create_file) returns the "
    "editing tools, and file_call runs them. For a .pptx that includes set_text, add_slide, insert_chart, "
    "update_chart and render_slide.";

// Whether the Hub says that no page hosts its editor ("editor_page" false in GET
// /mcp/file/sessions): then the presentation tools on a local deck take the Hub's own routes
// for it. A Hub that does not answer, or does not say, keeps the editor's road.
base::Task<bool> hub_lacks_editor_page(HubClient& hub);

// open_presentation_preview on the local file "file_path" where no page hosts the Hub's
// editor: the file is registered in the Hub's preview (/mcp/presentation_preview) and, for a
// deck, the picture of "slide" (or of the first slide) is drawn through the inspection and shown
// inline above the text. Always a finished result, its errors included.
base::Task<base::json::Json> tool_local_preview(HubClient& hub, base::json::Json arguments);

// A file tool, or a project, office or workspace tool: a finished result, or the error text for
// the router to stamp.
base::Task<base::Result<base::json::Json>> tool_editor_call(HubClient& hub, std::string name,
                                                            base::json::Json arguments);

// list_charts, create_presentation, inspect_presentation or open_presentation_preview on the
// local file "file_path": always a finished result, its errors included.
base::Task<base::json::Json> tool_local_file_call(HubClient& hub, std::string name, base::json::Json arguments);

// A file tool (or a project, office or workspace tool) on the Google Slides deck at
// `presentation_url`: open_file previews the deck and lists its editing tools, file_tools
// lists them, file_call runs one through the router as a presentation tool, save_file and
// close_file have nothing to do, anything else is refused.
base::Task<base::Result<base::json::Json>> tool_file_call(HubClient& hub, std::string name,
                                                          std::string presentation_url, base::json::Json arguments);

}  // namespace pelnor::mcp::tools
