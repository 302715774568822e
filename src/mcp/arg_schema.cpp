/*
 * Checks a tool call's JSON arguments against the tool's schema and turns the first fault found
 * into a message the caller can act on. arg_schema_validate handles the top level: unknown keys,
 * then missing ones, then each known value through arg_schema_check_value, which calls itself on
 * nested values with a growing path such as series[2].name. Suggestions in the messages come from
 * comparing normalised names by containment and edit distance. An empty optional means no fault
 * was found, and schema keywords that are not read here have no effect.
 */
#include "mcp/arg_schema.h"

#include <algorithm>
#include <vector>

#include <fmt/core.h>

#include "base/json.h"
#include "base/json_member.h"
#include "base/num.h"
#include "base/text.h"
#include "base/text_scalar.h"
#include "base/text_truncate.h"

namespace pelnor::mcp {

namespace {

using base::json::Json;

using base::json::member;

// Gives null both for an absent member and for one that is not an object, so callers need a single
// test.
const Json* object_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value && value->is_object() ? value : nullptr;
}

// True only for a literal false. An absent additionalProperties, or one holding a schema,
// therefore leaves unknown keys allowed.
bool is_false(const Json* value) { return value && value->is_boolean() && !value->get<bool>(); }

std::string_view kind_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "a valid value";
  }
}

// The non-negative integer of a schema member written as an integer; nothing for any other form.
std::optional<uint64_t> non_negative_integer(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<uint64_t>();
  // A number built from a signed C++ integer is stored as signed even when positive, so both forms
  // are read. A float such as 2.0 gives nothing, and the limit is then not applied.
  if (value->is_number_integer() && value->get<int64_t>() >= 0) return static_cast<uint64_t>(value->get<int64_t>());
  return std::nullopt;
}

std::string joined_keys(const Json& object) {
  std::string out;
  for (const auto& [key, _] : object.items()) {
    if (!out.empty()) out += ", ";
    out += key;
  }
  return out;
}

std::vector<std::string> key_list(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, _] : object.items()) keys.push_back(key);
  return keys;
}

// Starts with a space so that it can be put straight after a full stop; without a candidate it
// adds nothing.
std::string suggestion_text(const std::optional<std::string>& candidate) {
  return candidate ? fmt::format(" Did you mean \"{}\"?", *candidate) : std::string();
}

// Suggests enum members for a rejected string: several when the value is a fragment of at least
// two members, otherwise the single closest one, or nothing.
std::string enum_suggestion(const Json& enum_values, const std::string& value) {
  std::string d = arg_schema_normalize(value);
  std::vector<std::string> members;
  bool has_clustered_bar = false;
  for (const auto& m : enum_values) {
    if (!m.is_string()) continue;
    members.push_back(m.get<std::string>());
    has_clustered_bar = has_clustered_bar || members.back() == "clusteredBar";
  }
  // Where the enum offers clusteredBar, "column" in the value is read as "bar": "stackedColumn"
  // normalises to "stackedcolumn" and becomes "stackedbar", which can then match a member
  // stackedBar.
  if (has_clustered_bar) {
    std::string replaced;
    std::size_t pos = 0;
    while (true) {
      const std::size_t hit = d.find("column", pos);
      if (hit == std::string::npos) break;
      replaced.append(d, pos, hit - pos);
      replaced += "bar";
      // Steps over the six letters of "column", so the search goes on behind the replaced word and
      // the loop ends.
      pos = hit + 6;
    }
    replaced.append(d, pos, std::string::npos);
    d = std::move(replaced);
  }
  // The views point into members, which must not change while hits is in use.
  std::vector<std::string_view> hits;
  for (const auto& m : members) {
    if (arg_schema_normalize(m).find(d) != std::string::npos) hits.push_back(m);
  }
  // Under three characters a fragment would match too many members to be of use. An empty one
  // would match them all, since an empty string is found in every string.
  if (base::scalar_count(d) >= 3 && hits.size() >= 2) {
    std::string out = " Did you mean one of ";
    for (std::size_t i = 0; i < hits.size(); ++i) {
      if (i > 0) out += ", ";
      out += fmt::format("\"{}\"", hits[i]);
    }
    return out + "?";
  }
  return suggestion_text(arg_schema_closest_key(d, members));
}

std::string index_path(std::string_view path, std::size_t index) { return fmt::format("{}[{}]", path, index); }

}  // namespace

// Text sent by the caller is cut before it is quoted in a message, so a huge key or value cannot
// blow the message up.
std::string arg_echo(std::string_view text) { return base::text_truncate_ellipsis(text, kArgEchoScalars); }

std::string unknown_tool_text(std::string_view name) { return "Unknown tool: " + arg_echo(name); }

// A string is cut first and written as JSON afterwards, so its closing quote and escapes stay
// whole. Other values have to be written first and are then cut as text.
std::string arg_echo_json(const Json& value) {
  if (value.is_string()) return base::json::write(Json(arg_echo(value.get_ref<const std::string&>())));
  return arg_echo(base::json::write(value));
}

// Keeps only letters and digits, in lower case, so spelling styles compare equal: "data_labels",
// "data-labels" and "dataLabels" all become "datalabels".
std::string arg_schema_normalize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  base::for_each_scalar(text, [&](char32_t c) {
    if (base::is_alphanumeric(c)) base::append_lower_scalar(out, c);
  });
  return out;
}

// Counts the insertions, deletions and replacements that turn one text into the other, in whole
// characters rather than bytes. Two swapped letters cost two: "titel" to "title" is 2. One row of
// the table is kept, so memory grows with b only, while time grows with the product of both
// lengths.
std::size_t arg_schema_edit_distance(std::string_view a, std::string_view b) {
  const std::u32string x = base::to_utf32(a);
  const std::u32string y = base::to_utf32(b);
  std::vector<std::size_t> row(y.size() + 1);
  // Reaching the first j characters of b from an empty text takes j insertions.
  for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j) {
      // row[j] still holds the value for the previous character of a. It is saved before being
      // overwritten because the next column needs it as its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

// Picks the candidate a mistyped name most likely meant. A candidate that contains the input, or
// is contained in it, beats any that is merely near by edit distance. Ties keep the earlier
// candidate in both searches.
std::optional<std::string> arg_schema_closest_key(std::string_view input, std::span<const std::string> candidates) {
  const std::string nx = arg_schema_normalize(input);
  const std::size_t nx_chars = base::scalar_count(nx);
  const std::string* containment = nullptr;
  std::size_t containment_chars = 0;
  // Longer names may differ more: 6 characters allow 2 edits, 9 allow 3 and 12 allow 4. The floor
  // of 2 lets "titel" still find "title".
  const std::size_t bound = std::max<std::size_t>(2, nx_chars / 3);
  const std::string* nearest = nullptr;
  std::size_t nearest_distance = 0;
  for (const auto& candidate : candidates) {
    const std::string nc = arg_schema_normalize(candidate);
    const std::size_t nc_chars = base::scalar_count(nc);
    // Candidates under three characters are left out here, or "id" would be offered for "width",
    // which happens to contain it. They can still win by distance.
    if (nc_chars >= 3 && (nc.find(nx) != std::string::npos || nx.find(nc) != std::string::npos)) {
      // The longest containing match wins: for "chart", chartTitle is preferred to chartId.
      if (!containment || nc_chars > containment_chars) {
        containment = &candidate;
        containment_chars = nc_chars;
      }
    }
    // The distance is at least the difference of the lengths: a candidate that cannot come
    // within the bound is not measured (a long input would cost its length times each name's).
    if (std::max(nx_chars, nc_chars) - std::min(nx_chars, nc_chars) > bound) continue;
    const std::size_t d = arg_schema_edit_distance(nx, nc);
    if (!nearest || d < nearest_distance) {
      nearest = &candidate;
      nearest_distance = d;
    }
  }
  // The original spelling is returned, not the normalised one, since it goes into the message as
  // the name to use.
  if (containment) return *containment;
  if (nearest && nearest_distance <= bound) return *nearest;
  return std::nullopt;
}

// Words the type for a message: "string" gives "a string", "array" gives "an array", and the list
// ["string", "null"] gives "one of string | null".
std::string arg_schema_expected_text(const Json* type) {
  if (type && type->is_string()) {
    const auto& name = type->get_ref<const std::string&>();
    const bool vowel = name == "array" || name == "object" || name == "integer";
    return fmt::format("{} {}", vowel ? "an" : "a", name);
  }
  if (type && type->is_array()) {
    std::string out = "one of ";
    bool first = true;
    for (const auto& t : *type) {
      if (!t.is_string()) continue;
      if (!first) out += " | ";
      out += t.get_ref<const std::string&>();
      first = false;
    }
    return out;
  }
  return "a valid value";
}

// Tells whether the value has the named JSON Schema type. An unknown type name matches everything,
// so it never causes a rejection.
bool arg_schema_type_matches(std::string_view type, const Json& value) {
  if (type == "null") return value.is_null();
  if (type == "boolean") return value.is_boolean();
  if (type == "number") return value.is_number();
  if (type == "integer") {
    if (value.is_number_integer()) return true;  // signed and unsigned integers
    if (!value.is_number_float()) return false;
    const double v = value.get<double>();
    // A float with no fraction counts as an integer: 3.0 passes, 3.5 does not. Infinities and NaN
    // are refused before the truncation test.
    return std::isfinite(v) && std::trunc(v) == v;
  }
  if (type == "string") return value.is_string();
  if (type == "array") return value.is_array();
  if (type == "object") return value.is_object();
  return true;
}

// Deep equality used for enum members. An integer never equals a float here, so 1 and 1.0 differ.
bool arg_schema_json_equal(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    if (a.is_number_float() != b.is_number_float()) return false;
    if (a.is_number_float()) return a.get<double>() == b.get<double>();
    // Both integers, each signed or unsigned.
    const bool a_negative = a.is_number_unsigned() ? false : a.get<int64_t>() < 0;
    // The signs are compared before the values because -1 read as unsigned would be
    // 18446744073709551615 and could equal a real large number.
    const bool b_negative = b.is_number_unsigned() ? false : b.get<int64_t>() < 0;
    if (a_negative != b_negative) return false;
    if (a_negative) return a.get<int64_t>() == b.get<int64_t>();
    return a.get<uint64_t>() == b.get<uint64_t>();
  }
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!arg_schema_json_equal(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    // Both objects are walked in step, which is safe only because their sizes were found equal
    // just before.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key() || !arg_schema_json_equal(ia.value(), ib.value())) return false;
    }
    return true;
  }
  return a == b;
}

// Looks among the received keys for one that was probably meant as the missing one: it contains
// the required name, or is one edit away. For a missing "id", a received "chartId" is named. The
// first such key wins, and no match gives an empty text.
std::string arg_schema_missing_hint(std::string_view required, const Json& object) {
  if (!object.is_object()) return {};
  const std::string wanted = arg_schema_normalize(required);
  for (const auto& [key, _] : object.items()) {
    const std::string nk = arg_schema_normalize(key);
    if (nk == wanted) continue;
    // One edit apart is at most one scalar value (four bytes) longer: a longer key is not measured.
    const bool near = nk.size() <= wanted.size() + 4 && arg_schema_edit_distance(nk, wanted) <= 1;
    if (nk.find(wanted) != std::string::npos || near)
      return fmt::format(" Received \"{}\", which is not a recognised argument.", arg_echo(key));
  }
  return {};
}

// Fixed advice for settings often sent to the wrong tool. The path must match in full, so a nested
// path such as furniture.legend finds nothing under create_chart. Each text starts with a space
// because it is appended to a finished sentence.
std::string_view arg_schema_tool_hint(std::string_view tool, std::string_view path) {
  if (tool == "create_chart") {
    if (path == "labels" || path == "dataLabels")
      return " Data labels go in furniture: { dataLabels: true, dataLabelParts: [\"absolute\"|\"percentage\"] }. "
             "On a pie or donut they are drawn inside the slices; setup: { pie: { labelPosition: \"inside\" } } "
             "also hides the names around it.";
    if (path == "legend" || path == "legendPosition")
      return " The legend goes in furniture: { legend: true, legendPosition }.";
  } else if (tool == "style_series") {
    if (path == "showValue" || path == "showValues" || path == "dataLabels")
      return " Data labels are set with set_chart_furniture { dataLabels: true, dataLabelParts }.";
  } else if (tool == "setup_chart_type") {
    if (path == "type" || path == "series" || path == "categories")
      return " To change the chart type or its data use edit_chart { type, categories, series }.";
  } else if (tool == "set_chart_furniture") {
    if (path == "title") return " The title is set with edit_chart { title }.";
    if (path == "dataLabels")
      return " dataLabels is true or false; choose the content with dataLabelParts ([\"absolute\"], "
             "[\"percentage\"] or both). On a pie or donut the labels are drawn inside the slices.";
  }
  return {};
}

// Checks one value and, through recursion, what lies inside it. The order is type, enum, array,
// number range, object, and the first fault ends the check. The path is used only for messages and
// hints.
std::optional<std::string> arg_schema_check_value(std::string_view tool, std::string_view path, const Json& schema,
                                                  const Json& value) {
  // A schema that is not an object, such as a plain true, sets no limits.
  if (!schema.is_object()) return std::nullopt;
  const Json* properties = object_member(schema, "properties");

  if (const Json* type = member(schema, "type"); type && (type->is_string() || type->is_array())) {
    bool matches = false;
    if (type->is_string()) {
      matches = arg_schema_type_matches(type->get_ref<const std::string&>(), value);
    } else {
      // With a list of types, one match is enough.
      for (const auto& t : *type) matches = matches || (t.is_string() && arg_schema_type_matches(t.get<std::string>(), value));
    }
    if (!matches) {
      // When a whole object was expected, its keys are listed too, so the caller can build it
      // without asking again.
      const std::string keys = properties ? fmt::format(" Expected keys: {}.", joined_keys(*properties)) : std::string();
      return fmt::format("[{}] argument \"{}\" must be {}, received {}.{}{}", tool, path, arg_schema_expected_text(type),
                         kind_text(value), keys, arg_schema_tool_hint(tool, path));
    }
  }

  if (const Json* enum_values = member(schema, "enum"); enum_values && enum_values->is_array()) {
    const bool listed = std::any_of(enum_values->begin(), enum_values->end(),
                                    [&](const Json& m) { return arg_schema_json_equal(m, value); });
    if (!listed) {
      std::string accepted;
      for (const auto& m : *enum_values) {
        if (!m.is_string()) continue;
        if (!accepted.empty()) accepted += ", ";
        accepted += m.get_ref<const std::string&>();
      }
      // Near matches make sense only for text; a wrong number or boolean just gets the accepted
      // list.
      const std::string suggestion = value.is_string() ? enum_suggestion(*enum_values, value.get<std::string>()) : "";
      return fmt::format("[{}] argument \"{}\" has unsupported value {}.{} Accepted: {}.", tool, path,
                         arg_echo_json(value), suggestion, accepted);
    }
  }

  if (value.is_array()) {
    // With minItems 1, an empty array is refused with "needs at least 1 entry, received 0."
    if (const auto min_items = non_negative_integer(member(schema, "minItems")); min_items && value.size() < *min_items) {
      return fmt::format("[{}] argument \"{}\" needs at least {} {}, received {}.", tool, path, *min_items,
                         *min_items == 1 ? "entry" : "entries", value.size());
    }
    if (const Json* items = member(schema, "items")) {
      const Json* item_type = member(*items, "type");
      const std::string_view item_type_name =
          item_type && item_type->is_string() ? std::string_view(item_type->get_ref<const std::string&>()) : "";
      // Items of these types are compared by type alone, without recursion; the index goes into
      // the path, as in categories[2].
      if (item_type_name == "integer" || item_type_name == "boolean" || item_type_name == "string" ||
          item_type_name == "number") {
        for (std::size_t i = 0; i < value.size(); ++i) {
          if (!arg_schema_type_matches(item_type_name, value[i]))
            return fmt::format("[{}] argument \"{}\" must be {}, received {}.", tool, index_path(path, i),
                               arg_schema_expected_text(item_type), kind_text(value[i]));
        }
      } else if (!member(*items, "properties")) {
        // Object items whose schema lists no properties have nothing further to compare, so being
        // an object is enough.
        if (item_type_name == "object") {
          for (std::size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_object())
              return fmt::format("[{}] argument \"{}\" must be an object, received {}.", tool, index_path(path, i),
                                 kind_text(value[i]));
          }
        }
      } else {
        // Items with listed properties get the full check, and the first faulty item ends it.
        for (std::size_t i = 0; i < value.size(); ++i) {
          if (auto fault = arg_schema_check_value(tool, index_path(path, i), *items, value[i])) return fault;
        }
      }
    }
  }

  if (value.is_number()) {
    const double v = value.get<double>();
    // Both limits are inclusive: with minimum 0, the value 0 passes. Limits that are not numbers
    // are ignored.
    if (const Json* minimum = member(schema, "minimum"); minimum && minimum->is_number() && v < minimum->get<double>())
      return fmt::format("[{}] argument \"{}\" must be >= {}, received {}.", tool, path,
                         base::format_f64_shortest_fixed(minimum->get<double>()), base::format_f64_shortest_fixed(v));
    if (const Json* maximum = member(schema, "maximum"); maximum && maximum->is_number() && v > maximum->get<double>())
      return fmt::format("[{}] argument \"{}\" must be <= {}, received {}.", tool, path,
                         base::format_f64_shortest_fixed(maximum->get<double>()), base::format_f64_shortest_fixed(v));
  }

  if (value.is_object() && properties) {
    // Unknown keys are reported before missing ones, so a misspelt required key is answered with
    // the name it resembles: "titel" brings up "title" instead of a bare complaint that title is
    // missing.
    if (is_false(member(schema, "additionalProperties"))) {
      for (const auto& [key, _] : value.items()) {
        if (properties->contains(key)) continue;
        const auto names = key_list(*properties);
        return fmt::format("[{}] unknown key \"{}.{}\".{} Accepted keys: {}.", tool, path, arg_echo(key),
                           suggestion_text(arg_schema_closest_key(key, names)), joined_keys(*properties));
      }
    }
    if (const Json* required = member(schema, "required"); required && required->is_array()) {
      for (const auto& name : *required) {
        if (!name.is_string() || value.contains(name.get_ref<const std::string&>())) continue;
        return fmt::format("[{}] \"{}\" is missing required key \"{}\".{}", tool, path,
                           name.get_ref<const std::string&>(),
                           arg_schema_missing_hint(name.get_ref<const std::string&>(), value));
      }
    }
    // Values are checked only once the set of keys is right. Keys without a schema, possible where
    // extra keys are allowed, are passed over.
    for (const auto& [key, member_value] : value.items()) {
      const auto it = properties->find(key);
      if (it == properties->end()) continue;
      if (auto fault = arg_schema_check_value(tool, fmt::format("{}.{}", path, key), *it, member_value)) return fault;
    }
  }
  return std::nullopt;
}

// Entry point for a whole call. Without a schema nothing is checked and the arguments pass.
std::optional<std::string> arg_schema_validate(const Json* schema, std::string_view tool, const Json& arguments) {
  if (!schema) return std::nullopt;
  static const Json kEmptyObject = Json::object();
  // Null arguments count as an empty object, so a call without arguments is accepted unless
  // something is required.
  const Json& args = arguments.is_null() ? kEmptyObject : arguments;
  if (!args.is_object())
    return fmt::format("[{}] arguments must be a JSON object, received {}.", tool, kind_text(args));

  const Json* properties = object_member(*schema, "properties");
  // Same order as for nested objects, but the messages speak of arguments, and the bare key serves
  // as the path that the tool hints are matched against.
  if (properties && is_false(member(*schema, "additionalProperties"))) {
    for (const auto& [key, _] : args.items()) {
      if (properties->contains(key)) continue;
      const auto names = key_list(*properties);
      return fmt::format("[{}] unknown argument \"{}\".{}{} Accepted arguments: {}.", tool, arg_echo(key),
                         suggestion_text(arg_schema_closest_key(key, names)), arg_schema_tool_hint(tool, key),
                         joined_keys(*properties));
    }
  }
  if (const Json* required = member(*schema, "required"); required && required->is_array()) {
    for (const auto& name : *required) {
      if (!name.is_string() || args.contains(name.get_ref<const std::string&>())) continue;
      // The message names the first missing argument but lists all required ones, so the caller
      // can supply the rest in the same retry.
      std::string names;
      for (const auto& r : *required) {
        if (!r.is_string()) continue;
        if (!names.empty()) names += ", ";
        names += r.get_ref<const std::string&>();
      }
      return fmt::format("[{}] missing required argument \"{}\".{} Required: {}.", tool,
                         name.get_ref<const std::string&>(),
                         arg_schema_missing_hint(name.get_ref<const std::string&>(), args), names);
    }
  }
  if (properties) {
    for (const auto& [key, value] : args.items()) {
      const auto it = properties->find(key);
      if (it == properties->end()) continue;
      // The path starts as the bare argument name and grows from there, as in furniture.legend.
      if (auto fault = arg_schema_check_value(tool, key, *it, value)) return fault;
    }
  }
  return std::nullopt;
}

}  // namespace pelnor::mcp
