/*
 * Checks and rewrites the arguments of deck edits and chart operations before they run, and reads
 * from a report whether slides were written. Where a check returns an optional text, no value
 * means a pass and a text is the message of the first failure. An insert_chart step meets the
 * create_chart schema first, then the checks of its number formats and of the styling sections.
 * Nesting flat edits has to come before the check of an edit, because that check looks for
 * insert_chart steps inside "ops".
 */
#include "mcp/catalogue/edit_checks.h"

#include <algorithm>

#include <fmt/core.h>

#include "base/json_member.h"
#include "base/text.h"
#include "mcp/arg_schema.h"
#include "mcp/catalogue/chart_listing.h"
#include "mcp/catalogue/chart_types.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/catalogue/tool_table.h"

namespace pelnor::mcp::catalogue {

namespace {

using base::json::Json;

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

using base::json::member;

bool string_is(const Json* value, std::string_view text) {
  return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

// Built from the array that the check itself uses, so the list in a message cannot differ from
// what is accepted.
std::string batchable_list() {
  std::string out;
  for (std::string_view tool : BATCHABLE_CHART_TOOLS) {
    if (!out.empty()) out += ", ";
    out += tool;
  }
  return out;
}

// The sections of a chart placed in a deck, each against the schema of the tool that applies
// it: the chart window that builds it only warns of a key it does not know, and that warning
// goes no further than the window, which the insert closes.
std::optional<std::string> sections_validate(const Json& spec) {
  // Each section is paired with the tool whose fields it takes. "furniture" is an open object in
  // create_chart's own schema, so a misspelt key there gets past that check and is caught here.
  static constexpr std::pair<std::string_view, std::string_view> kSections[] = {
      {"furniture", "set_chart_furniture"},
      {"setup", "setup_chart_type"},
      {"layout", "set_layout"},
      {"house_style", "apply_house_style"}};
  for (const auto& [section, tool] : kSections) {
    const Json* value = member(spec, section);
    if (!value || !value->is_object()) continue;
    // This is a copy that may be edited: chart_ref goes because the new chart has none yet, and
    // the emptied required list lets a section give just a few fields.
    std::optional<Json> schema = mcp_tool_input_schema(tool);
    if (!schema || !schema->contains("properties")) continue;
    (*schema)["properties"].erase("chart_ref");
    (*schema)["required"] = Json::array();
    if (auto refused = arg_schema_check_value("create_chart", section, *schema, *value)) return refused;
  }
  return std::nullopt;
}

// `chart` takes precedence: when it is present, chart_data is not looked at. A step with neither,
// such as one that carries from_chart_ref, passes here.
std::optional<std::string> check_insert_chart(const Json& step) {
  if (const Json* chart = member(step, "chart")) {
    // Canonicalizing works on a copy, so the caller's step keeps the spelling it came with.
    Json spec = *chart;
    chart_type_canonicalize(spec);
    if (!spec.is_object())
      return "insert_chart: chart must be an object of create_chart arguments (type, categories, series, title, "
             "\u2026).";
    const std::optional<Json> schema = mcp_tool_input_schema("create_chart");
    if (auto refused = arg_schema_validate(schema ? &*schema : nullptr, "create_chart", spec))
      return "insert_chart chart: " + *refused;
    if (auto refused = number_formats_validate(spec)) return "insert_chart chart: " + *refused;
    if (auto refused = sections_validate(spec)) return "insert_chart chart: " + *refused;
    // Presence is all that counts here: a recipe alone passes, type and categories without series
    // do not.
    if (!spec.contains("recipe") && !(spec.contains("type") && spec.contains("categories") && spec.contains("series")))
      return "insert_chart: chart needs type, categories and series, or a recipe.";
    return std::nullopt;
  }
  const Json* data = member(step, "chart_data");
  // A whole document is recognised by having both chartType and seriesData; plain arguments put in
  // the wrong place lack them and get the pointer to `chart`. Doubled braces print as single ones.
  if (data && data->is_object() && !(data->contains("chartType") && data->contains("seriesData")))
    return fmt::format(
        "insert_chart: {} To create a new chart from plain arguments, pass them as `chart: {{ type, categories, series, "
        "title }}`.",
        INSERT_CHART_DATA_TEXT);
  return std::nullopt;
}

}  // namespace

// Each entry is looked at twice: first for a key known under another name, which earns a precise
// hint, then by the general field check.
std::optional<std::string> number_formats_validate(const Json& arguments) {
  const Json* formats = member(arguments, "number_formats");
  if (!formats || !formats->is_array()) return std::nullopt;
  std::optional<Json> schema = mcp_tool_input_schema("format_numbers");
  if (!schema || !schema->contains("properties")) return std::nullopt;
  (*schema)["properties"].erase("chart_ref");
  (*schema)["required"] = Json::array();
  // Names the fields go by elsewhere, that the distance of letters does not find.
  static constexpr std::pair<std::string_view, std::string_view> kOtherNames[] = {
      {"suffix", "postfix"}, {"decimal", "decimals"}, {"decimalPlaces", "decimals"}, {"precision", "decimals"},
      {"pattern", "format"}, {"numberFormat", "format"}, {"separator", "thousandSeparator"}};
  // items() keeps a reference to its object, hence the static empty one. With it, an entry that is
  // not an object skips the key loop and goes straight to the field check.
  static const Json kNoKeys = Json::object();
  for (std::size_t i = 0; i < formats->size(); ++i) {
    const Json& entry = (*formats)[i];
    const std::string path = fmt::format("number_formats[{}]", i);
    for (const auto& [key, _] : entry.is_object() ? entry.items() : kNoKeys.items()) {
      // A key that the schema has is accepted before the table of other names is consulted.
      // Otherwise "suffix" in the second entry is reported as "number_formats[1].suffix" with the
      // hint "postfix".
      if ((*schema)["properties"].contains(key)) continue;
      for (const auto& [other, name] : kOtherNames) {
        if (key != other) continue;
        std::string accepted;
        for (const auto& [field, _] : (*schema)["properties"].items()) accepted += (accepted.empty() ? "" : ", ") + field;
        return fmt::format("[create_chart] unknown key \"{}.{}\". Did you mean \"{}\"? Accepted keys: {}.", path, key,
                           name, accepted);
      }
    }
    if (auto refused = arg_schema_check_value("create_chart", path, *schema, entry)) return refused;
  }
  return std::nullopt;
}

// Goes into the message as a format argument, not as the format string, so its single braces need
// no doubling.
const std::string_view INSERT_CHART_DATA_TEXT =
    "chart_data replaces the chart's whole stored document (type, title, styling and data) and must be a full "
    "chartData document, as returned by get_chart_data. To change only the data, put { \"tool\": \"edit_chart\", "
    "\"args\": { \"categories\": [...], \"series\": [{ \"name\", \"values\" }] } } in ops (add type or title to change "
    "those too).";

// {op: "move", slide: 3, shape: "title", x: 10} becomes {slide: 3, ops: [{op: "move", shape:
// "title", x: 10}]}. A second run changes nothing, since the rewritten edit has no "op" at its
// top.
void presentation_edits_nest_ops(Json& arguments) {
  if (!arguments.is_object()) return;
  const auto edits = arguments.find("edits");
  if (edits == arguments.end() || !edits->is_array()) return;
  for (Json& edit : *edits) {
    if (!edit.is_object()) continue;
    const Json* op = member(edit, "op");
    // Slide operations such as duplicate_slide are not in this list, so they stay flat although
    // they name a slide.
    if (!op || !op->is_string() || !listed(SHAPE_EDIT_OPERATIONS, op->get_ref<const std::string&>())) continue;
    if (edit.contains("ops") || !(edit.contains("slide") || edit.contains("slide_id"))) continue;
    Json step = Json::object();
    Json kept = Json::object();
    // Values are moved out of the old edit, which is replaced as a whole below; `op` points into
    // it and must not be read from here on.
    for (auto& [key, value] : edit.items()) {
      if (key == "slide" || key == "slide_id") {
        kept[key] = std::move(value);
      } else {
        step[key] = std::move(value);
      }
    }
    kept["ops"] = Json::array({std::move(step)});
    edit = std::move(kept);
  }
}

std::optional<std::string> presentation_edits_validate(const Json& edit) {
  const Json* ops = member(edit, "ops");
  if (!ops || !ops->is_array()) return std::nullopt;
  for (const Json& step : *ops) {
    if (!string_is(member(step, "op"), "insert_chart")) continue;
    if (auto refused = check_insert_chart(step)) return refused;
  }
  return std::nullopt;
}

// The first failure drops the steps gathered so far, so a caller gets the whole list or a message,
// not a part of the batch.
base::Result<std::vector<ChartOpStep>> chart_ops_validate_batch(std::span<const Json> operations,
                                                                std::string_view where) {
  std::vector<ChartOpStep> steps;
  steps.reserve(operations.size());
  for (std::size_t i = 0; i < operations.size(); ++i) {
    const Json& operation = operations[i];
    const Json* tool_value = member(operation, "tool");
    if (!tool_value || !tool_value->is_string())
      return base::fail(fmt::format("{}[{}] is missing `tool`. Expected one of: {}.", where, i, batchable_list()));
    const std::string& tool = tool_value->get_ref<const std::string&>();
    if (!listed(BATCHABLE_CHART_TOOLS, tool)) {
      const std::string_view hint =
          tool == "set_chart_data" ? " New data in a step is edit_chart with categories + series." : "";
      return base::fail(fmt::format(
          "{}[{}].tool '{}' cannot be batched.{} Batchable tools: {}. Read-only tools (get_chart_state, "
          "get_chart_layout, check_chart) and create/export tools are called directly.",
          where, i, arg_echo(tool), hint, batchable_list()));
    }
    // A tool can be batchable and still not be offered; it is then answered like an unknown name.
    if (!mcp_tool_offered(tool)) return base::fail(unknown_tool_text(tool));
    Json args = Json::object();
    if (const Json* given = member(operation, "args")) {
      if (!given->is_object()) return base::fail(fmt::format("{}[{}].args must be an object.", where, i));
      args = *given;
    }
    // Done before the copy is taken, so the check and the step see one spelling: "STACKEDBAR" is
    // checked and run as "stackedBar".
    chart_type_canonicalize(args);
    Json checked = args;
    if (!checked.contains("chart_ref")) checked["chart_ref"] = "pending";
    const std::optional<Json> schema = mcp_tool_input_schema(tool);
    if (auto refused = arg_schema_validate(schema ? &*schema : nullptr, tool, checked))
      return base::fail(fmt::format("{}[{}]: {}", where, i, *refused));
    // Operation 2 with the tool edit_chart gets the label "2:edit_chart" and the op "edit".
    steps.push_back(ChartOpStep{fmt::format("{}:{}", i, tool), tool == "edit_chart" ? "edit" : tool, std::move(args)});
  }
  return steps;
}

bool tool_result_wrote_slides(std::string_view text, bool enabled) {
  if (!enabled) return false;
  bool has_url = false;
  bool written = false;
  std::optional<std::string_view> changed;  // the first "slides_changed: [" line, without its "\r"
  std::size_t start = 0;
  // `<=` lets the empty piece after a final line feed through; that pass finds no further line
  // feed and leaves the loop.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() >= 18 && line.starts_with("presentation_url: ")) has_url = true;
    if (base::trim(line) == "status: written") written = true;
    // The first such line decides, even if a later one lists more slides.
    if (!changed && line.starts_with("slides_changed: [")) changed = line;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // "slides_changed: []" yields no numbers, so a written deck without changed slides gives false.
  return has_url && written && changed && !tool_slides_changed_text(*changed).empty();
}

}  // namespace pelnor::mcp::catalogue
