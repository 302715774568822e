#pragma once
// The tools/call router, the one door of every tool call (the adapter's tools/call, the Hub's
// own chat, the file tools on a Google deck): it refuses the developer tools, normalises the
// arguments (chart type spelling, flat slide edits), checks that the tool is offered, that the
// arguments fit its input schema and that the chart reference's kind supports it, routes the
// call (the Hub's editor, the chart preview, the retired file references, the chart tool
// dispatcher), stamps the call's duration and attaches the pictures the tool named. Where the Hub
// says that no page hosts its editor, the presentation tools on a local deck and the pptx-file:
// references go to the Hub's own routes for local decks instead of the editor.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/async.h"
#include "base/json.h"
#include "mcp/hub_client.h"

namespace pelnor::mcp::tools {

// The pictures of at most this many changed slides are fetched after a written update.
inline constexpr std::size_t kWrittenSlidePictures = 3;

// Whether a call asks for the pictures its inspection names: inspect_presentation with
// "thumbnails" true or an "image_shape" string.
bool router_attaches_thumbnails(std::string_view name, const base::json::Json& arguments);
// Whether a written update gets pictures of its changed slides: update_presentation unless
// "thumbnails" is false or "dry_run" is true.
bool router_shows_written_slides(std::string_view name, const base::json::Json& arguments);

// The result of an update's success text: when `show_written_slides` holds and the text reports
// a written deck that changed slides, the deck is inspected for the first changed slides and
// their thumbnail lines (or "thumbnails: unavailable (<why>)") follow the text before the
// duration stamp, with the pictures attached; else the stamped text alone.
base::Task<base::json::Json> written_update_result(HubClient& hub, std::string text, std::uint64_t elapsed_ms,
                                                   bool show_written_slides);

// Never fails: every refusal and failure comes back inside the result with "isError" true.
// Re-entrant: a file call on a Google deck runs it again inside a running call.
base::Task<base::json::Json> mcp_call_tool(HubClient& hub, std::string name, base::json::Json arguments);

}  // namespace pelnor::mcp::tools
