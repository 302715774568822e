#include "mcp/text_args.h"

#include <fmt/core.h>

#include "base/json_member.h"
#include "mcp/arg_schema.h"

namespace pelnor::mcp {

namespace {

using base::json::Json;

using base::json::member;

std::optional<bool> bool_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value && value->is_boolean()) return value->get<bool>();
  return std::nullopt;
}

}  // namespace

std::vector<Json> text_lines_to_paragraphs(std::string_view text) {
  std::vector<Json> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(std::string(text.substr(start)));
      return lines;
    }
    lines.emplace_back(std::string(text.substr(start, end - start)));
    start = end + 1;
  }
}

base::Result<TextRunStyle> text_run_style_read(const Json& object, std::string_view context) {
  TextRunStyle style;
  style.bold = bool_member(object, "bold");
  style.italic = bool_member(object, "italic");
  style.underline = bool_member(object, "underline");
  const Json* size = member(object, "size");
  if (!size) size = member(object, "font_size");
  if (size) {
    auto hundredths = arg_font_size_hundredths(*size, fmt::format("{}.size", context));
    if (!hundredths) return base::fail(std::move(hundredths.error()));
    style.size_hundredths = *hundredths;
  }
  if (const auto color = base::json::string_member(object, "color")) {
    auto hex = arg_hex_color(*color);
    if (!hex) return base::fail(std::move(hex.error()));
    style.color = std::move(*hex);
  }
  style.font = base::json::string_member(object, "font");
  return style;
}

TextRunStyle text_run_style_merge(const TextRunStyle& own, const TextRunStyle& fallback) {
  TextRunStyle merged;
  merged.size_hundredths = own.size_hundredths ? own.size_hundredths : fallback.size_hundredths;
  merged.color = own.color ? own.color : fallback.color;
  merged.font = own.font ? own.font : fallback.font;
  merged.bold = own.bold ? own.bold : fallback.bold;
  merged.italic = own.italic ? own.italic : fallback.italic;
  merged.underline = own.underline ? own.underline : fallback.underline;
  return merged;
}

base::Result<std::vector<Json>> text_paragraph_values(const Json& op) {
  std::vector<Json> values;
  if (const Json* paragraphs = member(op, "paragraphs")) {
    if (!paragraphs->is_array()) return base::fail("paragraphs must be an array of strings or paragraph objects.");
    values.assign(paragraphs->begin(), paragraphs->end());
  } else if (const Json* text = member(op, "text")) {
    if (text->is_string()) {
      values = text_lines_to_paragraphs(text->get_ref<const std::string&>());
    } else if (text->is_array()) {
      values.assign(text->begin(), text->end());
    } else {
      return base::fail("text must be a string (one paragraph per line).");
    }
  }
  return values;
}

base::Result<TextArgs> slide_text_paragraphs_read(const Json& op) {
  TextArgs args;
  auto paragraphs = text_paragraph_values(op);
  if (!paragraphs) return base::fail(std::move(paragraphs.error()));
  args.paragraphs = std::move(*paragraphs);
  auto style = text_run_style_read(op, "text");
  if (!style) return base::fail(std::move(style.error()));
  args.style = std::move(*style);
  args.align = base::json::string_member(op, "align");
  if (const auto autofit = base::json::string_member(op, "autofit")) {
    if (*autofit == "none") {
      args.autofit = "noAutofit";
    } else if (*autofit == "shrink") {
      args.autofit = "normAutofit";
    } else if (*autofit == "resize") {
      args.autofit = "spAutoFit";
    } else {
      return base::fail(fmt::format(
          "autofit \"{}\" must be shrink (text shrinks to fit), resize (the box grows) or none.", arg_echo(*autofit)));
    }
  }
  if (const auto anchor = base::json::string_member(op, "vertical_align")) {
    if (*anchor == "top") {
      args.vertical_align = "t";
    } else if (*anchor == "middle") {
      args.vertical_align = "ctr";
    } else if (*anchor == "bottom") {
      args.vertical_align = "b";
    } else {
      return base::fail(fmt::format("vertical_align \"{}\" must be top, middle or bottom.", arg_echo(*anchor)));
    }
  }
  args.wrap = bool_member(op, "wrap");
  return args;
}

}  // namespace pelnor::mcp
