/*
 * Carries out chart edits one at a time on the charts the Hub holds. run_chart_edit hands the work
 * to change_chart, which validates, saves the earlier document if needed, loads new data and then
 * runs the ops. On success the chart is checked and remembered; on failure the saved document is
 * loaded back or the chart is closed. ChartEditRun links the edits of a call: its unwritten list
 * must be filled in before the first edit, and its edited list guards later ones.
 */
#include "mcp/tools/presentation_chart_edits.h"

#include <algorithm>

#include "app/chart_ref.h"
#include "base/json_member.h"
#include "mcp/catalogue/edit_checks.h"
#include "mcp/tools/chart_data_arg.h"
#include "mcp/tools/chart_ops.h"
#include "mcp/tools/check_report.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

using base::json::member;

// Adds to the set rather than replacing it, so that two session lists can be merged. A list that
// is absent or not an array adds nothing, and a session counts only with a string chart_ref and a
// boolean true.
void add_unwritten(const Json* sessions, std::set<std::string>& refs) {
  if (!sessions || !sessions->is_array()) return;
  for (const Json& session : *sessions) {
    const Json* ref = member(session, "chart_ref");
    const Json* unwritten = member(session, "unwritten_changes");
    if (ref && ref->is_string() && unwritten && unwritten->is_boolean() && unwritten->get<bool>()) {
      refs.insert(ref->get<std::string>());
    }
  }
}

// Limits what a failed edit may close. The reference may have been refused for its kind, so it
// could name an ordinary chart window, which has to stay open.
bool is_document_chart(std::string_view chart_ref) {
  return chart_ref.starts_with("pptx-file:") || chart_ref.starts_with("gslides:");
}

// The chart's whole document as the Hub holds it now, or the reason it could not be read.
base::Task<base::Result<Json>> read_chart_document(HubClient& hub, std::uint16_t port, const std::string& chart_ref) {
  auto read = tool_apply_ops_future(hub, "get_chart_data", chart_ref, Json{{"chart_ref", chart_ref}}, port);
  ChartToolOutcome data = co_await std::move(read);
  if (data.is_error) co_return base::fail(std::move(data.text));
  base::Result<Json> parsed = base::json::parse(data.text);
  // Text that does not parse and a reply without a chart_data object end in the same error.
  const Json* chart_data = parsed ? member(*parsed, "chart_data") : nullptr;
  if (!chart_data || !chart_data->is_object()) co_return base::fail(chart_ref + " returned no chart data.");
  // Copied because chart_data points into parsed, which ends with this coroutine.
  co_return Json(*chart_data);
}

// Serves both ways: it brings in an edit's new data, and it puts the earlier document back after a
// failure.
base::Task<base::Status> load_chart_document(HubClient& hub, std::uint16_t port, const std::string& chart_ref,
                                             Json document) {
  Json body = Json::object();
  body["chart_ref"] = chart_ref;
  body["chart_data"] = std::move(document);
  auto load = hub_post_json(hub, port, "/mcp/file/load", std::move(body));
  base::Result<Json> reply = co_await std::move(load);
  if (!reply) co_return base::fail(std::move(reply).error());
  co_return base::Status{};
}

constexpr std::string_view kUndone = "not written (undone: a step of this edit failed)";

// The step lines of a failed edit as they stand for the file: a step that changed the chart is
// undone with the edit, and its warnings, about a change that is gone, are dropped.
void not_written_lines(ChartOpSummary& summary) {
  // Walks the lines and summary.changed together, so changed must hold line indexes in rising
  // order. With the lines "  title: applied", "    warning: x", "  axis: failed" and changed {0},
  // the first becomes "  title: not written (...)", the warning goes and the axis line stays.
  std::vector<std::string> out;
  std::size_t next = 0;
  bool dropping = false;
  for (std::size_t i = 0; i < summary.lines.size(); ++i) {
    std::string& line = summary.lines[i];
    if (next < summary.changed.size() && summary.changed[next] == i) {
      ++next;
      dropping = true;
      // "  <label>: applied ..." or "  <label>: partially applied ...".
      std::size_t status = line.find(": applied");
      if (status == std::string::npos) status = line.find(": partially applied");
      // When neither status is found, substr takes the whole line and the undone text is simply
      // added to it.
      out.push_back(line.substr(0, status) + ": " + std::string(kUndone));
      continue;
    }
    // Skips the run of warnings straight after a changed step; the first other line ends it, so
    // warnings of a step that changed nothing are kept.
    if (dropping && line.starts_with("    warning: ")) continue;
    dropping = false;
    out.push_back(std::move(line));
  }
  // The indexes in summary.changed still refer to the old lines after this.
  summary.lines = std::move(out);
}

// Everything up to the check; gives the failure text, if any. `kept` receives the chart's
// earlier document when it was read before the first change.
base::Task<std::optional<std::string>> change_chart(HubClient& hub, std::uint16_t port, const Json& edit,
                                                    std::size_t index, const std::string& chart_ref, ChartEditRun& run,
                                                    std::vector<std::string>& lines, std::optional<Json>& kept) {
  const app::ChartRefKind kind = app::chart_ref_classify(chart_ref).kind;
  if (run.google_slides && kind != app::ChartRefKind::gslides) {
    co_return "chart_ref must be a gslides:* ref from list_charts with presentation_url.";
  }
  if (!run.google_slides && kind != app::ChartRefKind::pptx_file) {
    co_return "chart_ref must be a pptx-file:* ref from list_charts with file_path.";
  }
  // Only successful edits are listed, so a chart whose edit failed may be tried again later in the
  // same call.
  for (const std::string& done : run.edited) {
    if (done == chart_ref) co_return "this chart already has an edit in this call; put all its ops in one edit.";
  }
  catalogue::ChartDataArg document = tool_read_chart_data_arg(edit);
  if (!document) co_return std::move(document).error();
  const Json* ops = member(edit, "ops");
  const std::span<const Json> list =
      ops && ops->is_array() ? std::span<const Json>(ops->get_ref<const Json::array_t&>()) : std::span<const Json>();
  // The whole batch is validated before the chart is touched, so a bad op in last place still
  // leaves the chart unchanged. The span points into edit, and missing ops give an empty batch.
  auto steps = catalogue::chart_ops_validate_batch(list, "edits[" + std::to_string(index) + "].ops");
  if (!steps) co_return std::move(steps).error();

  // The document is saved only if there are unwritten changes to lose and this edit will change
  // something. If it cannot be read, the edit stops here, while there is still nothing to undo.
  if (run.unwritten.holds(chart_ref) && (document->has_value() || !steps->empty())) {
    auto read = read_chart_document(hub, port, chart_ref);
    base::Result<Json> earlier = co_await std::move(read);
    if (!earlier) co_return std::move(earlier).error();
    kept = std::move(*earlier);
  }
  // Remembers where a data line would go. With only the heading present this is 1; loading data
  // makes the size 2, and that is how the failure path knows there is a line to rewrite.
  const std::size_t data_line = lines.size();
  if (*document) {
    // New data goes in before the ops, so that they act on the new document.
    auto load = load_chart_document(hub, port, chart_ref, std::move(**document));
    base::Status loaded = co_await std::move(load);
    if (!loaded) co_return loaded.error();
    lines.push_back("  data: loaded");
  }
  if (!steps->empty()) {
    auto apply = tool_format_op_result(std::move(*steps), hub, chart_ref, port, false);
    ChartOpSummary summary = co_await std::move(apply);
    if (summary.failed) {
      // A failed edit puts its chart back as the presentation holds it and nothing reaches the
      // file, so no earlier step (nor the new data) stands as applied: the edit is sent again whole.
      if (lines.size() > data_line) lines[data_line] = "  data: " + std::string(kUndone);
      not_written_lines(summary);
      lines.insert(lines.end(), summary.lines.begin(), summary.lines.end());
      const ChartOpSummary::Failed& f = *summary.failed;
      co_return "step '" + f.label + "' (" + f.op + ") failed: " + f.error +
          ". Nothing of this edit was written; fix this step and re-send the whole edit, all its ops.";
    }
    lines.insert(lines.end(), summary.lines.begin(), summary.lines.end());
    if (summary.failure) co_return summary.failure;
  }
  co_return std::nullopt;
}

}  // namespace

base::Task<UnwrittenCharts> unwritten_file_charts(HubClient& hub, std::uint16_t port) {
  auto request = hub_get_json(hub, port, "/mcp/file/sessions");
  base::Result<Json> reply = co_await std::move(request);
  UnwrittenCharts out;
  if (!reply) {
    // Without the list, each chart is treated as having something to lose: it is saved before a
    // change and not closed after a failure.
    out.all = true;
    co_return out;
  }
  add_unwritten(member(*reply, "sessions"), out.refs);
  add_unwritten(base::json::find(*reply, {"google_slides", "sessions"}), out.refs);
  co_return out;
}

base::Task<void> run_chart_edit(HubClient& hub, std::uint16_t port, const Json& edit, std::size_t index,
                                ChartEditRun& run) {
  const Json* ref = member(edit, "chart_ref");
  const std::string chart_ref = ref && ref->is_string() ? ref->get<std::string>() : std::string();
  // Lines are collected here and joined to the report at the end, which also lets change_chart
  // rewrite its data line by index.
  std::vector<std::string> lines{"edits[" + std::to_string(index) + "] " + chart_ref + ":"};
  std::optional<Json> kept;
  auto change = change_chart(hub, port, edit, index, chart_ref, run, lines, kept);
  const std::optional<std::string> failed = co_await std::move(change);

  if (!failed) {
    if (run.check) {
      // A check that cannot run is only reported; the edit still counts as successful.
      auto check = tool_apply_ops_future(hub, "check_chart", chart_ref, Json{{"chart_ref", chart_ref}}, port);
      ChartToolOutcome report = co_await std::move(check);
      lines.push_back(report.is_error ? "  check: unavailable (" + report.text + ")"
                                      : "  " + tool_check_report(report.text));
    }
    run.edited.push_back(chart_ref);
  } else {
    ++run.failures;
    if (kept) {
      // Closing would also throw away what earlier calls left unwritten in this chart; loading
      // its earlier document back undoes only this edit.
      auto restore = load_chart_document(hub, port, chart_ref, std::move(*kept));
      base::Status restored = co_await std::move(restore);
      if (!restored) lines.push_back("  restore: failed (" + restored.error() + ")");
    } else if (!run.unwritten.holds(chart_ref) && is_document_chart(chart_ref) &&
               std::find(run.edited.begin(), run.edited.end(), chart_ref) == run.edited.end()) {
      // Reached only when no document was saved, the chart had no unwritten changes and no earlier
      // edit of this call succeeded on it. The last test is needed because run.unwritten is not
      // updated here: after a refused second edit, closing would discard the first.
      auto close = hub_post_json(hub, port, "/mcp/close", Json{{"window_label", chart_ref}});
      (void)co_await std::move(close);
    }
    std::string line = "  FAILED: " + *failed + " This chart is left as it is in the presentation.";
    // A picture in a local deck can always be replaced by a chart drawn anew.
    if (!run.google_slides && app::chart_ref_classify(chart_ref).kind == app::ChartRefKind::pptx_file) {
      line += " insert_chart with replace set to its shape id, in a slide edit of its slide, puts a new chart in its "
              "place.";
    }
    lines.push_back(std::move(line));
  }
  run.report.insert(run.report.end(), lines.begin(), lines.end());
}

}  // namespace pelnor::mcp::tools
