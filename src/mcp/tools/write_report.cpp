/*
 * Turns the JSON result of a presentation write into plain text lines, in a fixed order. Members
 * are read leniently: a missing one drops its line or leaves a gap in it, and nothing here fails
 * the report. Each chart entry adds one line, followed by indented warning lines when it carries a
 * placed-size check. A separate helper words the failure of an update that never reached its
 * commit.
 */
#include "mcp/tools/write_report.h"

#include "base/json_member.h"
#include "mcp/tools/tool_args.h"
#include "base/text.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

using base::json::member;

using base::json::is_true;

// Missing and JSON null both give the empty text, so an entry without a status still gets its
// line, ending in ": ".
std::string present_text(const Json& entry, std::string_view key) {
  const Json* v = member(entry, key);
  return v && !v->is_null() ? json_value_text(*v) : std::string();
}

void write_report_chart_lines(const Json& entry, std::vector<std::string>& lines) {
  std::string line = "  " + present_text(entry, "chart_ref") + ": " + present_text(entry, "status");
  auto present = [&](std::string_view key) -> const Json* {
    const Json* v = member(entry, key);
    return v && !v->is_null() ? v : nullptr;
  };
  if (const Json* v = present("slide")) line += " (slide " + json_value_text(*v) + ")";
  if (const Json* v = present("payload")) line += ", payload " + json_value_text(*v);
  const Json* check = member(entry, "placed_check");
  const std::optional<std::string> labels = check ? base::json::string_member(*check, "labels") : std::nullopt;
  const std::optional<std::string> found = check ? base::json::string_member(*check, "found") : std::nullopt;
  const bool misread = found && found->find(" misread") != std::string::npos;
  // An explicit false wins and gives its own reason. A true is still reported as not verified when
  // the placed-size check has label trouble, or else a misread: verified true with found "2
  // misread" gives the misread wording. A missing or non-boolean value adds nothing.
  if (const Json* v = present("verified"); v && v->is_boolean()) {
    if (!v->get<bool>())
      line += ", not verified (" +
              base::json::string_member(entry, "not_verified")
                  .value_or("the image in the deck no longer carries chart data") +
              ")";
    else if (labels) line += ", not verified (its data labels are not what was asked)";
    else if (misread) line += ", not verified (its numbers misread at its placed size; check_chart has details)";
    else line += ", verified";
  }
  if (const Json* v = present("preview_png")) line += ", preview_png " + json_value_text(*v);
  if (const Json* v = present("error")) line += " \u2014 " + json_value_text(*v);
  lines.push_back(std::move(line));
  if (check) {
    std::string found;
    if (auto f = base::json::string_member(*check, "found")) found = *f;
    std::string breaks;
    // The breaks go in as raw JSON text straight after the finding.
    if (const Json* b = member(*check, "illegalBreaks")) breaks = " " + base::json::write(*b);
    lines.push_back("    ! at its placed size: " + found + breaks +
                    ". Fix it with ops on this chart_ref (check_chart has details).");
    if (labels) lines.push_back("    ! data labels: " + *labels);
  }
}

}  // namespace

std::vector<std::string> tool_write_report(const Json& result) {
  std::vector<std::string> lines;
  if (!result.is_object()) return {"status: not written (nothing applied)"};
  // Control characters are escaped so that a line feed in a file name cannot split this line in
  // two.
  if (auto v = base::json::string_member(result, "file_path")) lines.push_back("file_path: " + base::escape_control_chars(*v));
  if (auto v = base::json::string_member(result, "presentation_url")) { lines.push_back("presentation_url: " + *v); }
  // The dry run is tested first, so a result with both flags true reads as a dry run. With neither
  // true the status is "not written".
  if (is_true(member(result, "dry_run"))) {
    lines.push_back("status: dry run (nothing written)");
    // What the dry run's own write of the deck met: a refusal ahead, or a report estimated; and
    // what that write cost.
    for (const char* key : {"dry_run_refused", "dry_run_waits", "dry_run_estimated", "dry_run_copy"}) {
      if (auto v = base::json::string_member(result, key)) lines.push_back("note: " + *v);
    }
  } else if (is_true(member(result, "written"))) {
    lines.push_back("status: written");
  } else {
    lines.push_back("status: not written (nothing applied)");
  }
  if (auto v = base::json::string_member(result, "shown")) lines.push_back("shown: " + *v);
  // An empty array still gives "slides_changed: []", while a missing member gives no line; 2 and 5
  // give "slides_changed: [2, 5]".
  if (const Json* v = member(result, "slides_changed"); v && v->is_array()) {
    std::string items;
    bool first = true;
    for (const Json& item : *v) {
      if (!first) items += ", ";
      items += json_value_text(item);
      first = false;
    }
    lines.push_back("slides_changed: [" + items + "]");
  }
  if (const Json* charts = member(result, "charts"); charts && charts->is_array()) {
    for (const Json& entry : *charts) write_report_chart_lines(entry, lines);
  }
  if (auto v = base::json::string_member(result, "note")) lines.push_back("note: " + *v);
  if (const Json* v = member(result, "notes"); v && v->is_array()) {
    for (const Json& item : *v) lines.push_back("note: " + json_value_text(item));
  }
  return lines;
}

// Only the very start of `why` is tested, with the space after the colon.
std::string tool_unsent_failure_text(std::string why) {
  if (why.starts_with("status: ")) return why;
  return "status: not written (the call ended before its commit, so nothing was sent to be written)\n" + why;
}

}  // namespace pelnor::mcp::tools
