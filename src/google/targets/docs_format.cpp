/*
 * Builds Docs API requests out of formatting edits. gdocs_paragraph_style_requests checks the
 * indices once and then branches on the op, so text_style_request and bullets_request can take
 * their range as valid and not empty. The name and colour parsers answer none for input they do
 * not know, and their callers turn that into the message for the edit. No state is kept between
 * calls.
 */
#include "google/targets/docs_format.h"

#include <array>
#include <utility>

#include "base/json_member.h"
#include "base/text.h"

namespace pelnor::google::targets {
namespace {

using base::json::Json;

using base::json::member;

// Both cases count, so 'c' and 'C' give 12.
std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Each accepted attribute goes into the style and into the field mask, because Google changes only
// the masked fields. An edit with bold false and size 12 gives the mask "bold,fontSize", which
// switches bold off and leaves italic as it was.
base::Result<Json> text_style_request(const Json& edit, Json range) {
  Json style = Json::object();
  std::string fields;
  const auto add_field = [&fields](std::string_view name) {
    if (!fields.empty()) fields += ",";
    fields += name;
  };
  for (const char* key : {"bold", "italic", "underline"}) {
    const Json* value = member(edit, key);
    // A value of the wrong type is passed over as if absent, but false is a real instruction and
    // enters the mask.
    if (value == nullptr || !value->is_boolean()) continue;
    style[key] = value->get<bool>();
    add_field(key);
  }
  if (const Json* font = member(edit, "font"); font != nullptr && font->is_string()) {
    const std::string_view family = base::trim(font->get_ref<const std::string&>());
    // A blank font is ignored; if nothing else was given, the empty mask below fails the edit.
    if (!family.empty()) {
      style["weightedFontFamily"] = Json{{"fontFamily", std::string(family)}};
      add_field("weightedFontFamily");
    }
  }
  if (const Json* size = member(edit, "size"); size != nullptr && size->is_number()) {
    const double points = size->get<double>();
    // The negated test also refuses not-a-number, which a plain "below 1 or above 400" would let
    // through.
    if (!(points >= 1.0 && points <= 400.0)) return base::fail("format_text size is in points, between 1 and 400.");
    // Passes on the JSON number as given, so a whole 12 is not turned into 12.0.
    style["fontSize"] = Json{{"magnitude", *size}, {"unit", "PT"}};
    add_field("fontSize");
  }
  if (const Json* color = member(edit, "color"); color != nullptr && color->is_string()) {
    const std::string& text = color->get_ref<const std::string&>();
    auto rgb = gdocs_rgb_color(text);
    // A blank colour fails the edit here, unlike a blank font.
    if (!rgb) return base::fail(text + " is not a colour; use RRGGBB.");
    style["foregroundColor"] = std::move(*rgb);
    add_field("foregroundColor");
  }
  if (fields.empty()) return base::fail("format_text needs at least one of bold, italic, underline, font, size, color.");
  return Json{{"updateTextStyle", Json{{"range", std::move(range)}, {"textStyle", std::move(style)}, {"fields", fields}}}};
}

// A kind that is missing or not a string means "bullet". The comparison is exact, so "Numbered" is
// refused.
base::Result<Json> bullets_request(const Json& edit, Json range) {
  std::string kind = "bullet";
  if (const Json* value = member(edit, "kind"); value != nullptr && value->is_string()) kind = value->get<std::string>();
  if (kind == "none") return Json{{"deleteParagraphBullets", Json{{"range", std::move(range)}}}};
  std::string preset;
  if (kind == "numbered") {
    preset = "NUMBERED_DECIMAL_ALPHA_ROMAN";
  } else if (kind == "bullet") {
    preset = "BULLET_DISC_CIRCLE_SQUARE";
  } else {
    return base::fail("set_bullets kind is bullet, numbered or none, not " + kind + ".");
  }
  return Json{{"createParagraphBullets", Json{{"range", std::move(range)}, {"bulletPreset", preset}}}};
}

}  // namespace

std::string underscore_separators(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Works byte by byte; the bytes of multi-byte UTF-8 characters never equal these two, so such
    // characters stay whole.
    if (c == ' ' || c == '-') c = '_';
  }
  return out;
}

std::optional<std::string> gdocs_named_style_type(std::string_view name) {
  // " heading 2 " becomes "HEADING_2" and matches. Separators are neither added nor merged, so
  // "Heading2" and "heading" with two spaces before the 2 match nothing.
  const std::string key = underscore_separators(base::ascii_upper(base::trim(name)));
  if (key == "TITLE" || key == "SUBTITLE") return key;
  if (key == "NORMAL_TEXT" || key == "NORMAL" || key == "BODY") return std::string("NORMAL_TEXT");
  // The level is a character, so adding it to a string appends the digit itself.
  for (char level = '1'; level <= '6'; ++level) {
    if (key == std::string("HEADING_") + level || key == std::string("H") + level) return std::string("HEADING_") + level;
  }
  return std::nullopt;
}

std::optional<Json> gdocs_rgb_color(std::string_view text) {
  std::string_view hex = base::trim(text);
  while (hex.starts_with('#')) hex.remove_prefix(1);
  // Short forms such as "#F80" and eight-digit forms with alpha are refused, not expanded or cut.
  if (hex.size() != 6) return std::nullopt;
  std::array<double, 3> channels{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto high = hex_digit(hex[2 * i]);
    const auto low = hex_digit(hex[2 * i + 1]);
    if (!high || !low) return std::nullopt;
    // "#FF8000" gives 15 * 16 + 15 = 255, hence 1.0 for red, then 128 / 255, about 0.502, for
    // green and 0 for blue.
    channels[i] = static_cast<double>(*high * 16 + *low) / 255.0;
  }
  return Json{{"color", Json{{"rgbColor", Json{{"red", channels[0]}, {"green", channels[1]}, {"blue", channels[2]}}}}}};
}

base::Result<Json> gdocs_paragraph_style_requests(std::string_view op, const Json& edit, const GDocsDocument& document) {
  const std::string name(op);
  const auto start = BASE_TRY(gdocs_edit_index(edit, "start_index", document));
  if (!start) return base::fail(name + " needs start_index.");
  const auto end = BASE_TRY(gdocs_edit_index(edit, "end_index", document));
  if (!end) return base::fail(name + " needs end_index.");
  BASE_TRY_VOID(gdocs_check_range(document, *start, *end));
  // An insertion point is a usable range for text edits, but here there would be nothing to
  // format.
  if (*start == *end) return base::fail(name + " needs a range that holds text (start_index < end_index).");
  Json range{{"startIndex", *start}, {"endIndex", *end}};

  if (op == "set_paragraph_style") {
    const Json* style = member(edit, "style");
    if (style == nullptr || !style->is_string()) return base::fail("set_paragraph_style needs style.");
    const std::string& text = style->get_ref<const std::string&>();
    auto type = gdocs_named_style_type(text);
    if (!type) {
      return base::fail(text + " is not a paragraph style. Use Title, Subtitle, Normal text or Heading 1\u20136.");
    }
    return Json{{"updateParagraphStyle", Json{{"range", std::move(range)},
                                              {"paragraphStyle", Json{{"namedStyleType", *type}}},
                                              {"fields", "namedStyleType"}}}};
  }
  if (op == "format_text") return text_style_request(edit, std::move(range));
  if (op == "set_bullets") return bullets_request(edit, std::move(range));
  return base::fail(name + " is not a formatting edit.");
}

}  // namespace pelnor::google::targets
