// File tools on a Google Slides deck: the deck gets the same way of working as a local file,
// its editing tools running as inspect_presentation and update_presentation on that deck
// through the router.
#include "mcp/catalogue/tool_args.h"
#include "mcp/tools/editor_tools.h"
#include "mcp/tools/project_tool_args.h"
#include "mcp/tools/router.h"
#include "mcp/tools/tool_bodies.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;
using Outcome = base::Result<Json>;

}  // namespace

// The order of the tests matters: names that need only the deck are answered first, and file_call
// alone gets past the refusal to the argument checks.
base::Task<Outcome> tool_file_call(HubClient& hub, std::string name, std::string presentation_url, Json arguments) {
  if (name == "open_file") {
    Json preview_args = Json::object();
    preview_args["presentation_url"] = presentation_url;
    auto preview = tool_open_presentation_preview(hub, std::move(preview_args));
    ChartToolOutcome shown = co_await std::move(preview);
    // Without a preview the listing is left out too, and the preview's text becomes the error.
    if (shown.is_error) co_return Outcome(base::fail(std::move(shown.text)));
    co_return mcp_text_result(shown.text +
                                  "\nIts editing tools, the same as Hub's chat has, are below; run one with file_call.\n" +
                                  gslides_deck_tool_listing(presentation_url),
                              false);
  }
  if (name == "file_tools") co_return mcp_text_result(gslides_deck_tool_listing(presentation_url), false);
  if (name == "save_file" || name == "close_file") {
    co_return mcp_text_result("Google Slides writes are saved by each edit_slides call; nothing to save or close.", false);
  }
  if (name != "file_call") {
    co_return Outcome(
        base::fail(name + " takes a local file_path; a Google deck is created with create_presentation."));
  }
  // A null tool ends the call on the next line, so "args" is looked up only in something known to
  // be an object.
  const Json* tool = arguments.is_object() ? base::json::find(arguments, {"tool"}) : nullptr;
  if (!tool || !tool->is_string()) co_return Outcome(base::fail("tool is required."));
  const Json* args = base::json::find(arguments, {"args"});
  // The editing tool becomes a presentation tool with its arguments; missing "args" count as an
  // empty object. An error here ends the call before the router is reached.
  base::Result<catalogue::ToolCall> translated =
      catalogue::gslides_file_tool_translate(tool->get_ref<const std::string&>(), args ? *args : Json::object());
  if (!translated) co_return Outcome(base::fail(translated.error()));
  // Set after the translation, so the deck of this call replaces a presentation_url that the
  // arguments may hold.
  translated->arguments["presentation_url"] = presentation_url;
  // The router gives a finished result, which is passed on unchanged, its own errors included.
  auto nested = mcp_call_tool(hub, std::move(translated->tool), std::move(translated->arguments));
  co_return co_await std::move(nested);
}

}  // namespace pelnor::mcp::tools
