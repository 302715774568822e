/*
 * Reads loosely typed JSON from tool calls and Hub replies by checking each member's type before
 * using it. A missing or mistyped member mostly means a null, a skipped part or an empty result;
 * the chart reference alone gives an error. The label collector relies on the value-to-text
 * helper, and the brand line is put together from style phrases.
 */
#include "mcp/tools/tool_args.h"

#include "base/json_member.h"
#include "base/text_join.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

using base::json::member;

// "<label> <font> <color> bold" from one style object; nothing when nothing is set.
std::optional<std::string> style_phrase(const Json* style, std::string_view label) {
  // Takes the pointer as the member lookup gives it, so callers can pass an absent style straight
  // in.
  if (!style || !style->is_object()) return std::nullopt;
  std::vector<std::string> words;
  for (std::string_view key : {"font", "color"}) {
    if (const Json* v = member(*style, key); v && v->is_string()) words.push_back(v->get<std::string>());
  }
  // The type is tested before get<bool>, which throws on a value that is not a boolean.
  if (const Json* bold = member(*style, "bold"); bold && bold->is_boolean() && bold->get<bool>()) words.push_back("bold");
  if (words.empty()) return std::nullopt;
  // With label "titles", font "Arial" and bold true but no color, this gives "titles Arial bold".
  return std::string(label) + " " + base::join(words, " ");
}

}  // namespace

base::Result<std::string> tool_require_chart_ref(const Json& arguments) {
  const Json* ref = member(arguments, "chart_ref");
  if (!ref || !ref->is_string()) return base::fail("chart_ref is required.");
  return ref->get<std::string>();
}

std::string json_value_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return base::json::write(value);
}

Json tool_target_gdocs_args(const Json& arguments) {
  Json out = Json::object();
  for (std::string_view key : {"document_url", "preview_ref"}) {
    const Json* v = member(arguments, key);
    out[std::string(key)] = v && v->is_string() ? *v : Json(nullptr);
  }
  return out;
}

std::set<std::string> categories_series_args(const Json& chart_data) {
  std::set<std::string> labels;
  if (const Json* categories = member(chart_data, "categories"); categories && categories->is_array()) {
    for (const Json& c : *categories) labels.insert(json_value_text(c));
  }
  if (const Json* series = member(chart_data, "series"); series && series->is_array()) {
    for (const Json& s : *series) {
      // Going through text makes a number and a string alike: a category 2024 and a series named
      // "2024" leave one label.
      if (const Json* name = member(s, "name")) labels.insert(json_value_text(*name));
    }
  }
  return labels;
}

std::vector<std::string> brand_report_line(const Json& reply) {
  const Json* brand = member(reply, "brand");
  if (!brand || !brand->is_object()) return {};
  std::vector<std::string> parts;
  if (auto p = style_phrase(member(*brand, "title"), "titles")) parts.push_back(std::move(*p));
  if (auto p = style_phrase(member(*brand, "body"), "body")) parts.push_back(std::move(*p));
  if (const Json* dark = member(*brand, "dark_background"); dark && dark->is_boolean() && dark->get<bool>()) {
    parts.push_back("dark background");
  }
  // Parts keep the order titles, body, background, for example "titles Arial bold; dark
  // background".
  return {"brand (new text takes this unless the op sets its own): " + base::join(parts, "; ")};
}

}  // namespace pelnor::mcp::tools
