/*
 * Applies a batch of edits to a document through a single commit request to the Hub. Each edit is
 * first rewritten on its own: edits of existing charts get validated operations, insertions get
 * their chart data resolved, and the rest pass through as they stand. Problems are gathered over
 * the whole batch, and one of them is enough to stop the commit. The Hub's reply is then turned
 * into text lines, one or more per edit, with the failed edits counted.
 */
#include "mcp/tools/docs_update.h"

#include "base/json_member.h"
#include "base/text_join.h"
#include "mcp/catalogue/edit_checks.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/tools/chart_data_arg.h"
#include "mcp/tools/chart_data_for_edits.h"
#include "mcp/tools/chart_ops.h"
#include "mcp/tools/json_numbers.h"
#include "mcp/tools/target_chart_defaults.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/write_report.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

using base::json::member;

using base::json::is_true;

bool begins_gdocs(const Json* v) { return v && v->is_string() && v->get_ref<const std::string&>().starts_with("gdocs:"); }


std::string edit_label(std::size_t i) { return "edits[" + std::to_string(i) + "]"; }

// A chart already in the document: its chart data checked whole, its operations validated and
// written as {"args", "op"}.
base::Result<Json> rewrite_chart_edit(Json copy, std::size_t i) {
  // The outer result fails when the chart data cannot be read; an empty optional inside it means
  // that the edit brings none, and then just the operations are handled.
  catalogue::ChartDataArg document = tool_read_chart_data_arg(copy);
  if (!document) return base::fail(std::move(document).error());
  if (*document) {
    const Json& doc = **document;
    if (!doc.contains("chartType") || !doc.contains("seriesData")) {
      return base::fail(std::string(catalogue::INSERT_CHART_DATA_TEXT));
    }
    copy["chart_data"] = doc;
  }
  const Json* ops = member(copy, "ops");
  // The span views the array inside `copy` without copying it, so `copy["ops"]` may be replaced
  // only after validation has run. Missing or non-array `ops` become an empty span, which still
  // goes to the validator.
  const std::span<const Json> list = ops && ops->is_array() ? std::span<const Json>(ops->get_ref<const Json::array_t&>())
                                                            : std::span<const Json>();
  auto steps = catalogue::chart_ops_validate_batch(list, edit_label(i) + ".ops");
  if (!steps) return base::fail(std::move(steps).error());
  Json rewritten = Json::array();
  for (catalogue::ChartOpStep& step : *steps) {
    Json entry = Json::object();
    entry["op"] = std::move(step.op);
    entry["args"] = std::move(step.args);
    rewritten.push_back(std::move(entry));
  }
  copy["ops"] = std::move(rewritten);
  return copy;
}

// A chart insertion: whole chart data from a description, a file, inline data or another chart.
base::Task<base::Result<Json>> rewrite_insertion(HubClient& hub, std::uint16_t port, const TargetChartDefaults& defaults,
                                                 Json copy) {
  // The validator takes an edit that holds an `ops` list, so the single insertion is wrapped as
  // the one entry of such a list. `copy` is duplicated here because the branches below still need
  // it.
  Json wrapper = Json::object();
  wrapper["ops"] = Json::array({copy});
  if (auto refused = catalogue::presentation_edits_validate(wrapper)) co_return base::fail(*refused);
  // A `chart` description takes precedence over given chart data, and given chart data over
  // `from_chart_ref`.
  if (copy.contains("chart")) {
    auto build = tool_build_chart_data_for_edit(Json::array({std::move(wrapper)}), hub, defaults, port);
    base::Result<Json> built = co_await std::move(build);
    if (!built) co_return base::fail(std::move(built).error());
    // The builder returns the same nesting it was given, edits holding ops, so the finished
    // insertion is the first op of the first edit. If either level is empty the insertion becomes
    // null, which is why the erasing below first tests for an object.
    const Json* first_ops = built->empty() ? nullptr : member((*built)[0], "ops");
    copy = first_ops && first_ops->is_array() && !first_ops->empty() ? (*first_ops)[0] : Json(nullptr);
  } else {
    catalogue::ChartDataArg document = tool_read_chart_data_arg(copy);
    if (!document) co_return base::fail(std::move(document).error());
    if (*document) {
      copy["chart_data"] = std::move(**document);
    } else if (auto from = base::json::string_member(copy, "from_chart_ref"); from && !from->starts_with("gdocs:")) {
      // A chart already in a document is copied by the Hub itself; any other is read here.
      auto read = tool_apply_ops_future(hub, "get_chart_data", *from, Json{{"chart_ref", *from}}, port);
      ChartToolOutcome data = co_await std::move(read);
      if (data.is_error) co_return base::fail(std::move(data.text));
      base::Result<Json> parsed = base::json::parse(data.text);
      const Json* chart_data = parsed ? member(*parsed, "chart_data") : nullptr;
      if (!chart_data || !chart_data->is_object()) co_return base::fail(*from + " returned no chart data.");
      copy["chart_data"] = *chart_data;
    }
  }
  if (copy.is_object()) {
    copy.erase("chart_data_path");
    // The reference goes once its data is inline. It stays when no data was read here, as with a
    // "gdocs:" reference, because the Hub then needs it to find the source chart.
    if (copy.contains("chart_data")) copy.erase("from_chart_ref");
  }
  co_return copy;
}

bool is_insertion(const Json& edit) {
  const Json* op = member(edit, "op");
  return op && op->is_string() && op->get_ref<const std::string&>() == "insert_chart";
}

// One line (and its operation lines) per entry of the reply's "edits"; counts the failed ones.
std::size_t edit_lines(const Json& reply, std::vector<std::string>& lines) {
  std::size_t failed = 0;
  const Json* edits = member(reply, "edits");
  if (!edits || !edits->is_array()) return failed;
  for (const Json& entry : *edits) {
    // The reply numbers edits from 1 while the caller's array counts from 0, so `edit` 3 is
    // reported as edits[2], matching the labels used for edits refused before sending.
    const std::optional<std::uint64_t> number = json_non_negative_integer(member(entry, "edit"));
    const std::uint64_t position = number && *number > 0 ? *number - 1 : 0;
    const Json* status = member(entry, "status");
    std::string line = "edits[" + std::to_string(position) + "]: " + (status && status->is_string() ? status->get<std::string>() : "");
    // An `error` text is what makes an entry count as failed; the status text alone does not.
    if (const Json* error = member(entry, "error"); error && error->is_string()) {
      line += " \u2014 " + error->get<std::string>();
      ++failed;
    }
    if (auto n = json_non_negative_integer(member(entry, "occurrences"))) line += " (" + std::to_string(*n) + " replaced)";
    if (const Json* ref = member(entry, "chart_ref"); ref && ref->is_string()) {
      const Json* verified = member(entry, "verified");
      line += " " + ref->get<std::string>() + " verified: " + (verified ? json_value_text(*verified) : "null");
    }
    if (const Json* png = member(entry, "preview_png"); png && png->is_string()) {
      line += " preview_png: " + png->get<std::string>();
    }
    lines.push_back(std::move(line));
    if (const Json* ops = member(entry, "ops"); ops && ops->is_array()) {
      for (const Json& op : *ops) lines.push_back("  " + json_value_text(op));
    }
  }
  return failed;
}

}  // namespace

// One sign of a document is enough: a text `document_url`, or a "gdocs:" reference in
// `preview_ref` or in the `chart_ref` of at least one edit. A `from_chart_ref` is not looked at,
// since it names a source and not the target.
bool update_targets_document(const Json& arguments) {
  if (const Json* url = member(arguments, "document_url"); url && url->is_string()) return true;
  if (begins_gdocs(member(arguments, "preview_ref"))) return true;
  const Json* edits = member(arguments, "edits");
  if (!edits || !edits->is_array()) return false;
  for (const Json& edit : *edits) {
    if (begins_gdocs(member(edit, "chart_ref"))) return true;
  }
  return false;
}

base::Task<ChartToolOutcome> tool_update_presentation(HubClient& hub, Json arguments) {
  // `edits` points into `arguments`, which must therefore not be moved or changed while the loop
  // below runs; `arguments` is also read again for the target and for `show`.
  const Json* edits = member(arguments, "edits");
  if (!edits || !edits->is_array() || edits->empty()) {
    co_return tool_failure(tool_unsent_failure_text("update_presentation needs a non-empty edits array."));
  }
  const bool dry_run = is_true(member(arguments, "dry_run"));
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(tool_unsent_failure_text(port.error()));

  // Looked up once, before the loop, and shared by all insertions in the batch.
  auto lookup = tool_chart_defaults_for_target(hub, *port, arguments);
  const TargetChartDefaults defaults = co_await std::move(lookup);

  std::vector<std::string> wrong;
  Json rewritten = Json::array();
  for (std::size_t i = 0; i < edits->size(); ++i) {
    const Json& edit = (*edits)[i];
    base::Result<Json> copy = edit;
    // Tested first, so an edit that carries a `chart_ref` is handled as an existing chart even if
    // its `op` is insert_chart.
    if (edit.is_object() && edit.contains("chart_ref")) {
      copy = rewrite_chart_edit(edit, i);
    } else if (is_insertion(edit)) {
      auto rewrite = rewrite_insertion(hub, *port, defaults, edit);
      copy = co_await std::move(rewrite);
    }
    if (!copy) {
      // The loop goes on after a problem, so the caller gets every refused edit in one answer:
      // with edits 0 and 2 wrong, both are listed and nothing is posted.
      wrong.push_back(edit_label(i) + ": " + copy.error());
    } else {
      rewritten.push_back(std::move(*copy));
    }
  }
  if (!wrong.empty()) {
    co_return tool_failure("status: not written (nothing was changed; fix and send the whole call again)\n" +
                      base::join(wrong, "\n"));
  }

  Json body = tool_target_gdocs_args(arguments);
  body["edits"] = std::move(rewritten);
  body["dry_run"] = dry_run;
  // A cancellation that comes after this point no longer stops the call: the commit is answered.
  if (!hub.begin_write()) co_return tool_failure(std::string(kCallCancelledText));
  auto commit = hub_post_write(hub, *port, "/mcp/gdocs/commit", std::move(body), kHubRequestTimeout);
  base::Result<Json> reply = co_await std::move(commit);
  // The post has been attempted by now, so this failure no longer uses the "unsent" wording of the
  // earlier ones.
  if (!reply) co_return tool_failure(hub_write_failure_text("/mcp/gdocs/commit", reply.error()));

  const Json* url = member(*reply, "document_url");
  const std::string document_url = url && url->is_string() ? url->get<std::string>() : std::string();
  const bool written = is_true(member(*reply, "written"));
  std::vector<std::string> lines{"document_url: " + document_url};
  // A dry run is named first, so its status never reads "written", whatever the reply says.
  lines.push_back(std::string("status: ") + (dry_run ? "dry run (nothing written)" : written ? "written" : "not written"));
  const std::size_t failed = edit_lines(*reply, lines);
  if (const Json* end = member(*reply, "end_index"); end && !end->is_null()) {
    lines.push_back("end_index after: " + base::json::write(*end) +
                    " (indexes moved; inspect again before more positional edits)");
  }
  if (const Json* notes = member(*reply, "notes"); notes && notes->is_array()) {
    for (const Json& note : *notes) lines.push_back("note: " + json_value_text(note));
  }
  // Failed edits do not make the outcome an error, since others may have been written; the count
  // and this note tell the caller to resend just the failed ones.
  if (failed > 0) {
    lines.push_back("note: " + std::to_string(failed) +
                    " edit(s) failed and were not written; fix and send only those again (inspect first: indexes "
                    "changed).");
  }
  // The preview is asked for only after a real write. If it fails, that becomes a "shown: no" line
  // and the outcome stays a success, because the document has already changed.
  if (written && is_true(member(arguments, "show"))) {
    auto show = hub_post_json(hub, *port, "/mcp/presentation_preview", Json{{"document_url", document_url}});
    base::Result<Json> shown = co_await std::move(show);
    lines.push_back(shown ? std::string("shown: Hub presentation view") : "shown: no (" + shown.error() + ")");
  }
  co_return ChartToolOutcome{base::join(lines, "\n"), false, {}};
}

}  // namespace pelnor::mcp::tools
