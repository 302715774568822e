// update_presentation on a .pptx file or a Google Slides deck: every edit checked before
// anything changes, inserted charts built as create_chart would build them, chart edits applied
// one by one, everything that succeeded written in one commit, and a report line by line. A
// Google Docs document takes its own road (docs_update.cpp).
#include "base/json_member.h"
#include "mcp/catalogue/edit_checks.h"
#include "base/text_join.h"
#include "mcp/catalogue/tool_args.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/editor_limits.h"
#include "mcp/tools/chart_data_arg.h"
#include "mcp/tools/chart_data_for_edits.h"
#include "mcp/tools/docs_update.h"
#include "mcp/tools/json_numbers.h"
#include "mcp/tools/presentation_chart_edits.h"
#include "mcp/tools/slide_report.h"
#include "mcp/tools/target_chart_defaults.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/tool_bodies.h"
#include "mcp/tools/write_report.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

using base::json::member;

using base::json::is_true;
bool is_false(const Json* v) { return v && v->is_boolean() && !v->get<bool>(); }
bool is_string(const Json* v) { return v && v->is_string(); }

bool begins_gslides(const Json* v) {
  return is_string(v) && v->get_ref<const std::string&>().starts_with("gslides:");
}

bool is_chart_edit(const Json& edit) { return edit.is_object() && edit.contains("chart_ref"); }


std::string presentation_update_edit_label(std::size_t i) { return "edits[" + std::to_string(i) + "]"; }

bool targets_google_slides(const Json& arguments, const Json& edits) {
  if (is_string(member(arguments, "presentation_url"))) return true;
  if (begins_gslides(member(arguments, "preview_ref"))) return true;
  for (const Json& edit : edits) {
    if (begins_gslides(member(edit, "chart_ref"))) return true;
  }
  return false;
}

// Every refusal of the checks made before anything changes, in the order found.
std::vector<std::string> refusals_of(const Json& edits) {
  std::vector<std::string> refusals;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const Json& edit = edits[i];
    if (is_chart_edit(edit)) {
      catalogue::ChartDataArg document = tool_read_chart_data_arg(edit);
      if (!document) {
        refusals.push_back(presentation_update_edit_label(i) + ": " + document.error());
      } else if (*document && (!(*document)->contains("chartType") || !(*document)->contains("seriesData"))) {
        refusals.push_back(presentation_update_edit_label(i) + ": " + std::string(catalogue::INSERT_CHART_DATA_TEXT));
      }
      const Json* ops = member(edit, "ops");
      const std::span<const Json> list =
          ops && ops->is_array() ? std::span<const Json>(ops->get_ref<const Json::array_t&>()) : std::span<const Json>();
      auto steps = catalogue::chart_ops_validate_batch(list, presentation_update_edit_label(i) + ".ops");
      if (!steps) refusals.push_back(steps.error());
      continue;
    }
    if (auto refused = catalogue::presentation_edits_validate(edit)) refusals.push_back(presentation_update_edit_label(i) + ": " + *refused);
    // No chart data file is read here: an insert_chart whose file holds no chart data fails its
    // own edit later, as a failing slide edit does, and the other edits are written.
    auto call = catalogue::slide_edit_args(edit, [](const Json&) -> catalogue::ChartDataArg { return std::nullopt; });
    if (!call) refusals.push_back(presentation_update_edit_label(i) + ": " + call.error());
  }
  return refusals;
}

// A call whose edits failed and whose commit wrote nothing changed nothing: an error, not a
// partial success.
bool failed_unwritten(std::size_t failures, bool dry_run, const Json& reply) {
  return failures > 0 && !dry_run && !is_true(member(reply, "written"));
}

// The first line of a report with failed edits; its tail says what the commit did.
std::string partial_line(std::size_t failures, bool dry_run, const Json& reply) {
  const std::string failed = std::to_string(failures) + " edit(s) failed and were not applied; ";
  if (failed_unwritten(failures, dry_run, reply)) {
    return "status: not written (" + failed + "nothing was written; details under \"edits:\")";
  }
  const char* tail = dry_run ? "dry run, nothing was written" : "the rest is written";
  return "status: PARTIAL, " + failed + tail + " (details under \"edits:\")";
}

// One line per entry of the commit reply's "slide_edits", each followed by its operation lines;
// gives how many of them failed.
std::size_t slide_edit_lines(const Json& reply, const std::vector<std::size_t>& positions,
                             std::vector<std::string>& lines) {
  std::size_t failed = 0;
  const Json* entries = member(reply, "slide_edits");
  if (!entries || !entries->is_array()) return failed;
  for (const Json& entry : *entries) {
    const std::optional<std::uint64_t> number = json_non_negative_integer(member(entry, "edit"));
    // The Hub numbers slide calls from 1; a missing number and 0 both name the first.
    const std::uint64_t n = number && *number > 0 ? *number : 1;
    const std::uint64_t position = n <= positions.size() ? positions[n - 1] : n - 1;
    std::string line = presentation_update_edit_label(position);
    if (const Json* op = member(entry, "op"); is_string(op)) line += " " + op->get<std::string>();
    const Json* status = member(entry, "status");
    const std::string status_text = is_string(status) ? status->get<std::string>() : std::string();
    if (const Json* slide = member(entry, "slide")) {
      const Json* slide_id = member(entry, "slide_id");
      line += " slide " + base::json::write(*slide) + " (id " + (slide_id ? base::json::write(*slide_id) : "null") +
              "): " + status_text;
    } else {
      line += ": " + status_text;
    }
    if (const Json* error = member(entry, "error"); is_string(error)) {
      line += " \u2014 " + error->get<std::string>();
      ++failed;
    }
    lines.push_back(std::move(line));
    if (const Json* ops = member(entry, "ops"); ops && ops->is_array()) {
      for (const Json& op : *ops) lines.push_back("  " + json_value_text(op));
    }
  }
  return failed;
}

void slides_after_lines(const Json& reply, std::vector<std::string>& lines) {
  const Json* slides = member(reply, "slides_after");
  if (!slides || !slides->is_array()) return;
  std::string head = "slides after";
  if (const Json* count = member(reply, "slide_count")) head += " (deck has " + base::json::write(*count) + " slides)";
  lines.push_back(head + ":");
  for (const Json& slide : *slides) {
    for (std::string& line : pptx_slide_report(slide)) lines.push_back(std::move(line));
  }
}

}  // namespace

base::Task<ChartToolOutcome> tool_edit_presentation(HubClient& hub, Json arguments) {
  if (update_targets_document(arguments)) co_return co_await tool_update_presentation(hub, std::move(arguments));
  const Json* edits = member(arguments, "edits");
  if (!edits || !edits->is_array() || edits->empty()) {
    co_return tool_failure(tool_unsent_failure_text("update_presentation needs a non-empty edits array."));
  }
  const bool dry_run = is_true(member(arguments, "dry_run"));
  const bool check = !is_false(member(arguments, "check"));
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(tool_unsent_failure_text(port.error()));

  const Json target = catalogue::tool_target_args(arguments);
  const bool google_slides = targets_google_slides(arguments, *edits);
  if (!google_slides && (is_string(member(arguments, "file_path")) || is_string(member(arguments, "preview_ref")))) {
    auto open = hub_post_json(hub, *port, "/mcp/file/charts", target);
    base::Result<Json> opened = co_await std::move(open);
    if (!opened) co_return tool_failure(tool_unsent_failure_text(opened.error()));
  }

  const std::vector<std::string> refusals = refusals_of(*edits);
  if (!refusals.empty()) {
    co_return tool_failure("status: not written (nothing was changed; fix and send the whole call again)\n" +
                      base::join(refusals, "\n"));
  }

  auto lookup = tool_chart_defaults_for_target(hub, *port, arguments);
  TargetChartDefaults defaults = co_await std::move(lookup);
  // Each slide edit is all or nothing on its own: one whose chart cannot be built fails alone.
  auto build = tool_build_chart_data_per_edit(*edits, hub, std::move(defaults), *port);
  ChartEditsBuilt built = co_await std::move(build);
  const Json* working = &built.edits;

  ChartEditRun run;
  run.google_slides = google_slides;
  run.check = check;
  Json slide_calls = Json::array();
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < working->size(); ++i) {
    const Json& edit = (*working)[i];
    if (is_chart_edit(edit)) continue;
    if (auto failed = built.failed.find(i); failed != built.failed.end()) {
      ++run.failures;
      run.report.push_back(presentation_update_edit_label(i) + ": FAILED: " + failed->second);
      continue;
    }
    base::Result<Json> call = catalogue::slide_edit_args(edit, tool_read_chart_data_arg);
    if (!call) {
      ++run.failures;
      run.report.push_back(presentation_update_edit_label(i) + ": FAILED: " + call.error());
      continue;
    }
    slide_calls.push_back(std::move(*call));
    positions.push_back(i);
  }
  if (!slide_calls.empty() && !catalogue::tool_presentation_ref_arg(arguments)) {
    co_return tool_failure(
        tool_unsent_failure_text("slide edits need file_path, preview_ref or presentation_url to name the presentation."));
  }

  bool any_chart_edit = false;
  for (const Json& edit : *working) any_chart_edit = any_chart_edit || is_chart_edit(edit);
  if (any_chart_edit) {
    auto sessions = unwritten_file_charts(hub, *port);
    run.unwritten = co_await std::move(sessions);
  }
  for (std::size_t i = 0; i < working->size(); ++i) {
    if (!is_chart_edit((*working)[i])) continue;
    co_await run_chart_edit(hub, *port, (*working)[i], i, run);
  }

  if (run.edited.empty() && slide_calls.empty()) {
    co_return tool_failure("status: not written (every edit failed)\n" + base::join(run.report, "\n"));
  }

  Json body = target;
  Json chart_refs = Json::array();
  for (const std::string& ref : run.edited) chart_refs.push_back(ref);
  body["chart_refs"] = std::move(chart_refs);
  body["slide_edits"] = std::move(slide_calls);
  body["dry_run"] = dry_run;
  // "show": false asks that the written file is not shown in the Hub afterwards.
  if (const Json* show = member(arguments, "show"); show && show->is_boolean()) body["show"] = *show;
  // A cancellation that comes after this point closes the commit's request: the Hub drops a
  // commit that has not begun its write (one that waits for its deck), and writes nothing.
  if (!hub.begin_droppable_write()) co_return tool_failure(std::string(kCallCancelledText));
  // Showing a written file waits for the Hub's editor within the commit.
  auto commit = hub_post_write(hub, *port, "/mcp/file/commit", std::move(body),
                               kHubRequestTimeout + editor_reply_wait("open"));
  base::Result<Json> reply = co_await std::move(commit);
  if (!reply) {
    std::string failed = hub_write_failure_text("/mcp/file/commit", reply.error());
    // A commit the Hub refused (a damaged part, a folder it may not write in) changed nothing,
    // and says so as every refusal of this tool does.
    if (failed.starts_with("refused: ") && failed.find("\nstatus: ") == std::string::npos) {
      failed += "\nstatus: not written (the Hub refused the write; nothing was changed)";
    }
    co_return tool_failure(std::move(failed));
  }

  std::vector<std::string> edit_lines;
  run.failures += slide_edit_lines(*reply, positions, edit_lines);
  // One status line: with a failed edit, before the commit or in it, the PARTIAL line leads and
  // takes the place of the write report's own status.
  std::vector<std::string> lines;
  if (run.failures > 0) lines.push_back(partial_line(run.failures, dry_run, *reply));
  for (std::string& line : tool_write_report(*reply)) {
    if (run.failures > 0 && line.starts_with("status: ")) continue;
    lines.push_back(std::move(line));
  }
  lines.insert(lines.end(), std::make_move_iterator(edit_lines.begin()), std::make_move_iterator(edit_lines.end()));
  // What the charts inserted warned of when they were built, as create_chart says it.
  for (const auto& [k, warnings] : built.warnings)
    for (const std::string& w : warnings) lines.push_back(presentation_update_edit_label(k) + ": insert_chart warning: " + w);
  if (!run.report.empty()) {
    lines.push_back("edits:");
    lines.insert(lines.end(), run.report.begin(), run.report.end());
  }
  slides_after_lines(*reply, lines);
  if (run.failures > 0) {
    lines.push_back("note: " + std::to_string(run.failures) +
                    " edit(s) failed and were not written; fix and send only those again.");
  }
  if (is_true(member(*reply, "written")) && !(reply->is_object() && reply->contains("file_path")) &&
      is_true(member(arguments, "show"))) {
    if (const Json* url = member(*reply, "presentation_url"); is_string(url)) {
      auto show = hub_post_json(hub, *port, "/mcp/presentation_preview", Json{{"presentation_url", *url}});
      base::Result<Json> shown = co_await std::move(show);
      lines.push_back(shown ? std::string("shown: Hub presentation view") : "shown: no (" + shown.error() + ")");
    }
  }
  co_return ChartToolOutcome{base::join(lines, "\n"), failed_unwritten(run.failures, dry_run, *reply), {}};
}

}  // namespace pelnor::mcp::tools
