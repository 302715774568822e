/*
 * Runs a tool call from raw arguments to finished answer through a chain of early exits in
 * mcp_call_tool: a branch that recognises the call answers it, and what is left falls through to
 * the chart dispatcher. Past the developer tools, arguments are first rewritten and then checked,
 * so checks and routes see the same form. They are then moved into the chosen route, which is why
 * flags needed afterwards are read before that move. The coroutines hold the Hub client by
 * reference, so it must outlive them. An update's text goes on to written_update_result, which may
 * run a second call, an inspection, to fetch pictures.
 */
#include "mcp/tools/router.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "base/json_member.h"
#include "base/text.h"
#include "mcp/arg_schema.h"
#include "mcp/build_texts.h"
#include "mcp/catalogue/chart_listing.h"
#include "mcp/catalogue/chart_types.h"
#include "mcp/catalogue/edit_checks.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/catalogue/tool_table.h"
#include "mcp/tools/chart_dispatch.h"
#include "mcp/tools/chart_preview.h"
#include "mcp/tools/dev_tool_forward.h"
#include "mcp/tools/dev_tool_names.h"
#include "mcp/tools/editor_tools.h"
#include "mcp/tools/thumbnail_lines.h"
#include "mcp/tools/tool_bodies.h"
#include "mcp/tools/tool_result.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// Names sent to the editor route together with the project, office and workspace tools.
constexpr std::array<std::string_view, 6> kFileTools = {"open_file",  "file_call",  "save_file",
                                                       "file_tools", "close_file", "create_file"};
// These take the local deck route when the call has a "file_path" string and neither a
// "presentation_url" nor a "document_url" string.
constexpr std::array<std::string_view, 4> kLocalFileTools = {"list_charts", "create_presentation",
                                                            "inspect_presentation", "open_presentation_preview"};
constexpr std::string_view kRetiredRef = "pptx-file:";

using base::json::member;

bool router_is_string(const Json& value, std::string_view key) {
  const Json* v = member(value, key);
  return v && v->is_string();
}

bool string_starts_with(const Json* value, std::string_view prefix) {
  return value && value->is_string() && value->get_ref<const std::string&>().starts_with(prefix);
}

using base::json::is_true;

// Holds just for a literal false. A missing key or a value such as "false" in quotes does not
// count, so an option tested this way stays on by default.
bool is_json_false(const Json& value, std::string_view key) {
  const Json* v = member(value, key);
  return v && v->is_boolean() && !v->get<bool>();
}

// A retired reference may stand at the top level or inside a single entry of "edits"; one is
// enough to mark the whole call.
bool names_retired_ref(const Json& arguments) {
  if (string_starts_with(member(arguments, "chart_ref"), kRetiredRef)) return true;
  if (string_starts_with(member(arguments, "preview_ref"), kRetiredRef)) return true;
  const Json* edits = member(arguments, "edits");
  if (!edits || !edits->is_array()) return false;
  return std::ranges::any_of(*edits, [](const Json& edit) {
    return string_starts_with(member(edit, "chart_ref"), kRetiredRef);
  });
}

bool in(std::span<const std::string_view> names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

Json unknown_tool(const std::string& name) { return mcp_text_result(unknown_tool_text(name), true); }

// The address of a written deck: the rest of the first "presentation_url: " line, trimmed.
std::string written_deck_address(std::string_view text) {
  constexpr std::string_view kPrefix = "presentation_url: ";
  std::size_t start = 0;
  // Using <= lets text that ends without a line break, or with one, finish cleanly: after the last
  // piece `start` is size + 1. Text without an address line gives an empty string.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(kPrefix)) return std::string(base::trim(line.substr(kPrefix.size())));
    start = end + 1;
  }
  return {};
}

// Measures from its own construction and keeps a reference to the clock, which must outlive it.
class CallClock {
 public:
  explicit CallClock(base::Clock& clock) : clock_(clock), start_(clock.now()) {}
  std::uint64_t elapsed_ms() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start_).count();
    // A negative difference becomes 0, since the cast to unsigned would turn it into a huge
    // number. Parts of a millisecond are cut off, so 1.9 ms counts as 1.
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
  }

 private:
  base::Clock& clock_;
  base::SteadyTime start_;
};

// The pictures of the first written slides: the inspection's thumbnail lines (or why there are
// none) and the picture files it named.
base::Task<ChartToolOutcome> written_slide_pictures(HubClient& hub, std::string text) {
  std::vector<std::uint64_t> slides = catalogue::tool_slides_changed_text(text);
  // Cuts the list to its first kWrittenSlidePictures entries: four changed slides give three
  // pictures, and two stay two.
  if (slides.size() > kWrittenSlidePictures) slides.resize(kWrittenSlidePictures);
  Json args = Json::object();
  args["presentation_url"] = written_deck_address(text);
  args["slides"] = slides;
  args["thumbnails"] = true;
  auto inspect = tool_inspect_presentation(hub, std::move(args));
  ChartToolOutcome inspected = co_await std::move(inspect);
  // The deck is already written at this point, so a failed inspection becomes a line of text with
  // the error flag off and the update still counts as a success.
  if (inspected.is_error) co_return ChartToolOutcome{"\nthumbnails: unavailable (" + inspected.text + ")", false, {}};
  co_return ChartToolOutcome{collect_string_pieces(inspected.text), false, std::move(inspected.pictures)};
}

}  // namespace

bool router_attaches_thumbnails(std::string_view name, const Json& arguments) {
  return name == "inspect_presentation" && (is_true(arguments, "thumbnails") || router_is_string(arguments, "image_shape"));
}

bool router_shows_written_slides(std::string_view name, const Json& arguments) {
  // Pictures are on by default here, whereas router_attaches_thumbnails needs the call to ask for
  // them.
  return name == "update_presentation" && !is_json_false(arguments, "thumbnails") && !is_true(arguments, "dry_run");
}

// `text` is taken by value so that the coroutine owns it across its suspension. `elapsed_ms` is
// the caller's measurement, so the time spent fetching pictures is not part of the stamp.
base::Task<Json> written_update_result(HubClient& hub, std::string text, std::uint64_t elapsed_ms,
                                       bool show_written_slides) {
  if (!catalogue::tool_result_wrote_slides(text, show_written_slides)) {
    co_return mcp_text_result(result_text_add_duration(text, elapsed_ms), false);
  }
  // Passes a copy, because the text is needed again below to put the thumbnail lines behind it.
  auto fetch = written_slide_pictures(hub, text);
  ChartToolOutcome extra = co_await std::move(fetch);
  co_return mcp_result_with_thumbnails(result_text_add_duration(text + extra.text, elapsed_ms), extra.pictures,
                                       kInlinePictureEdge, kDefaultAnswerBytes);
}

base::Task<Json> mcp_call_tool(HubClient& hub, std::string name, Json arguments) {
  // Started before anything else so that the stamped duration includes the checks and the
  // rewriting.
  const CallClock clock(hub.clock());
  if (dev_tool_name_is(name)) {
    // With forwarding off, a developer tool gets the same answer as a name that does not exist.
    if (!dev_tool_forwarding_on()) co_return unknown_tool(name);
    auto forward = dev_tool_forward(hub, std::move(name), std::move(arguments));
    co_return co_await std::move(forward);
  }

  // Both rewrites must come before the schema check, which would otherwise judge the spelling and
  // the flat edits as the caller sent them.
  catalogue::chart_type_canonicalize(arguments);
  if (name == "update_presentation") catalogue::presentation_edits_nest_ops(arguments);

  // A tool that is not offered skips the checks but is not refused yet: the editor and preview
  // branches refuse it themselves, and other names go on to the routes below.
  const bool offered = catalogue::mcp_tool_offered(name);
  if (offered) {
    const std::optional<Json> schema = catalogue::mcp_tool_input_schema(name);
    // A tool without a schema passes a null pointer here. A returned text is the refusal, and an
    // empty optional lets the call go on.
    if (auto refused = arg_schema_validate(schema ? &*schema : nullptr, name, arguments)) {
      co_return mcp_text_result(result_text_add_duration(*refused, clock.elapsed_ms()), true);
    }
    if (auto refused = catalogue::mcp_check_chart_ref_capability(name, arguments)) {
      co_return mcp_text_result(result_text_add_duration(*refused, clock.elapsed_ms()), true);
    }
  }

  if (in(kFileTools, name) || catalogue::tool_names_project(name) || catalogue::tool_names_office(name) ||
      catalogue::tool_names_workspace(name)) {
    if (!offered) co_return unknown_tool(name);
    auto call = tool_editor_call(hub, name, std::move(arguments));
    base::Result<Json> result = co_await std::move(call);
    if (result) co_return std::move(*result);
    co_return mcp_text_result(result_text_add_duration(result.error(), clock.elapsed_ms()), true);
  }
  if (name == "render_chart_preview") {
    if (!offered) co_return unknown_tool(name);
    auto preview = tool_render_chart_preview(hub, std::move(arguments));
    base::Result<Json> result = co_await std::move(preview);
    if (result) co_return std::move(*result);
    co_return mcp_text_result(result_text_add_duration(result.error(), clock.elapsed_ms()), true);
  }

  // A string address of either kind marks the deck as not local, so the whole block, including the
  // question to the Hub, is skipped.
  if (!router_is_string(arguments, "presentation_url") && !router_is_string(arguments, "document_url")) {
    // Both flags are worked out before `arguments` is moved into a route.
    const bool retired = names_retired_ref(arguments);
    const bool local = router_is_string(arguments, "file_path") && in(kLocalFileTools, name);
    if (retired || local) {
      // Where no page hosts the Hub's editor, the Hub's own routes for a local deck serve the
      // call: the dispatcher's tool bodies take them.
      auto probe = hub_lacks_editor_page(hub);
      const bool native = co_await std::move(probe);
      if (!native && retired) {
        co_return mcp_text_result("pptx-file:* refs are retired. " + std::string(kLocalEditingText), true);
      }
      // A retired reference has already been answered above when there is an editor page, so a
      // call that gets here without `native` is a local deck's.
      if (!native) {
        auto redirect = tool_local_file_call(hub, name, std::move(arguments));
        co_return co_await std::move(redirect);
      }
      // With `native` set, the preview tool alone is answered here; other calls leave the block
      // and reach the dispatcher with their arguments untouched.
      if (name == "open_presentation_preview") {
        auto preview = tool_local_preview(hub, std::move(arguments));
        Json result = co_await std::move(preview);
        // The preview comes back as a finished result, so the duration is written into its text
        // parts in place and parts of other types stay as they are.
        for (Json& part : result["content"]) {
          if (part["type"] == "text") part["text"] = result_text_add_duration(part["text"].get<std::string>(), clock.elapsed_ms());
        }
        co_return result;
      }
    }
  }

  // This and the values below, up to `show_written_slides`, must be read before the dispatch,
  // which moves `arguments` away.
  const bool attach_thumbnails = router_attaches_thumbnails(name, arguments);
  const std::uint32_t picture_edge = tool_picture_edge(arguments);
  // Pictures of the default size keep the answer within the default answer's size; a call that
  // sets max_edge gets that size.
  const Json* asked_edge = member(arguments, "max_edge");
  const std::uint64_t answer_bytes = asked_edge && asked_edge->is_number_integer() ? 0 : kDefaultAnswerBytes;
  const bool show_written_slides = router_shows_written_slides(name, arguments);
  auto dispatch = mcp_dispatch_chart_tool(hub, name, std::move(arguments));
  ChartToolOutcome outcome = co_await std::move(dispatch);
  // Taken before pictures are processed or fetched, so the stamp covers the tool's own work.
  const std::uint64_t elapsed = clock.elapsed_ms();
  // Nobody waits for a cancelled call's result: its pictures are not reduced.
  if (hub.cancelled()) co_return mcp_text_result(std::string(kCallCancelledText), true);

  if (outcome.is_error) co_return mcp_text_result(result_text_add_duration(outcome.text, elapsed), true);
  // This branch belongs to inspect_presentation and `show_written_slides` to update_presentation,
  // so a call can meet at most one of the two.
  if (attach_thumbnails) {
    co_return mcp_result_with_thumbnails(result_text_add_duration(outcome.text, elapsed), outcome.pictures,
                                         picture_edge, answer_bytes);
  }
  // Other successful calls end here too: their flag is false, and it is passed on for the choice
  // between plain stamped text and an answer with pictures.
  auto finish = written_update_result(hub, std::move(outcome.text), elapsed, show_written_slides);
  co_return co_await std::move(finish);
}

}  // namespace pelnor::mcp::tools
