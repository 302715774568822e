/*
 * Reduces any JSON to a flat object of known chart settings, with values brought to the type and
 * limits of their policy row. Input in the older nested layout is first flattened to the same
 * keys, so both layouts then share one loop: look up the row, convert the value by the row's type,
 * keep it if that worked. Nothing here reports an error; what is unknown or cannot be converted is
 * left out.
 */
#include "templates/chart_style.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/json_member.h"
#include "base/num.h"
#include "base/text.h"
#include "documents/builtin_docs.h"

namespace pelnor::templates {

namespace {

using base::json::Json;
using documents::SettingDef;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

using base::json::member;

// The older layout's key under which a flat key was kept.
struct NestedSource {
  std::string_view flat;
  std::string_view parent;
  std::string_view key;
};
// With these rows {"furniture": {"legend": true}} becomes {"legend.visible": true}.
constexpr NestedSource kObjectSources[] = {
    {"font.family", "house_style", "fontFamily"},
    {"palette", "house_style", "palette"},
    {"legend.visible", "furniture", "legend"},
    {"legend.position", "furniture", "legendPosition"},
    {"dataLabels.visible", "furniture", "dataLabels"},
    {"layout.aspect", "layout", "aspectPreset"},
};
// Kept apart from the rows above because number_formats is a list, of which the first entry alone
// is read.
constexpr NestedSource kNumberFormatSources[] = {
    {"number.prefix", "number_formats", "prefix"},
    {"number.postfix", "number_formats", "postfix"},
    {"number.decimals", "number_formats", "decimals"},
};
// One such key is enough to have a style flattened, and none of them is copied to the flat result.
// "axes" has no source row above because flatten_nested walks that list itself.
constexpr std::string_view kNestedKeys[] = {"house_style", "furniture", "layout", "number_formats", "axes"};

bool is_nested_key(std::string_view key) {
  for (std::string_view k : kNestedKeys)
    if (k == key) return true;
  return false;
}

Json flatten_nested(const Json& input) {
  Json working = Json::object();
  // A source that exists makes its entry, even when it holds null.
  for (const NestedSource& s : kObjectSources) {
    if (const Json* parent = member(input, s.parent)) {
      if (const Json* value = member(*parent, s.key)) working[std::string(s.flat)] = *value;
    }
  }
  if (const Json* axes = member(input, "axes"); axes != nullptr && axes->is_array()) {
    for (const Json& axis : *axes) {
      // The first axis with a gridlines member decides for the whole chart, even if its value is
      // false; later axes are not looked at.
      if (const Json* gridlines = member(axis, "gridlines")) {
        working["gridlines.visible"] = *gridlines;
        break;
      }
    }
  }
  if (const Json* formats = member(input, "number_formats");
      formats != nullptr && formats->is_array() && !formats->empty()) {
    for (const NestedSource& s : kNumberFormatSources) {
      if (const Json* value = member(formats->front(), s.key)) working[std::string(s.flat)] = *value;
    }
  }
  // A value taken from the nested layout wins over a flat member of the same key.
  for (const auto& [key, value] : input.items()) {
    if (is_nested_key(key) || working.contains(key)) continue;
    working[key] = value;
  }
  return working;
}

std::optional<int64_t> integer_value(const Json& value) {
  double number = 0;
  // Unsigned values count as integers too, so they are excluded here and capped at the int64
  // maximum in the next branch.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    return value.get<int64_t>();
  } else if (value.is_number_unsigned()) {
    const uint64_t u = value.get<uint64_t>();
    return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                           : static_cast<int64_t>(u);
  } else if (value.is_number_float()) {
    number = value.get<double>();
  } else if (value.is_string()) {
    const std::string_view text = base::trim(value.get_ref<const std::string&>());
    // The grammar of from_chars: no leading "+".
    if (text.empty() || text.front() == '+') return std::nullopt;
    auto parsed = base::parse_decimal_f64(text);
    if (!parsed) return std::nullopt;
    number = *parsed;
  } else {
    return std::nullopt;
  }
  // Infinity and NaN have no nearest integer. Finite numbers round half away from zero, 2.5 to 3
  // and -2.5 to -3, and those beyond int64 stop at its limits.
  if (!std::isfinite(number)) return std::nullopt;
  return base::saturating_cast<int64_t>(base::round_half_away(number));
}

std::optional<Json> convert_integer(const SettingDef& row, const Json& value) {
  auto n = integer_value(value);
  if (!n) return std::nullopt;
  int64_t v = *n;
  // A number out of range is moved to the nearest limit, not dropped: with a maximum of 10, the
  // text "12.6" becomes 13 and then 10.
  if (row.min && v < *row.min) v = *row.min;
  if (row.max && v > *row.max) v = *row.max;
  return Json(v);
}

std::optional<Json> convert_enum(const SettingDef& row, const Json& value) {
  if (!value.is_string()) return std::nullopt;
  std::string text = value.get<std::string>();
  // An alias is replaced before the options are checked, so its target must itself be an option.
  // Both comparisons respect letter case.
  if (row.aliases) {
    if (auto it = row.aliases->find(text); it != row.aliases->end()) text = it->second;
  }
  if (!row.options) return std::nullopt;
  for (const std::string& option : *row.options)
    if (option == text) return Json(std::move(text));
  return std::nullopt;
}

std::string with_hash(std::string_view trimmed) {
  return trimmed.starts_with('#') ? std::string(trimmed) : "#" + std::string(trimmed);
}

std::optional<Json> convert_color(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string_view text = base::trim(value.get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  // "transpa" is what a seven-character limit left of "transparent".
  if (base::equals_ignore_ascii_case(text, "transparent") || base::equals_ignore_ascii_case(text, "transpa"))
    return Json("transparent");
  if (!is_hex_color(text)) return std::nullopt;
  // The "#" is added when missing and the letter case stays: "1a2B3c" becomes "#1a2B3c".
  return Json(with_hash(text));
}

std::optional<Json> convert_string(const SettingDef& row, const Json& value) {
  // Colours leave here, so the row's allow_empty and max_length do not apply to them.
  if (row.format && *row.format == "color") return convert_color(value);
  if (!value.is_string()) return std::nullopt;
  std::string_view text = value.get_ref<const std::string&>();
  // Where empty text is allowed, the value is kept untrimmed, since surrounding blanks may then be
  // part of it, as in a number prefix.
  if (!row.allow_empty) {
    text = base::trim(text);
    if (text.empty()) return std::nullopt;
  }
  if (row.max_length) text = base::take_scalars(text, *row.max_length);
  return Json(std::string(text));
}

std::optional<Json> convert_color_list(const SettingDef& row, const Json& value) {
  if (!value.is_array()) return std::nullopt;
  Json out = Json::array();
  for (const Json& item : value) {
    // One bad entry rejects the whole list; skipping it would move the later colours to other
    // positions.
    if (!item.is_string() || !is_hex_color(item.get_ref<const std::string&>())) return std::nullopt;
    out.push_back(with_hash(base::trim(item.get_ref<const std::string&>())));
  }
  // Too few colours drop the setting, too many lose their tail: with a maximum of 8, a list of ten
  // keeps its first eight.
  if (row.min_items && out.size() < *row.min_items) return std::nullopt;
  if (row.max_items && out.size() > *row.max_items) out.erase(out.begin() + static_cast<std::ptrdiff_t>(*row.max_items), out.end());
  return out;
}

std::optional<Json> convert(const SettingDef& row, const Json& value) {
  // Only real booleans pass; the text "true" or the number 1 drops the setting.
  if (row.type == "boolean") return value.is_boolean() ? std::optional<Json>(value) : std::nullopt;
  if (row.type == "integer") return convert_integer(row, value);
  if (row.type == "enum") return convert_enum(row, value);
  if (row.type == "string") return convert_string(row, value);
  if (row.type == "colorList") return convert_color_list(row, value);
  return std::nullopt;
}

}  // namespace

const SettingDef* chart_setting_lookup(std::string_view key) {
  for (const SettingDef& row : documents::chart_settings_policy().settings) {
    // A setting that exists but is not templatable is treated like an unknown key. The result
    // points into the policy's list, so the caller does not own it.
    if (row.id == key && row.templatable) return &row;
  }
  return nullptr;
}

// Takes exactly six digits, with blanks around them and one leading "#" allowed: " #12ab34 "
// passes, "#fff" does not. Callers trim again before storing, as this only tests.
bool is_hex_color(std::string_view text) {
  std::string_view digits = base::trim(text);
  if (digits.starts_with('#')) digits.remove_prefix(1);
  if (digits.size() != 6) return false;
  for (char c : digits)
    if (!is_hex_digit(c)) return false;
  return true;
}

// The result is always an object, empty for input that is not one. A dropped setting is absent,
// not filled with a default, so readers must expect missing keys.
Json chart_template_style_normalize(const Json& style) {
  Json out = Json::object();
  if (!style.is_object()) return out;
  bool nested = false;
  for (std::string_view key : kNestedKeys) nested = nested || style.contains(key);
  const Json working = nested ? flatten_nested(style) : style;
  for (const auto& [key, value] : working.items()) {
    const SettingDef* row = chart_setting_lookup(key);
    if (row == nullptr) continue;
    if (auto converted = convert(*row, value)) out[key] = std::move(*converted);
  }
  return out;
}

}  // namespace pelnor::templates
