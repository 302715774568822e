// create_chart: a new chart from a recipe, a chart data document or a type with categories and
// series, in a Hub chart window, a browser-extension edit session or a staged PowerPoint
// session, styled by the call's set-up sections and, in PowerPoint, inserted on the slide.
#include <algorithm>

#include "app/chart_surface.h"
#include "base/json_member.h"
#include "base/text.h"
#include "base/text_join.h"
#include "mcp/catalogue/chart_types.h"
#include "mcp/catalogue/edit_checks.h"
#include "mcp/catalogue/tool_args.h"
#include "mcp/tools/chart_create_requests.h"
#include "mcp/tools/chart_data_arg.h"
#include "mcp/tools/chart_ops.h"
#include "mcp/tools/check_report.h"
#include "mcp/tools/setup_ops.h"
#include "mcp/tools/tool_bodies.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

constexpr std::uint64_t kNewChartReadyMs = 20000;
constexpr std::uint64_t kStyledChartReadyMs = 5000;

using base::json::member;

bool has(const Json& value, std::string_view key) { return value.is_object() && value.contains(key); }

// The argument rules, in order; nothing when the call may go on.
std::optional<std::string> argument_rule(const Json& working, bool has_document, bool has_recipe,
                                         const std::string& surface) {
  if (has_document && has_recipe) return "create_chart takes recipe or chart_data / chart_data_path, not both.";
  if (!has_document && has_recipe && has(working, "categories") != has(working, "series")) {
    return "create_chart with a recipe takes categories and series together, or neither for the recipe's worked "
           "example.";
  }
  if (!has_document && !has_recipe &&
      (!has(working, "type") || !has(working, "categories") || !has(working, "series"))) {
    return "create_chart needs type, categories and series \u2014 or a recipe (see get_recipe), or chart_data / "
           "chart_data_path to reopen an existing chart.";
  }
  if (has_document && surface != app::HUB_SURFACE) {
    return "chart_data on create_chart opens a Hub window (surface hub). For surface " + surface +
           ", create the chart and then call set_chart_data on it.";
  }
  return std::nullopt;
}

// The session's reference from a create_async reply: "chart_ref" when present, else
// "window_label"; the member taken must be a text.
std::optional<std::string> session_ref(const Json& reply) {
  const Json* ref = has(reply, "chart_ref") ? member(reply, "chart_ref") : member(reply, "window_label");
  if (!ref || !ref->is_string()) return std::nullopt;
  return ref->get<std::string>();
}

enum class ChartMadeFor { creation, insertion };

// What becomes of a chart whose styling fails: it stays (a Hub window, an extension session), it
// is closed (a staged PowerPoint session, which is never inserted half styled), or it is dropped
// (a chart made for an insertion, which its caller would only have read).
enum class OnFailure { kept, closed, dropped };

// Runs the set-up steps and adds "styling:" and their lines; gives the failure, if any.
// `warnings`: those the reply holds so far, to which the steps' new ones are added.
base::Task<std::optional<std::string>> style_chart(HubClient& hub, std::uint16_t port, const std::string& chart_ref,
                                                   std::vector<ChartOpStep> steps, bool defer_place,
                                                   std::vector<std::string>& lines, std::vector<std::string>& warnings,
                                                   OnFailure on_failure) {
  auto run = tool_format_op_result(std::move(steps), hub, chart_ref, port, defer_place, warnings);
  ChartOpSummary summary = co_await std::move(run);
  warnings = summary.warnings;
  if (!summary.lines.empty()) {
    lines.push_back("styling:");
    lines.insert(lines.end(), summary.lines.begin(), summary.lines.end());
  }
  if (!summary.failed) co_return summary.failure;
  if (on_failure == OnFailure::kept) co_return chart_styling_failure_kept(summary, chart_ref);
  const ChartOpSummary::Failed& f = *summary.failed;
  const std::string step = "step '" + f.label + "' (" + f.op + ") failed: " + f.error;
  if (on_failure == OnFailure::dropped) co_return step + ". The chart was not kept; fix this section of its description.";
  co_return step + ". No chart was made; call create_chart again with this section fixed.";
}

ChartBuilt finish(const std::vector<std::string>& lines, const std::optional<std::string>& failed,
                  std::vector<std::string> warnings = {}) {
  if (failed) return {tool_failure(base::join(lines, "\n") + "\n" + *failed), std::move(warnings)};
  return {ChartToolOutcome{base::join(lines, "\n"), false, {}}, std::move(warnings)};
}

ChartBuilt built_failure(std::string text) { return {tool_failure(std::move(text)), {}}; }

base::Task<void> close_quietly(HubClient& hub, std::uint16_t port, const std::string& chart_ref) {
  Json body = Json::object();
  body["window_label"] = chart_ref;
  auto request = hub_post_json(hub, port, "/mcp/close", std::move(body));
  (void)co_await std::move(request);
}

base::Task<ChartBuilt> hub_window_road(HubClient& hub, std::uint16_t port, const Json& working, const Json& spec,
                                             std::optional<Json> document, std::vector<ChartOpStep> steps,
                                             ChartMadeFor made_for) {
  const bool insertion = made_for == ChartMadeFor::insertion;
  const Json* show_value = member(working, "show");
  const bool show = show_value && show_value->is_boolean() && show_value->get<bool>();
  auto create = tool_create_async(hub, port, show);
  base::Result<std::string> label = co_await std::move(create);
  if (!label) co_return built_failure(label.error());

  Json body = Json::object();
  body["window_label"] = *label;
  if (document) {
    body["op"] = "set_chart_data";
    body["args"] = Json{{"chart_data", std::move(*document)}};
  } else {
    body["op"] = "create";
    body["args"] = spec;
    // A recipe's bridge is made with the totals the call marks beside its own, so that what the
    // create step draws and warns of is the chart the call asks for.
    const Json* marks = base::json::find(working, {"setup", "waterfall", "totals"});
    if (base::json::string_member(working, "recipe") && marks && marks->is_array())
      body["args"]["setup"] = Json{{"waterfall", {{"totals", *marks}}}};
  }
  auto post = hub_post_json(hub, port, "/mcp/op", std::move(body));
  base::Result<Json> reply = co_await std::move(post);
  if (!reply) {
    if (insertion) co_await close_quietly(hub, port, *label);
    co_return built_failure(reply.error());
  }

  std::vector<std::string> lines{"chart_ref: " + *label, "window_label: " + *label,
                                 "surface: " + std::string(app::HUB_SURFACE), "status: unsaved"};
  for (std::string& line : recipe_result_notes(*reply)) lines.push_back(std::move(line));
  // What the chart keeps but its window does not draw is said here, as the editing tools say it,
  // once however many steps warn of it.
  std::vector<std::string> warnings;
  if (const Json* details = member(*reply, "details")) {
    if (const Json* said = member(*details, "warnings"); said && said->is_array()) {
      for (const Json& w : *said) {
        if (!w.is_string() || w.get_ref<const std::string&>().empty()) continue;
        if (std::find(warnings.begin(), warnings.end(), w.get_ref<const std::string&>()) != warnings.end()) continue;
        warnings.push_back(w.get<std::string>());
        lines.push_back("warning: " + warnings.back());
      }
    }
  }
  const std::optional<std::string> failed =
      co_await style_chart(hub, port, *label, std::move(steps), false, lines, warnings,
                           insertion ? OnFailure::dropped : OnFailure::kept);
  if (failed && insertion) {
    co_await close_quietly(hub, port, *label);
    co_return built_failure(*failed);
  }
  const bool ready = co_await tool_wait_ready(hub, port, *label, kStyledChartReadyMs);
  lines.push_back(ready ? "ready: true"
                        : "ready: false (still rendering \u2014 call wait_for_chart_ready before export/size checks)");
  co_return finish(lines, failed, std::move(warnings));
}

base::Task<ChartBuilt> extension_road(HubClient& hub, std::uint16_t port, const Json& spec,
                                            std::vector<ChartOpStep> steps) {
  Json body = Json::object();
  body["surface"] = "ce";
  body["semanticCreate"] = spec;
  auto post = tool_post_chart_create(hub, port, std::move(body));
  base::Result<Json> reply = co_await std::move(post);
  if (!reply) co_return built_failure(reply.error());
  const std::optional<std::string> ref = session_ref(*reply);
  if (!ref) co_return built_failure("CE create_async did not return a chart_ref.");
  (void)co_await tool_wait_ready(hub, port, *ref, kNewChartReadyMs);

  std::vector<std::string> lines{"chart_ref: " + *ref, "surface: ce", "status: unsaved"};
  std::vector<std::string> warnings;
  const std::optional<std::string> failed =
      co_await style_chart(hub, port, *ref, std::move(steps), false, lines, warnings, OnFailure::kept);
  lines.push_back("note: edit session on active Slides tab; Save from the extension to place on the slide");
  co_return finish(lines, failed);
}

base::Task<ChartBuilt> powerpoint_road(HubClient& hub, std::uint16_t port, const Json& working, const Json& spec,
                                             std::vector<ChartOpStep> steps) {
  Json body = Json::object();
  body["surface"] = "pptx";
  body["semanticCreate"] = spec;
  for (std::string_view key : {"pptx_connection_id", "presentation_id"}) {
    const Json* v = member(working, key);
    body[std::string(key)] = v && v->is_string() ? *v : Json(nullptr);
  }
  auto post = tool_post_chart_create(hub, port, std::move(body));
  base::Result<Json> reply = co_await std::move(post);
  if (!reply) co_return built_failure(reply.error());
  const std::optional<std::string> ref = session_ref(*reply);
  if (!ref) co_return built_failure("PowerPoint create_async did not return a chart_ref.");

  std::vector<std::string> lines{"chart_ref: " + *ref, "surface: pptx", "status: staging"};
  std::vector<std::string> warnings;
  const std::optional<std::string> failed =
      co_await style_chart(hub, port, *ref, std::move(steps), true, lines, warnings, OnFailure::closed);
  if (failed) {
    co_await close_quietly(hub, port, *ref);
    lines.push_back("cleanup: staged PowerPoint session closed; no chart was inserted");
    co_return finish(lines, failed);
  }
  auto place = hub_post_json(hub, port, "/mcp/place_chart", Json{{"window_label", *ref}});
  base::Result<Json> placed = co_await std::move(place);
  if (!placed) {
    co_await close_quietly(hub, port, *ref);
    co_return built_failure(base::join(lines, "\n") + "\nPowerPoint insertion failed: " + placed.error() +
                      ". The staged session was closed.");
  }
  std::erase(lines, std::string("status: staging"));
  lines.push_back("status: placed");
  for (std::string_view key : {"object_id", "presentation_id", "slide_id"}) {
    if (auto v = base::json::string_member(*placed, key)) lines.push_back(std::string(key) + ": " + *v);
  }
  if (const Json* placement = member(*placed, "placement"); placement && !placement->is_null()) {
    lines.push_back("placement: " + base::json::write(*placement));
  }
  co_return finish(lines, std::nullopt, std::move(warnings));
}

base::Task<ChartBuilt> create_chart(HubClient& hub, Json arguments, ChartMadeFor made_for) {
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return built_failure(port.error());

  Json working = arguments;
  catalogue::chart_type_canonicalize(working);
  catalogue::ChartDataArg document = tool_read_chart_data_arg(working);
  if (!document) co_return built_failure(document.error());
  const bool has_document = document->has_value();
  base::Status templated = co_await tool_resolve_chart_template(hub, *port, working, !has_document);
  if (!templated) co_return built_failure(templated.error());
  const std::string surface =
      base::ascii_lower(base::json::string_member(working, "surface").value_or(std::string(app::HUB_SURFACE)));
  const std::optional<std::string> recipe = base::json::string_member(working, "recipe");
  if (auto refused = argument_rule(working, has_document, recipe.has_value(), surface)) co_return built_failure(*refused);
  if (auto refused = catalogue::number_formats_validate(working)) co_return built_failure(*refused);
  // A recipe's chart gets the set-up its recipe describes, styled before the call's own sections.
  std::vector<ChartOpStep> steps = new_chart_setup_ops(working);

  const Json spec = catalogue::tool_create_chart_args(working);
  // A cancellation that comes after this point no longer stops the call: the new chart is answered.
  if (!hub.begin_write()) co_return built_failure(std::string(kCallCancelledText));
  if (surface == "ce") co_return co_await extension_road(hub, *port, spec, std::move(steps));
  if (surface == "pptx") co_return co_await powerpoint_road(hub, *port, working, spec, std::move(steps));
  co_return co_await hub_window_road(hub, *port, working, spec, std::move(*document), std::move(steps), made_for);
}

}  // namespace

base::Task<ChartToolOutcome> tool_create_chart(HubClient& hub, Json arguments) {
  auto task = create_chart(hub, std::move(arguments), ChartMadeFor::creation);
  ChartBuilt built = co_await std::move(task);
  co_return std::move(built.outcome);
}

base::Task<ChartBuilt> tool_create_chart_for_insertion(HubClient& hub, Json arguments) {
  auto task = create_chart(hub, std::move(arguments), ChartMadeFor::insertion);
  co_return co_await std::move(task);
}

}  // namespace pelnor::mcp::tools
