/*
 * Turns attribute names into enum values, converts between plain strings and text bodies, and
 * fills gaps in property records for inheritance. Splitting a string into a body and joining it
 * again gives the same string, but joining a body drops its properties and run boundaries. The
 * merges change only the target and keep what it already has, so the nearest source has to be
 * merged first and the most general one last.
 */
#include "slide-editor/model/text.h"

#include <algorithm>
#include <utility>

namespace quarvelin::model {

namespace {

// Presence decides, not the value: a target bold of false stays false when the source says true.
// If both are absent, the target stays absent.
template <typename T>
void fill_absent(std::optional<T>& target, const std::optional<T>& source) {
  if (!target && source) target = source;
}

}  // namespace

std::optional<TextAlign> text_align_parse(std::string_view name) {
  if (name == "l") return TextAlign::kLeft;
  if (name == "ctr") return TextAlign::kCenter;
  if (name == "r") return TextAlign::kRight;
  if (name == "just" || name == "thaiDist") return TextAlign::kJustified;
  if (name == "justLow") return TextAlign::kJustifiedLow;
  if (name == "dist") return TextAlign::kDistributed;
  return std::nullopt;
}

// An unknown or empty name gives no value instead of kHorizontal, so a caller can tell it from an
// explicit "horz".
std::optional<TextVert> text_vert_parse(std::string_view name) {
  if (name == "horz") return TextVert::kHorizontal;
  if (name == "vert") return TextVert::kVertical;
  if (name == "vert270") return TextVert::kVertical270;
  if (name == "wordArtVert") return TextVert::kWordArtVertical;
  if (name == "eaVert") return TextVert::kEastAsianVertical;
  if (name == "mongolianVert") return TextVert::kMongolianVertical;
  if (name == "wordArtVertRtl") return TextVert::kWordArtVerticalRtl;
  return std::nullopt;
}

void list_style_set_level(ListStyle& style, std::size_t level, ParagraphProps props) {
  // Clamping also bounds the resize below. Level 12 lands on index 8 and replaces whatever was
  // there.
  const std::size_t index = std::min<std::size_t>(level, kMaxListLevel);
  // Grows only: setting level 3 on an empty list makes four entries, with 0 to 2 absent.
  if (style.levels.size() <= index) style.levels.resize(index + 1);
  style.levels[index] = std::move(props);
}

// A line break makes the paragraph non-empty although its own text is empty. A field or equation
// with empty text does not, and a paragraph without runs is empty.
bool paragraph_is_empty(const Paragraph& paragraph) {
  // Any non-empty UTF-8 text holds at least one scalar value, so the count only
  // has to tell zero from non-zero.
  return std::ranges::none_of(paragraph.runs, [](const TextRun& run) {
    return std::holds_alternative<run::LineBreak>(run.kind) || !run.text.empty();
  });
}

bool text_body_is_empty(const TextBody& body) {
  // True for a body without paragraphs, and for several blank ones, even though joining those
  // still yields newlines.
  return std::ranges::all_of(body.paragraphs, paragraph_is_empty);
}

std::string text_join_lines(const TextBody& body) {
  std::string out;
  bool first = true;
  for (const Paragraph& paragraph : body.paragraphs) {
    // Uses a flag instead of testing whether out is empty, because the first paragraph may be
    // blank: "" and "a" must give "\na".
    if (!first) out.push_back('\n');
    first = false;
    for (const TextRun& run : paragraph.runs) {
      if (std::holds_alternative<run::LineBreak>(run.kind)) {
        out.push_back('\v');
      } else {
        // Fields and equations add their stored plain text here, like ordinary runs.
        out += run.text;
      }
    }
  }
  return out;
}

Paragraph paragraph_from_text(std::string_view text) {
  Paragraph paragraph;
  if (!text.empty()) paragraph.runs.push_back(TextRun{{}, run::Text{}, std::string(text)});
  return paragraph;
}

// Always yields at least one paragraph: the empty text gives one blank paragraph, and "a\n" gives
// "a" and a blank one.
TextBody text_body_from_str(std::string_view text) {
  TextBody body;
  for (;;) {
    const std::size_t nl = text.find('\n');
    // With no newline left, nl is npos and substr takes the whole rest.
    body.paragraphs.push_back(paragraph_from_text(text.substr(0, nl)));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return body;
}

void run_props_merge(RunProps& t, const RunProps& s) {
  fill_absent(t.size, s.size);
  fill_absent(t.bold, s.bold);
  fill_absent(t.italic, s.italic);
  fill_absent(t.underline, s.underline);
  fill_absent(t.underline_color, s.underline_color);
  fill_absent(t.strike, s.strike);
  fill_absent(t.caps, s.caps);
  fill_absent(t.baseline, s.baseline);
  fill_absent(t.spacing, s.spacing);
  fill_absent(t.kern, s.kern);
  fill_absent(t.no_proof, s.no_proof);
  fill_absent(t.language, s.language);
  fill_absent(t.fill, s.fill);
  fill_absent(t.outline, s.outline);
  fill_absent(t.soft_edge, s.soft_edge);
  fill_absent(t.reflection, s.reflection);
  fill_absent(t.outer_shadow, s.outer_shadow);
  fill_absent(t.inner_shadow, s.inner_shadow);
  fill_absent(t.glow, s.glow);
  fill_absent(t.highlight, s.highlight);
  // A hint belongs to the typeface element it came with.
  if (!t.latin && s.latin) t.latin_hint = s.latin_hint;
  if (!t.east_asian && s.east_asian) t.east_asian_hint = s.east_asian_hint;
  if (!t.complex_script && s.complex_script) t.complex_script_hint = s.complex_script_hint;
  // The typefaces are filled only after the hint checks above. Filled earlier, they would look
  // present and the source's hints would never be copied.
  fill_absent(t.latin, s.latin);
  fill_absent(t.east_asian, s.east_asian);
  fill_absent(t.complex_script, s.complex_script);
  fill_absent(t.symbol, s.symbol);
  fill_absent(t.click_link, s.click_link);
  fill_absent(t.hover_link, s.hover_link);
}

void paragraph_props_merge(ParagraphProps& t, const ParagraphProps& s) {
  fill_absent(t.margin_left, s.margin_left);
  fill_absent(t.margin_right, s.margin_right);
  fill_absent(t.indent, s.indent);
  fill_absent(t.alignment, s.alignment);
  fill_absent(t.line_spacing, s.line_spacing);
  fill_absent(t.space_before, s.space_before);
  fill_absent(t.space_after, s.space_after);
  fill_absent(t.default_tab_size, s.default_tab_size);
  // A present but empty list counts as set and blocks the inherited tab stops.
  fill_absent(t.tab_stops, s.tab_stops);
  fill_absent(t.bullet, s.bullet);
  // Must run before the font is filled on the next line, for the same reason as the typeface
  // hints.
  if (!t.bullet_font && s.bullet_font) t.bullet_font_hint = s.bullet_font_hint;
  fill_absent(t.bullet_font, s.bullet_font);
  fill_absent(t.bullet_color, s.bullet_color);
  fill_absent(t.bullet_size, s.bullet_size);
  fill_absent(t.font_align, s.font_align);
  fill_absent(t.rtl, s.rtl);
  fill_absent(t.east_asian_line_break, s.east_asian_line_break);
  fill_absent(t.latin_line_break, s.latin_line_break);
  fill_absent(t.hanging_punctuation, s.hanging_punctuation);
  // This record is not optional, so it merges by field: a target with only a size and a source
  // with only bold end up with both.
  run_props_merge(t.default_run_props, s.default_run_props);
}

void body_props_merge(BodyProps& t, const BodyProps& s) {
  fill_absent(t.left_inset, s.left_inset);
  fill_absent(t.top_inset, s.top_inset);
  fill_absent(t.right_inset, s.right_inset);
  fill_absent(t.bottom_inset, s.bottom_inset);
  fill_absent(t.rotation, s.rotation);
  fill_absent(t.column_count, s.column_count);
  fill_absent(t.column_spacing, s.column_spacing);
  fill_absent(t.autofit, s.autofit);
  // The adjust list is a plain vector with no absent state of its own, so the preset decides for
  // both. Adjust values of one preset are thus not paired with another's name.
  if (!t.warp_preset) {
    t.warp_preset = s.warp_preset;
    t.warp_adjust = s.warp_adjust;
  }
  fill_absent(t.anchor, s.anchor);
  fill_absent(t.anchor_center, s.anchor_center);
  fill_absent(t.wrap, s.wrap);
  fill_absent(t.vert, s.vert);
  fill_absent(t.rtl_columns, s.rtl_columns);
  fill_absent(t.upright, s.upright);
  fill_absent(t.space_first_last_para, s.space_first_last_para);
}

}  // namespace quarvelin::model
