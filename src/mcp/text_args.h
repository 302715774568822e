#pragma once
// The text arguments of the shape operations that carry text (set_text, add_text_box,
// add_shape): the paragraph list, the run style at operation level and the text-box settings.
// One reader serves every target; what a value means in a target's markup (a bullet style, an
// alignment) is the target's business, so paragraph values are kept unread here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace pelnor::mcp {

// Style keys of one operation, paragraph or run object; unset fields fall back along the chain
// run, paragraph, operation.
struct TextRunStyle {
  std::optional<std::int64_t> size_hundredths;  // 100 to 400000
  std::optional<std::string> color;            // six upper-case hex digits
  std::optional<std::string> font;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> underline;
  bool operator==(const TextRunStyle&) const = default;
};

struct TextArgs {
  TextRunStyle style;
  std::vector<base::json::Json> paragraphs;  // strings, paragraph objects or anything sent
  std::optional<std::string> align;           // as sent
  std::optional<std::string> autofit;         // "noAutofit", "normAutofit" or "spAutoFit"
  std::optional<std::string> vertical_align;  // "t", "ctr" or "b"
  std::optional<bool> wrap;
};

// Errors: "paragraphs must be an array of strings or paragraph objects.", "text must be a
// string (one paragraph per line).", those of text_run_style_read (context "text"), `autofit
// "<v>" must be shrink (text shrinks to fit), resize (the box grows) or none.`, `vertical_align
// "<v>" must be top, middle or bottom.`.
base::Result<TextArgs> slide_text_paragraphs_read(const base::json::Json& op);
// The paragraph values of an op: "paragraphs" when present (it must be an array), else "text"
// (a string split at line feeds, or an array), else none. Values are not read here. Errors:
// "paragraphs must be an array of strings or paragraph objects.", "text must be a string (one
// paragraph per line).".
base::Result<std::vector<base::json::Json>> text_paragraph_values(const base::json::Json& op);
// bold, italic, underline (JSON bools), size or else font_size (points, named "<context>.size"
// in its messages), color (a hex colour string), font (a string). A value that is no object
// reads as no style. Errors: "<context>.size must be a number of points", "<context>.size <v>
// is outside 1–4000 pt", `color "<v>" must be a hex color like #1B7A6E`.
base::Result<TextRunStyle> text_run_style_read(const base::json::Json& object, std::string_view context);
// Each field from `own` when set there, else from `fallback`.
TextRunStyle text_run_style_merge(const TextRunStyle& own, const TextRunStyle& fallback);
// One JSON string per line; only a line feed splits and a trailing one gives an empty last line.
std::vector<base::json::Json> text_lines_to_paragraphs(std::string_view text);

}  // namespace pelnor::mcp
