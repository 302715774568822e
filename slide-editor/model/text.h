#pragma once
// The text model: text bodies, paragraphs and runs, and the property records
// shared by shapes, list styles and inheritance results. Every property is
// optional; absent means "inherit".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "slide-editor/model/color.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/model/typeface_hint.h"

namespace quarvelin::model {

// ---- Hyperlinks ------------------------------------------------------------

// Where a click or hover action leads. Links are data: nothing in the model
// opens or runs them.
namespace link {
struct Url {  // relationship target of URLs, files and non-slide parts
  std::string target;
  bool operator==(const Url&) const = default;
};
struct Slide {  // model id of the target slide
  std::uint32_t slide_id = 0;
  bool operator==(const Slide&) const = default;
};
struct NextSlide {
  bool operator==(const NextSlide&) const = default;
};
struct PreviousSlide {
  bool operator==(const PreviousSlide&) const = default;
};
struct FirstSlide {
  bool operator==(const FirstSlide&) const = default;
};
struct LastSlide {
  bool operator==(const LastSlide&) const = default;
};
struct EndShow {
  bool operator==(const EndShow&) const = default;
};
struct LastSlideViewed {
  bool operator==(const LastSlideViewed&) const = default;
};
struct CustomShow {
  std::string name;
  bool return_after = true;  // false only when the return parameter is "0" or "false"
  bool operator==(const CustomShow&) const = default;
};
struct Program {  // relationship target; empty when there is none
  std::string target;
  bool operator==(const Program&) const = default;
};
struct MediaPlayback {
  bool operator==(const MediaPlayback&) const = default;
};
}  // namespace link

using HyperlinkTarget =
    std::variant<link::Url, link::Slide, link::NextSlide, link::PreviousSlide, link::FirstSlide,
                 link::LastSlide, link::EndShow, link::LastSlideViewed, link::CustomShow,
                 link::Program, link::MediaPlayback>;

struct Hyperlink {
  std::string tooltip;
  HyperlinkTarget target;
  std::optional<std::uint32_t> sound;  // media id
  bool highlight_click = false;
  bool end_sound = false;
  bool operator==(const Hyperlink&) const = default;
};

// ---- Body properties -------------------------------------------------------

enum class TextAnchor : std::uint8_t { kTop = 0, kCenter = 1, kBottom = 2, kJustified = 3, kDistributed = 4 };

enum class TextVert : std::uint8_t {
  kHorizontal = 0,
  kVertical = 1,
  kVertical270 = 2,
  kWordArtVertical = 3,
  kEastAsianVertical = 4,
  kMongolianVertical = 5,
  kWordArtVerticalRtl = 6,
};

enum class TextWrap : std::uint8_t { kNone = 0, kSquare = 1 };

enum class AutofitKind : std::uint8_t { kNormal = 0, kNone = 1, kShape = 2 };

struct Autofit {
  AutofitKind kind = AutofitKind::kNone;
  // Normal autofit only.
  std::optional<double> font_scale;     // [0.01, 1]
  double line_spacing_reduction = 0;    // [0, 1]

  static Autofit normal(std::optional<double> font_scale, double line_spacing_reduction) {
    return {AutofitKind::kNormal, font_scale, line_spacing_reduction};
  }
  static Autofit none() { return {AutofitKind::kNone, std::nullopt, 0}; }
  static Autofit shape() { return {AutofitKind::kShape, std::nullopt, 0}; }
  bool operator==(const Autofit&) const = default;
};

struct BodyProps {
  std::optional<double> left_inset, top_inset, right_inset, bottom_inset;
  std::optional<double> rotation;  // degrees
  std::optional<std::uint32_t> column_count;  // 1..16
  std::optional<double> column_spacing;
  std::optional<Autofit> autofit;
  // "textNoShape" and the empty name mean no warp. The adjust list travels with
  // the preset: adj at 0, adjN at N - 1.
  std::optional<std::string> warp_preset;
  std::vector<double> warp_adjust;
  std::optional<TextAnchor> anchor;
  std::optional<bool> anchor_center;
  std::optional<TextWrap> wrap;
  std::optional<TextVert> vert;
  std::optional<bool> rtl_columns;
  std::optional<bool> upright;
  std::optional<bool> space_first_last_para;
  bool operator==(const BodyProps&) const = default;
};

// ---- Paragraph and run properties ------------------------------------------

enum class TextAlign : std::uint8_t {
  kLeft = 0,
  kCenter = 1,
  kRight = 2,
  kJustified = 3,
  kJustifiedLow = 4,
  kDistributed = 5,
};

// Line or paragraph spacing: a fraction of single spacing (1.0 = single, in
// [0, 100]) or an exact size in points ([0, 10000]).
struct Spacing {
  enum class Unit : std::uint8_t { kPercent = 0, kPoints = 1 };
  Unit unit = Unit::kPercent;
  double value = 1.0;

  static Spacing percent(double fraction) { return {Unit::kPercent, fraction}; }
  static Spacing points(double pt) { return {Unit::kPoints, pt}; }
  bool operator==(const Spacing&) const = default;
};

struct TabStop {
  std::string alignment = "l";
  double position = 0;
  bool operator==(const TabStop&) const = default;
};

namespace bullet {
struct None {
  bool operator==(const None&) const = default;
};
struct Character {
  std::string text = "\u2022";
  bool operator==(const Character&) const = default;
};
struct AutoNumber {
  std::string scheme = "arabicPeriod";
  std::uint32_t start_at = 1;  // 1..32767
  bool operator==(const AutoNumber&) const = default;
};
struct Picture {
  std::uint32_t media = 0;
  bool operator==(const Picture&) const = default;
};
}  // namespace bullet

using Bullet = std::variant<bullet::None, bullet::Character, bullet::AutoNumber, bullet::Picture>;

enum class TextStrike : std::uint8_t { kNone = 0, kSingle = 1, kDouble = 2 };
enum class TextCaps : std::uint8_t { kNone = 0, kSmall = 1, kAll = 2 };

struct RunProps {
  std::optional<double> size;  // points, 1..4000
  std::optional<bool> bold, italic;
  std::optional<std::string> underline;  // as read: "sng", "dbl", "none" ...
  std::optional<Color> underline_color;
  std::optional<TextStrike> strike;
  std::optional<TextCaps> caps;
  std::optional<double> baseline;  // fraction of the font size, [-10, 10]
  std::optional<double> spacing;   // points, [-4000, 4000]
  std::optional<double> kern;      // points, [0, 4000]
  std::optional<bool> no_proof;
  std::optional<std::string> language;
  std::optional<Fill> fill;
  std::optional<LineProps> outline;
  std::optional<double> soft_edge;
  std::optional<Reflection> reflection;
  std::optional<Shadow> outer_shadow, inner_shadow;
  std::optional<Glow> glow;
  std::optional<Color> highlight;
  // Typefaces; may be theme font references such as "+mn-lt".
  std::optional<std::string> latin, east_asian, complex_script, symbol;
  // What each typeface element says besides the name; a hint travels with its typeface.
  std::optional<TypefaceHint> latin_hint, east_asian_hint, complex_script_hint;
  std::optional<Hyperlink> click_link, hover_link;
  bool operator==(const RunProps&) const = default;
};

struct ParagraphProps {
  std::optional<double> margin_left, margin_right, indent;
  std::optional<TextAlign> alignment;
  std::optional<Spacing> line_spacing, space_before, space_after;
  std::optional<double> default_tab_size;
  std::optional<std::vector<TabStop>> tab_stops;  // inherits as one value
  std::optional<Bullet> bullet;
  std::optional<std::string> bullet_font;
  std::optional<TypefaceHint> bullet_font_hint;  // travels with `bullet_font`
  std::optional<Color> bullet_color;
  std::optional<double> bullet_size;  // fraction of the text size, [0.25, 4]
  std::optional<std::string> font_align;
  std::optional<bool> rtl, east_asian_line_break, latin_line_break, hanging_punctuation;
  // defRPr; an all-absent record sets nothing.
  RunProps default_run_props;
  bool operator==(const ParagraphProps&) const = default;
};

// Up to nine levels (list level 0..8); a level past the end counts as absent.
struct ListStyle {
  std::vector<std::optional<ParagraphProps>> levels;

  // The properties at a level, or null when absent.
  const ParagraphProps* level(std::size_t index) const {
    return index < levels.size() && levels[index] ? &*levels[index] : nullptr;
  }
  bool operator==(const ListStyle&) const = default;
};

// ---- Text structure ----------------------------------------------------------

namespace run {
struct Text {
  bool operator==(const Text&) const = default;
};
// Counts as one character, U+000B, wherever text is counted or joined.
struct LineBreak {
  bool operator==(const LineBreak&) const = default;
};
struct Field {
  std::string field_type;  // for example "slidenum"
  bool operator==(const Field&) const = default;
};
struct Equation {
  std::string xml;  // the equation element written back as XML
  bool operator==(const Equation&) const = default;
};
}  // namespace run

using TextRunKind = std::variant<run::Text, run::LineBreak, run::Field, run::Equation>;

struct TextRun {
  RunProps props;
  TextRunKind kind;
  std::string text;  // empty for a line break; a field's current text; an equation's plain text
  bool operator==(const TextRun&) const = default;
};

inline constexpr std::uint8_t kMaxListLevel = 8;

struct Paragraph {
  ParagraphProps props;
  RunProps end_run_props;
  std::vector<TextRun> runs;
  std::uint8_t level = 0;  // 0..8
  bool operator==(const Paragraph&) const = default;
};

struct TextBody {
  BodyProps body_props;
  ListStyle list_style;
  std::vector<Paragraph> paragraphs;
  bool operator==(const TextBody&) const = default;
};

// ---- Operations --------------------------------------------------------------

// Exact, case-sensitive; "thaiDist" is justified.
std::optional<TextAlign> text_align_parse(std::string_view name);
std::optional<TextVert> text_vert_parse(std::string_view name);

// Stores at level min(level, 8), extending the list with absent levels.
void list_style_set_level(ListStyle& style, std::size_t level, ParagraphProps props);

bool paragraph_is_empty(const Paragraph& paragraph);
bool text_body_is_empty(const TextBody& body);

// Runs concatenated (a line break as U+000B), paragraphs joined by "\n".
std::string text_join_lines(const TextBody& body);

// One plain text run with every property absent; the empty text gives no run.
Paragraph paragraph_from_text(std::string_view text);
// One paragraph per "\n"-separated piece; "\r" stays in the text.
TextBody text_body_from_str(std::string_view text);

// Absent target fields take a copy of the source's; compound values move whole.
void run_props_merge(RunProps& target, const RunProps& source);
// Also completes the default run properties field by field.
void paragraph_props_merge(ParagraphProps& target, const ParagraphProps& source);
// The warp preset and its adjust list move together.
void body_props_merge(BodyProps& target, const BodyProps& source);

}  // namespace quarvelin::model
