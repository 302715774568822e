// place_chart, create_and_export_chart_png, create_presentation and list_projects: the tools
// that put a chart or a new file somewhere, and the listing of the projects files go into.
#include "app/chart_ref.h"
#include "app/chart_surface.h"
#include "base/json_member.h"
#include "base/text.h"
#include "base/text_join.h"
#include "mcp/editor_limits.h"
#include "mcp/catalogue/chart_types.h"
#include "mcp/catalogue/tool_args.h"
#include "mcp/tools/chart_create_requests.h"
#include "mcp/tools/chart_dispatch.h"
#include "mcp/tools/chart_ops.h"
#include "mcp/tools/project_tool_args.h"
#include "mcp/tools/setup_ops.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/tool_bodies.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// Milliseconds given to tool_wait_ready between making a chart and styling it, so 20 seconds.
constexpr std::uint64_t kPlacementToolsNewChartReadyMs = 20000;

using base::json::member;

using base::json::string_member;
ChartToolOutcome failure(std::string text) { return ChartToolOutcome{std::move(text), true, {}}; }
ChartToolOutcome success(std::string text) { return ChartToolOutcome{std::move(text), false, {}}; }

// The reply of a browser-extension create: "chart_ref" when present, else "window_label".
std::optional<std::string> placement_tools_session_ref(const Json& reply) {
  // The member is picked by presence, not by type: a reply with a chart_ref of 7 and a valid
  // window_label gives nothing, as the label is not tried once chart_ref exists.
  const Json* ref = reply.is_object() && reply.contains("chart_ref") ? member(reply, "chart_ref")
                                                                     : member(reply, "window_label");
  if (!ref || !ref->is_string()) return std::nullopt;
  return ref->get<std::string>();
}

// Picks out of the chart spec the members that tool_export_png is to receive, so the chart's type
// and data are not passed on with them. The reference is that of the chart just made, whatever
// chart_ref the spec itself may carry.
Json export_arguments(const Json& spec, const std::string& chart_ref) {
  Json args = Json::object();
  args["chart_ref"] = chart_ref;
  // These two are copied only as strings; another type is dropped and the export runs as if the
  // key were absent.
  for (std::string_view key : {"file_path", "background_color"}) {
    if (const Json* v = member(spec, key); v && v->is_string()) args[std::string(key)] = *v;
  }
  // These are copied whatever type they have, so a badly typed value reaches the export instead of
  // vanishing here.
  for (std::string_view key : {"scale_factor", "dimensions"}) {
    if (const Json* v = member(spec, key)) args[std::string(key)] = *v;
  }
  return args;
}

}  // namespace

base::Task<ChartToolOutcome> tool_place_chart(HubClient& hub, Json arguments) {
  base::Result<std::string> chart_ref = tool_require_chart_ref(arguments);
  if (!chart_ref) co_return tool_failure(chart_ref.error());
  // The kind is checked before the Hub is contacted, so an unsupported reference is refused
  // without hub_ensure_running being called.
  const app::ChartRefKind kind = app::chart_ref_classify(*chart_ref).kind;
  if (kind != app::ChartRefKind::ce && kind != app::ChartRefKind::pptx) {
    co_return tool_failure(
        "place_chart is only supported for a Google Slides CE session (ce:*) or a PowerPoint session (pptx:*). "
        "save_chart writes a Hub chart PNG to disk; it does not place a chart in a document.");
  }
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(port.error());
  Json body = Json::object();
  body["window_label"] = *chart_ref;
  auto post = hub_post_json(hub, *port, "/mcp/place_chart", std::move(body));
  base::Result<Json> reply = co_await std::move(post);
  if (!reply) co_return tool_failure(reply.error());
  // The status rests on the request having succeeded, not on the reply's members: without an
  // object_id the text still says placed, with "unknown" as the id. The two ids below get a line
  // only when the reply has them.
  std::string text = "chart_ref: " + *chart_ref + "\nstatus: placed\nobject_id: " +
                     string_member(*reply, "object_id").value_or("unknown");
  if (auto id = string_member(*reply, "presentation_id")) text += "\npresentation_id: " + *id;
  if (auto id = string_member(*reply, "slide_id")) text += "\nslide_id: " + *id;
  co_return tool_success(std::move(text));
}

// Runs in a fixed order: settle the spec, create the chart, wait for it, style it, export it.
// Errors up to begin_write come back before any create request is sent; a styling failure after it
// names the chart_ref, because the chart then exists and can still be used.
base::Task<ChartToolOutcome> tool_create_and_export_chart_png(HubClient& hub, Json arguments) {
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(port.error());
  // Canonicalizing works on this copy, and the steps below read spec rather than arguments. The
  // create arguments must be taken from it after the type and template are settled, or they would
  // carry the caller's raw values.
  Json spec = arguments;
  catalogue::chart_type_canonicalize(spec);
  auto resolve = tool_resolve_chart_template(hub, *port, spec, true);
  base::Status resolved = co_await std::move(resolve);
  if (!resolved) co_return tool_failure(resolved.error());
  // Case does not matter ("CE" is taken as "ce"), and a missing surface means the Hub's own. Only
  // "ce" is told apart below: another value takes the Hub window path.
  const std::string surface = base::ascii_lower(string_member(spec, "surface").value_or(std::string(app::HUB_SURFACE)));
  const Json chart = catalogue::tool_create_chart_args(spec);

  // A cancellation that comes after this point no longer stops the call: the new chart is answered.
  if (!hub.begin_write()) co_return tool_failure(std::string(kCallCancelledText));
  std::string chart_ref;
  // On this surface one request both opens the session and carries the chart. The other branch
  // needs two: create a window to get its label, then send the chart to that label as a "create"
  // op.
  if (surface == "ce") {
    Json body = Json::object();
    body["surface"] = "ce";
    body["semanticCreate"] = chart;
    auto post = tool_post_chart_create(hub, *port, std::move(body));
    base::Result<Json> reply = co_await std::move(post);
    if (!reply) co_return tool_failure(reply.error());
    std::optional<std::string> ref = placement_tools_session_ref(*reply);
    // Without a reference there is nothing to wait for, style or export, so the call ends here
    // although the create request itself succeeded.
    if (!ref) co_return tool_failure("CE create_async did not return a chart_ref.");
    chart_ref = std::move(*ref);
  } else {
    // Only a boolean true shows the window; a missing member or the string "true" counts as false.
    const Json* show = member(spec, "show");
    auto create = tool_create_async(hub, *port, show && show->is_boolean() && show->get<bool>());
    base::Result<std::string> label = co_await std::move(create);
    if (!label) co_return tool_failure(label.error());
    chart_ref = *label;
    Json body = Json::object();
    body["window_label"] = chart_ref;
    body["op"] = "create";
    body["args"] = chart;
    auto post = hub_post_json(hub, *port, "/mcp/op", std::move(body));
    (void)co_await std::move(post);
  }
  (void)co_await tool_wait_ready(hub, *port, chart_ref, kPlacementToolsNewChartReadyMs);

  // The setup operations from the spec run before the export, so that the picture is taken of the
  // styled chart.
  auto run = tool_format_op_result(new_chart_setup_ops(spec), hub, chart_ref, *port, false);
  ChartOpSummary styled = co_await std::move(run);
  if (styled.failure) {
    co_return failure("chart_ref: " + chart_ref + "\nstyling:\n" + base::join(styled.lines, "\n") + "\n" +
                      chart_styling_failure_kept(styled, chart_ref) + "\nnote: the chart exists but was not exported.");
  }
  auto exported = tool_export_png(hub, export_arguments(spec, chart_ref));
  ChartToolOutcome out = co_await std::move(exported);
  // Styling lines are added only to a successful export; an export error goes back with its own
  // text alone.
  if (!out.is_error && !styled.lines.empty()) out.text += "\nstyling:\n" + base::join(styled.lines, "\n");
  co_return out;
}

// Chooses a folder, sends one create request, then words the answer by which address the reply
// holds: document_url, file_path, or otherwise presentation_url. Everything that can be refused
// beforehand is settled before begin_write.
base::Task<ChartToolOutcome> tool_create_presentation(HubClient& hub, Json arguments) {
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(port.error());
  auto list = hub_post_json(hub, *port, "/mcp/file/projects", Json::object());
  base::Result<Json> listed = co_await std::move(list);
  // A failed listing does not end the call: projects is then a null value, and
  // tool_resolve_project decides what can be made of it.
  const Json projects = listed ? *listed : Json();

  // Stays null when no folder was asked for and no default resolves; the request then carries
  // "folder": null. A folder that was asked for but cannot be resolved ends the call instead, so
  // the file does not land somewhere unexpected.
  Json folder = nullptr;
  if (auto asked = string_member(arguments, "folder")) {
    base::Result<std::string> resolved = tool_resolve_project(projects, *asked);
    if (!resolved) co_return tool_failure(resolved.error());
    folder = *resolved;
  } else if (base::Result<std::string> fallback = tool_resolve_project(projects, std::nullopt)) {
    folder = *fallback;
  }

  Json body = Json::object();
  // The three keys are sent every time, with null for a missing or non-string value. The wait
  // below depends on this, as it tests whether file_path is a string.
  for (std::string_view key : {"title", "template", "file_path"}) {
    const Json* v = member(arguments, key);
    body[std::string(key)] = v && v->is_string() ? *v : Json(nullptr);
  }
  // Both flags are sent as plain booleans, and anything but a boolean true becomes false, so
  // overwriting has to be asked for explicitly.
  for (std::string_view key : {"overwrite", "document"}) {
    const Json* v = member(arguments, key);
    body[std::string(key)] = v && v->is_boolean() && v->get<bool>();
  }
  body["folder"] = std::move(folder);
  // A file made on disk is then shown in the Hub's editor, which the route waits for.
  const auto wait = body["file_path"].is_string() ? kHubRequestTimeout + editor_reply_wait("open") : kHubRequestTimeout;
  // A cancellation that comes after this point no longer stops the call: the new deck is answered.
  if (!hub.begin_write()) co_return tool_failure(std::string(kCallCancelledText));
  // The body is moved away here, so the wait, which looks at its file_path, has to be worked out
  // earlier.
  auto create = hub_post_write(hub, *port, "/mcp/gslides/create", std::move(body), wait);
  base::Result<Json> reply = co_await std::move(create);
  if (!reply) {
    // An error here does not prove that nothing was made, hence the advice to look for the
    // presentation before trying again.
    co_return tool_failure(hub_write_failure_text(
        "/mcp/gslides/create", reply.error(),
        "look for the new presentation (its file_path, or the project's files) before calling create_presentation "
        "again: a second call makes a second one"));
  }

  // Kept as JSON text for two of the three answers; a reply without slides prints "null".
  const Json* slides = member(*reply, "slides");
  const std::string slides_text = slides ? base::json::write(*slides) : std::string("null");
  std::vector<std::string> lines;
  // The order of these tests matters: a reply holding both document_url and file_path is answered
  // as a document.
  if (auto document_url = string_member(*reply, "document_url")) {
    Json preview = Json::object();
    preview["document_url"] = *document_url;
    auto show = hub_post_json(hub, *port, "/mcp/presentation_preview", std::move(preview));
    (void)co_await std::move(show);
    lines.push_back("document_url: " + *document_url);
    lines.push_back("title: " + string_member(*reply, "title").value_or(""));
    if (auto t = string_member(*reply, "template")) lines.push_back("template: " + *t);
    lines.push_back("shown: Hub presentation view");
    lines.push_back(
        "next: inspect_presentation with this document_url lists its paragraphs and indexes; update_presentation "
        "fills in text and inserts charts.");
  } else if (auto file_path = string_member(*reply, "file_path")) {
    // Escaped because the answer is one field per line, and a line break inside a path would
    // otherwise look like the start of another field.
    lines.push_back("file_path: " + base::escape_control_chars(*file_path));
    lines.push_back("template: " + string_member(*reply, "template").value_or(""));
    lines.push_back("slides: " + slides_text);
    // This text also selects the closing hint: a value starting with "no (" gets the one that does
    // not mention a workspace, while a missing value counts as "workspace" and gets the other.
    const std::string shown = string_member(*reply, "shown").value_or("workspace");
    lines.push_back("shown: " + shown);
    // What the new file could not keep of the one it replaced (a hard link, the owner, an access list).
    if (const Json* notes = member(*reply, "notes"); notes && notes->is_array()) {
      // Each note gets a line of its own whatever its JSON type; a notes member that is not an
      // array is ignored.
      for (const Json& note : *notes) lines.push_back("note: " + json_value_text(note));
    }
    // A file that could not be shown has no workspace tab for the edits to open.
    lines.push_back(shown.starts_with("no (")
                        ? "next: update_presentation with this file_path adds slides, text and charts; "
                          "inspect_presentation lists its shapes (thumbnails: true draws the slides)."
                        : "next: update_presentation with this file_path adds slides, text and charts. The first edit "
                          "opens the file in its workspace.");
  } else {
    // The last case takes every other reply, so absent members become empty text here rather than
    // an error.
    lines.push_back("presentation_url: " + string_member(*reply, "presentation_url").value_or(""));
    lines.push_back("title: " + string_member(*reply, "title").value_or(""));
    lines.push_back("slides: " + slides_text);
    if (auto t = string_member(*reply, "template")) lines.push_back("template: " + *t);
    lines.push_back("shown: " + string_member(*reply, "shown").value_or("sidebar"));
    lines.push_back(
        "next: update_presentation with this presentation_url adds slides, text and charts (insert_chart with chart: "
        "{ type, categories, series, title }).");
  }
  co_return success(base::join(lines, "\n"));
}

// Takes no notice of its arguments. Unlike in create_presentation, a failed listing is an error
// here, since the list is the whole answer.
base::Task<ChartToolOutcome> tool_list_projects(HubClient& hub, Json) {
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(port.error());
  auto list = hub_post_json(hub, *port, "/mcp/file/projects", Json::object());
  base::Result<Json> reply = co_await std::move(list);
  if (!reply) co_return tool_failure(reply.error());
  co_return tool_success(tool_projects_with_instructions(base::json::write(*reply, base::json::Style::pretty)));
}

}  // namespace pelnor::mcp::tools
