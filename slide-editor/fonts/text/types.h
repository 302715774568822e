#pragma once
// The records of text layout: the layout request, shaped paragraphs and their characters,
// resolved run styles, glyph runs, decorations and the laid-out text itself. All lengths are
// points (times the fitting scale where a record says so), x to the right, y downwards.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "slide-editor/fonts/fontdb/face.h"
#include "slide-editor/fonts/fontdb/font_class.h"
#include "slide-editor/model/color.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/model/text.h"

namespace quarvelin::fonts {

using model::Rgba;

// The caller's source of field texts: (field type, run language) -> text, or nothing to keep
// the run's stored text. It must not throw; an empty function answers nothing.
using FieldProvider =
    std::function<std::optional<std::string>(std::string_view type, std::optional<std::string_view> language)>;

struct TextLayoutOptions {
  std::array<double, 4> box{};  // left, top, right, bottom
  FieldProvider field_provider;
  std::optional<Rgba> color_override;
  bool no_autofit = false;
};

// Which clusters vertical text keeps upright.
enum class VerticalMode : std::uint8_t { None, EastAsian, Stacked };

struct TextOutline {
  Rgba color = 0;
  double width = 0;
  bool operator==(const TextOutline&) const = default;
};
struct TextShadow {
  double blur = 0;
  double dx = 0;
  double dy = 0;
  Rgba color = 0;
  bool operator==(const TextShadow&) const = default;
};
struct TextGlow {
  Rgba color = 0;
  double radius = 0;
  bool operator==(const TextGlow&) const = default;
};

inline constexpr std::uint8_t kNoUnderline = 255;
inline constexpr std::uint8_t kNoStrike = 255;

// The resolved style of one run.
struct ShapedRun {
  std::optional<TextOutline> outline;
  std::optional<TextShadow> shadow;
  std::optional<TextGlow> glow;
  // The run's gradient with every stop's colour resolved (stops hold sRGB colours).
  std::optional<model::GradientFill> gradient;
  std::optional<std::string> language;
  std::optional<std::string> ea_typeface, cs_typeface, sym_typeface;
  // The kinds of face the East Asian and complex-script typeface elements ask for.
  FontClass ea_class = FontClass::kUnknown;
  FontClass cs_class = FontClass::kUnknown;
  // The latin family when it draws byte codes (a symbol font by name or by character set).
  std::optional<std::string> symbol_latin;
  FaceHandle face;
  std::string style_name = "Regular";
  double size = 18;
  double fill_alpha = 1;
  double baseline = 0;
  double spacing = 0;
  Rgba color = 0;
  Rgba underline_color = 0;
  std::uint8_t underline_kind = kNoUnderline;
  std::uint8_t underline_pattern = 0;
  bool synthetic_bold = false;
  bool synthetic_italic = false;
  // The share of `face`'s widths its glyphs take: below 1 where it stands in for a narrower
  // family, whose glyphs are then condensed (font_stand_in_width).
  double width_scale = 1;
  std::optional<Rgba> highlight;
  bool has_hyperlink = false;
  bool major_font = false;
  bool kerning = false;
  std::uint8_t caps = 0;  // 0 none, 1 small, 2 all
  std::uint8_t strike = kNoStrike;
};

struct PlacedGlyph {
  double x = 0;
  std::uint32_t glyph_id = 0;
  double y = 0;
  bool operator==(const PlacedGlyph&) const = default;
};

struct ShapedChar {
  std::vector<PlacedGlyph> glyphs;  // the cluster's glyphs, on its first character only
  std::uint64_t run = 0;
  std::uint64_t face = 0;
  double advance = 0;
  std::uint64_t cluster_start = 0;
  char32_t ch = 0;
  std::uint8_t grapheme_start = 0;
  std::uint8_t upright = 0;
  std::uint8_t bidi_level = 0;
};

struct ShapedParagraph {
  model::ParagraphProps props;
  std::string bullet_text;
  std::optional<ShapedRun> bullet_run;
  std::vector<ShapedChar> chars;
  std::vector<ShapedRun> runs;
  std::vector<FaceHandle> faces;
  FaceHandle face;
  double size = 18;
  bool right_to_left = false;
  std::uint8_t level = 0;
};

// One glyph of the shaper's output, in font units (y_offset positive upwards).
struct ShapedGlyph {
  std::uint64_t cluster = 0;  // byte offset of the cluster's first character in the whole text
  std::uint32_t glyph_id = 0;
  std::int32_t x_advance = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
  bool operator==(const ShapedGlyph&) const = default;
};

struct GlyphRun {
  FaceHandle face;
  double size = 0;
  std::uint64_t paragraph = 0;
  std::uint64_t first_char = 0;
  std::uint64_t end_char = 0;
  std::vector<PlacedGlyph> glyphs;
  std::vector<std::pair<std::uint64_t, char32_t>> clusters;
  bool upright = false;
  Rgba color = 0;
  double fill_alpha = 1;
  std::optional<model::GradientFill> gradient;
  std::optional<TextOutline> outline;
  std::optional<TextShadow> shadow;
  std::optional<TextGlow> glow;
  bool synthetic_bold = false;
  bool synthetic_italic = false;
  double width_scale = 1;  // glyphs condensed to this share of their width
  bool has_hyperlink = false;
};

struct TextDecoration {
  std::uint8_t kind = 0;  // 0 solid, 1 dashed, 2 wavy
  std::uint8_t dash = 0;
  double stroke_width = 0;
  double wave_length = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint64_t paragraph = 0;
  Rgba color = 0;
  bool behind_text = false;
  bool operator==(const TextDecoration&) const = default;
};

struct TextLine {
  std::vector<double> caret_x;
  std::vector<std::uint8_t> levels;
  std::vector<std::pair<double, double>> char_boxes;
  std::vector<std::uint8_t> boundaries;
  std::uint64_t paragraph = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  double top = 0;
  double baseline = 0;
  double bottom = 0;
  std::uint64_t column = 0;
  double left = 0;
  double right = 0;
  double indent = 0;
  bool rtl = false;
};

struct TextLayout {
  std::vector<GlyphRun> runs;
  // Bullets of empty paragraphs, built but not drawn unless a caller moves them into `runs`
  // (the placeholder prompt's grey recolouring does).
  std::vector<GlyphRun> empty_paragraph_runs;
  std::vector<TextDecoration> decorations;
  std::vector<TextLine> lines;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> paragraph_lines;
  std::vector<std::vector<std::uint8_t>> caret_stops;
  double content_left = 0, content_top = 0;
  double content_right = 0, content_bottom = 0;
  double text_height = 0;
  double rotation = 0;
  bool overflow = false;
};

}  // namespace quarvelin::fonts
