/*
 * Turns JSON replies into short report text for a tool's answer. The check summary has two
 * outcomes for a readable report: one whose `ok` is the boolean true returns early, and any other
 * is described by its non-zero counts. Both use the same list of unmeasured things, read before
 * the branch, so neither leaves it out. The recipe notes are built separately, as lines for the
 * caller to append.
 */
#include "mcp/tools/check_report.h"

#include "base/json_member.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// A JSON integer above zero (signed or unsigned kind), else nothing.
std::optional<std::uint64_t> positive_count(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) {
    const auto n = v->get<std::uint64_t>();
    return n > 0 ? std::optional(n) : std::nullopt;
  }
  if (v->is_number_integer()) {
    // The sign is tested before the cast, since -1 cast to unsigned would become a huge count.
    const auto n = v->get<std::int64_t>();
    return n > 0 ? std::optional(static_cast<std::uint64_t>(n)) : std::nullopt;
  }
  return std::nullopt;
}

// What the check says it did not look at ("not_measured": texts), joined with ", ".
std::string not_measured(const Json& report) {
  std::string out;
  const Json* list = base::json::find(report, {"not_measured"});
  if (!list || !list->is_array()) return out;
  for (const Json& item : *list) {
    // Skipped items add no separator, so ["a", "", 3, "b"] gives "a, b".
    if (!item.is_string() || item.get_ref<const std::string&>().empty()) continue;
    if (!out.empty()) out += ", ";
    out += item.get<std::string>();
  }
  return out;
}

}  // namespace

std::string tool_check_report(std::string_view report_text) {
  auto report = base::json::parse(report_text);
  if (!report) return "check: unreadable report";
  // A check never passes what it did not measure.
  const std::string unmeasured = not_measured(*report);
  // A missing `ok`, or one that is not a boolean, such as the text "true", falls through to the
  // counts.
  if (const Json* ok = base::json::find(*report, {"ok"}); ok && ok->is_boolean() && ok->get<bool>()) {
    if (unmeasured.empty()) return "check: ok";
    return "check: ok for what was measured; not measured: " + unmeasured +
           " (check_chart on this chart_ref has the details)";
  }
  std::string items;
  // This order is the order in the text: misread 1 and clipped 2 give "2 clipped, 1 misread",
  // however the report orders them.
  for (std::string_view name : {"clipped", "collisions", "unreadable", "degenerate", "mislabelled", "misread", "illegalBreaks"}) {
    if (auto n = positive_count(base::json::find(*report, {"counts", name}))) {
      if (!items.empty()) items += ", ";
      items += std::to_string(*n) + " " + std::string(name);
    }
  }
  if (items.empty()) items = "empty plot";
  if (auto labels = base::json::string_member(*report, "labels")) items += "; data labels: " + *labels;
  if (!unmeasured.empty()) items += "; not measured: " + unmeasured;
  return "check: " + items + " (check_chart on this chart_ref has the details)";
}

std::vector<std::string> recipe_result_notes(const Json& reply) {
  std::vector<std::string> lines;
  const Json* recipe = base::json::find(reply, {"details", "recipe"});
  if (!recipe || !recipe->is_string()) return lines;
  lines.push_back("recipe: " + recipe->get<std::string>());
  if (const Json* used = base::json::find(reply, {"details", "used_example"}); used && used->is_boolean() && used->get<bool>()) {
    lines.push_back("recipe_data: worked example (pass categories and series to use your own)");
  }
  if (const Json* notes = base::json::find(reply, {"details", "notes"}); notes && notes->is_array()) {
    for (const Json& note : *notes) {
      if (note.is_string()) lines.push_back("recipe_note: " + note.get<std::string>());
    }
  }
  return lines;
}

}  // namespace pelnor::mcp::tools
