// Fuzzes text layout: random paragraphs (controls, bidi controls, marks, tabs, soft hyphens,
// emoji, right-to-left and East Asian text), run and paragraph properties and boxes
// (NaN, infinite, negative, inverted) through layout_text_body_autofit and text_body_height.
// Checks: nothing crashes, hangs or reads outside its data (ASan, UBSan); every paragraph
// keeps at least one line and its caret stops.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "fuzz/fuzz_target.h"
#include "base/text.h"
#include "fuzz/fuzz_reader.h"
#include "slide-editor/fonts/text/layout.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/model/vocabulary.h"

using namespace quarvelin;

namespace fuzz_fonts_layout {

// An input of up to 4096 bytes is decoded by one reader into a shape with a text body, laid out,
// and the result is compared with the body that went in. run_props fills one run, paragraph calls
// it for each of its runs, and the target calls paragraph and reads the body properties, box and
// options itself. All of them draw from the same reader in turn, so adding, removing or reordering
// a read changes what saved inputs mean. Bytes past the end are 0, which turns later counts into
// 0, so short inputs still give a complete shape.
constexpr char32_t kPool[] = {
    'a', 'B', 'f', 'i', ' ', ' ', '.', '/', '-', '1', 0x09, 0x0A, 0x0B, 0x0D, 0xAD, 0xA0, 0x200B, 0x200D,
    0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069, 0x0301, 0x0308,
    0x05D0, 0x05D1, 0x0627, 0x0628, 0x0644, 0x0640, 0x064B, 0x0661, 0x0E01, 0x0915, 0x094D, 0x4E00, 0x3002,
    0x30C3, 0xAC00, 0x1100, 0xFF0C, 0x1F600, 0xFE0F, 0x1F3FB, 0x2764, 0xF0A7, 0xE000, 0xFFFD, 0x2014, 0x00DF};

// Entry 0 is also what an exhausted reader returns, because its tag byte 0 picks it. NaN makes
// every ordered comparison false, so a bare v < 0 test in layout does not stop it.
const double kNumbers[] = {0, 1, 7.2, 12, 18, 0.5, 100, -5, 1e9, 4000,
                           std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
const double kFractions[] = {0, 0.3, 1, 1.5, -0.2, 0.01, 0.9, 100};
const char* const kUnderlines[] = {"sng", "dbl", "wavy", "wavyHeavy", "dotted", "dashHeavy", "none", "heavy"};
const char* const kLanguages[] = {"en-US", "ar-SA", "he", "ja-JP", "", "fa"};
// "Layout Test" is also the minor Latin font the target gives its theme; "+mj-lt" is not a family
// but a reference to the theme's major Latin font.
const char* const kFonts[] = {"Layout Test", "Carlito", "Noto Naskh Arabic", "Wingdings", "Nothing", "+mj-lt"};
const char* const kSchemes[] = {"arabicPeriod", "alphaUcParenR", "romanLcPeriod", "ea1ChsPlain", "thaiAlphaMinus",
                                "circleNumDbPlain", "hebrew2Minus"};

// Each set bit makes its property read its own bytes or take a fixed value; a clear bit reads
// nothing and leaves the default. Flags 0x11, for example, read a size and then one caps byte, so
// runs use different amounts of input.
model::RunProps run_props(FuzzReader& in) {
  model::RunProps p;
  const std::uint8_t flags = in.byte();
  if (flags & 1) p.size = in.number(kNumbers, 200);
  if (flags & 2) p.bold = true;
  if (flags & 4) p.underline = kUnderlines[in.byte() % std::size(kUnderlines)];
  // The modulus keeps the cast within 0 to 2. An enumerator with a higher value is reached only if
  // the modulus grows with it.
  if (flags & 8) p.strike = static_cast<model::TextStrike>(in.byte() % 3);
  if (flags & 16) p.caps = static_cast<model::TextCaps>(in.byte() % 3);
  if (flags & 32) p.baseline = in.number(kFractions, 200);
  if (flags & 64) p.spacing = in.number(kNumbers, 200);
  if (flags & 128) p.kern = in.number(kNumbers, 200);
  const std::uint8_t more = in.byte();
  if (more & 1) p.language = kLanguages[in.byte() % std::size(kLanguages)];
  if (more & 2) p.latin = kFonts[in.byte() % std::size(kFonts)];
  if (more & 4) p.symbol = "Wingdings";
  if (more & 8) p.highlight = model::Color::srgb(model::rgba(255, 255, 0));
  if (more & 16) p.complex_script = "Noto Naskh Arabic";
  if (more & 32) p.fill = model::GradientFill{};
  return p;
}

// Reads in a fixed order: level, property flags, the properties those flags select, then 0 to 4
// runs. With no runs the paragraph is empty, and the target still expects a line for it.
model::Paragraph paragraph(FuzzReader& in) {
  model::Paragraph para;
  para.level = in.byte() % 10;
  const std::uint8_t flags = in.byte();
  auto& pp = para.props;
  if (flags & 1) pp.alignment = static_cast<model::TextAlign>(in.byte() % 6);
  if (flags & 2) pp.rtl = true;
  if (flags & 4) pp.margin_left = in.number(kNumbers, 200);
  if (flags & 8) pp.indent = in.number(kNumbers, 200);
  if (flags & 16) {
    pp.line_spacing = in.byte() & 1 ? model::Spacing::points(in.number(kNumbers, 200))
                                    : model::Spacing::percent(in.number(kFractions, 200));
  }
  if (flags & 32) {
    // Stops stay in the order read, so positions may be unsorted, repeated, negative or NaN.
    std::vector<model::TabStop> stops;
    const int count = in.byte() % 4;
    for (int i = 0; i < count; ++i) {
      static const char* const kKinds[] = {"l", "ctr", "r", "dec"};
      stops.push_back({kKinds[in.byte() % 4], in.number(kNumbers, 200)});
    }
    // A count of 0 still assigns an empty list, unlike a clear bit 32, which never touches the
    // field.
    pp.tab_stops = stops;
    pp.default_tab_size = in.number(kNumbers, 200);
  }
  if (flags & 64) {
    switch (in.byte() % 3) {
      case 0: pp.bullet = model::bullet::Character{base::encode_utf8(kPool[in.byte() % std::size(kPool)])}; break;
      // Start numbers run from 0 to 255 * 300 = 76500, so they include 0 and values that do not
      // fit in 16 bits.
      case 1: pp.bullet = model::bullet::AutoNumber{kSchemes[in.byte() % std::size(kSchemes)],
                                                    static_cast<std::uint32_t>(in.byte()) * 300}; break;
      default: pp.bullet = model::bullet::None{}; break;
    }
    if (in.byte() & 1) pp.bullet_font = kFonts[in.byte() % std::size(kFonts)];
  }
  if (flags & 128) {
    pp.latin_line_break = true;
    pp.hanging_punctuation = true;
    pp.space_before = model::Spacing::percent(in.number(kFractions, 200));
  }
  const int runs = in.byte() % 5;
  for (int r = 0; r < runs; ++r) {
    model::TextRun run;
    const std::uint8_t kind = in.byte() % 8;
    if (kind == 0) {
      run.kind = model::run::LineBreak{};
    } else if (kind == 1) {
      run.kind = model::run::Field{in.byte() & 1 ? "slidenum" : "datetime4"};
    } else {
      run.kind = model::run::Text{};
    }
    const int length = in.byte() % 24;
    // The length counts code points, not bytes: 23 times U+1F600 makes 92 bytes of UTF-8. Line
    // breaks and fields get text here as well.
    for (int i = 0; i < length; ++i) base::append_utf8(run.text, kPool[in.byte() % std::size(kPool)]);
    run.props = run_props(in);
    para.runs.push_back(std::move(run));
  }
  return para;
}

}  // namespace fuzz_fonts_layout

// Changes the environment of the whole process before the first input; the last argument 1
// replaces a WINDIR that is already set.
FUZZ_TARGET_INIT(fonts_layout) {
  using namespace fuzz_fonts_layout;
  setenv("WINDIR", FONTS_LAYOUT_WINDIR, 1);
  unsetenv("LOCALAPPDATA");
  unsetenv("PELNOR_FONT_DIRS");
}

FUZZ_TARGET(fonts_layout) {
  using namespace fuzz_fonts_layout;
  if (size > 4096) return 0;
  // Built on the first input that gets here and never freed. Later inputs share it, so nothing
  // below may modify it, or a result would depend on the inputs before it.
  static model::Presentation* const deck = [] {
    auto* p = new model::Presentation;
    auto master = std::make_shared<model::SlideMaster>();
    master->theme = model::theme_default();
    master->theme.font_scheme.minor.latin = "Layout Test";
    p->masters.push_back(master);
    return p;
  }();
  const model::ColorContext context = model::color_context_for_master(*deck, *deck->masters.front());
  FuzzReader in(data, size);
  model::Shape shape = model::shape_new_default();
  shape.text_box = (in.byte() & 1) != 0;
  model::TextBody body;
  auto& bp = body.body_props;
  const std::uint8_t flags = in.byte();
  if (flags & 1) bp.vert = static_cast<model::TextVert>(in.byte() % 7);
  if (flags & 2) bp.column_count = in.byte() % 20;
  if (flags & 4) bp.autofit = model::Autofit::normal(in.byte() & 1 ? std::optional<double>(in.number(kFractions, 200))
                                                                    : std::nullopt,
                                                     in.number(kFractions, 200));
  if (flags & 8) bp.wrap = model::TextWrap::kNone;
  if (flags & 16) bp.left_inset = in.number(kNumbers, 200);
  if (flags & 32) bp.anchor_center = true;
  if (flags & 64) bp.rotation = in.number(kNumbers, 200);
  if (flags & 128) bp.anchor = static_cast<model::TextAnchor>(in.byte() % 5);
  // At most 5 paragraphs of 4 runs with 23 code points each, so 460 code points bound the work of
  // one layout.
  const int paragraphs = in.byte() % 6;
  for (int i = 0; i < paragraphs; ++i) body.paragraphs.push_back(paragraph(in));
  // The shape gets a copy; body stays as the reference for the paragraph counts checked below.
  shape.text = body;

  fonts::TextLayoutOptions options;
  // Each box value is read independently, so nothing makes the box ordered or finite.
  for (double& v : options.box) v = in.number(kNumbers, 220);
  if (in.byte() & 1) options.color_override = model::rgba(0x59, 0x59, 0x59);
  // Answers "slidenum" and declines "datetime4", so layout meets both a supplied field text and a
  // missing one.
  options.field_provider = [](std::string_view type, std::optional<std::string_view>) -> std::optional<std::string> {
    if (type == "slidenum") return "12";
    return std::nullopt;
  };
  const fonts::TextLayout layout = fonts::layout_text_body_autofit(context, shape, *shape.text, options);
  if (layout.paragraph_lines.size() != body.paragraphs.size() || layout.caret_stops.size() != body.paragraphs.size()) {
    std::abort();
  }
  // Each entry is a first line and a count. Paragraphs of 3 lines and 1 line could give {0, 3} and
  // {3, 1}, which need at least 4 lines in the layout.
  for (const auto& [first, count] : layout.paragraph_lines) {
    if (count == 0 || first + count > layout.lines.size()) std::abort();
  }
  // Carets stand between characters and at both ends: a line from 5 to 8 has 3 boxes and 4 carets,
  // an empty line no box and 1 caret.
  for (const auto& line : layout.lines) {
    if (line.caret_x.size() != line.end - line.start + 1 || line.char_boxes.size() != line.end - line.start) {
      std::abort();
    }
  }
  (void)fonts::text_body_height(context, shape, *shape.text, options.box, options.field_provider);
  return 0;
}
