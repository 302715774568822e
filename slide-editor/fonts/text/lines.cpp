/*
 * Breaks shaped paragraphs into lines, places every character and turns the placed lines into
 * glyph runs and decorations. layout_paragraph derives the indents, gets the line ranges from
 * break_lines, then settles height, justification, alignment and visual order for each line.
 * PlacementState carries the vertical position and the spacing still owed from one paragraph to
 * the next, so paragraphs must be laid out in document order. Shifts to a finished line have to
 * come before build_line_runs, which copies its coordinates into the output. Character data stays
 * in logical order throughout; a separate list gives the visual order.
 */
#include "slide-editor/fonts/text/lines.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/text/decorations.h"
#include "slide-editor/fonts/text/unicode.h"
#include "slide-editor/model/inheritance.h"

namespace quarvelin::fonts {
namespace {

bool is_hangul(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
         (c >= 0xAC00 && c <= 0xD7FF);
}

// Small kana, prolonged sound marks and iteration marks: usable_breaks refuses a break in front of
// these unless it is mandatory.
bool no_line_start(char32_t c) {
  switch (c) {
    case 0x3005: case 0x303B: case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049: case 0x3063:
    case 0x3083: case 0x3085: case 0x3087: case 0x308E: case 0x3095: case 0x3096: case 0x309D: case 0x309E:
    case 0x30A1: case 0x30A3: case 0x30A5: case 0x30A7: case 0x30A9: case 0x30C3: case 0x30E3: case 0x30E5:
    case 0x30E7: case 0x30EE: case 0x30F5: case 0x30F6: case 0x30FC: case 0x30FD: case 0x30FE:
      return true;
    default:
      return (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF67 && c <= 0xFF70);
  }
}

bool hanging_punctuation(char32_t c) {
  return c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF0E || c == 0xFF61 || c == 0xFF64;
}

// Tells whether a letter can be stretched on the side of the letter that follows it; kashida_after
// tests that following letter. kashida_points needs both to hold for a neighbouring pair.
bool kashida_before(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x620, 0x620},   {0x626, 0x626},   {0x628, 0x628},   {0x62A, 0x62E},   {0x633, 0x647},   {0x649, 0x64A},
      {0x66E, 0x670},   {0x674, 0x674},   {0x678, 0x687},   {0x69A, 0x6BF},   {0x6C1, 0x6C2},   {0x6CC, 0x6CC},
      {0x6CE, 0x6CE},   {0x6D0, 0x6D1},   {0x6FA, 0x6FC},   {0x6FF, 0x6FF},   {0x750, 0x758},   {0x75C, 0x76A},
      {0x76D, 0x770},   {0x772, 0x772},   {0x775, 0x777},   {0x77A, 0x77F},   {0x8A0, 0x8A9},   {0x8AD, 0x8AD},
      {0x8AF, 0x8B0},   {0x8B3, 0x8B8},   {0x8BA, 0x8C9}};
  for (const auto& [lo, hi] : kRanges) {
    if (c >= lo && c <= hi) return true;
  }
  return false;
}

bool kashida_after(char32_t c) {
  return (c >= 0x622 && c <= 0x64A) || (c >= 0x66E && c <= 0x6D3) || (c >= 0x6FA && c <= 0x6FC) || c == 0x6FF ||
         (c >= 0x750 && c <= 0x77F) || (c >= 0x8A0 && c <= 0x8C9);
}

bool trailing_resettable(BidiClass k) {
  switch (k) {
    case BidiClass::BN: case BidiClass::FSI: case BidiClass::LRE: case BidiClass::LRI: case BidiClass::LRO:
    case BidiClass::PDF: case BidiClass::PDI: case BidiClass::RLE: case BidiClass::RLI: case BidiClass::RLO:
    case BidiClass::WS:
      return true;
    default:
      return false;
  }
}

double spacing_points(const std::optional<model::Spacing>& spacing, double size) {
  if (!spacing) return 0;
  // A percentage is a fraction of a line taken as 1.2 times the font size: 0.5 at size 20 gives 12
  // points. Negative spacing becomes 0.
  const double v = spacing->unit == model::Spacing::Unit::kPercent ? spacing->value * size * 1.2 : spacing->value;
  return base::nan_max(v, 0.0);
}

// A position is usable when it starts both a grapheme and a shaping cluster. Breaking anywhere
// else would separate a combining mark from its base or cut through a ligature.
bool usable_at(const ShapedParagraph& p, std::size_t i) {
  return i < p.chars.size() && p.chars[i].grapheme_start && p.chars[i].cluster_start == i;
}

// The next character after `from` that begins a grapheme cluster and a shaping cluster, or n.
std::size_t next_usable(const ShapedParagraph& p, std::size_t from) {
  std::size_t k = from + 1;
  while (k < p.chars.size() && !usable_at(p, k)) ++k;
  return std::min(k, p.chars.size());
}

bool is_small_caps_char(const ShapedRun& run, char32_t c) {
  if (run.caps != 1) return false;
  return (c >= 'a' && c <= 'z') || (c >= 0xAA && is_lowercase(c));
}

}  // namespace

// Keeps one counter per level, with levels above 8 sharing the last. A numbered paragraph restarts
// the deeper levels, so levels 0, 1, 1, 0 are numbered 1, 1, 2, 2. An entry stays empty for a
// paragraph without automatic numbering.
std::vector<std::optional<std::uint32_t>> number_paragraphs(const model::ColorContext& context,
                                                            const model::Shape& shape,
                                                            std::span<const model::Paragraph> paragraphs) {
  std::vector<std::optional<std::uint32_t>> out(paragraphs.size());
  std::uint32_t counters[9] = {};
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const model::Paragraph& paragraph = paragraphs[i];
    const std::size_t level = std::min<std::size_t>(paragraph.level, 8);
    const model::ParagraphProps props = model::text_resolve_paragraph_props(context, shape, paragraph);
    const bool numbered = props.bullet && std::holds_alternative<model::bullet::AutoNumber>(*props.bullet);
    const bool empty = model::paragraph_is_empty(paragraph);
    if (numbered) {
      if (empty) {
        // An empty numbered paragraph shows the number it would get but does not use it up, so the
        // next one with text repeats that number. The counter stops at its maximum instead of
        // wrapping to 0.
        out[i] = counters[level] == 0xFFFFFFFFU ? counters[level] : counters[level] + 1;
      } else {
        if (counters[level] != 0xFFFFFFFFU) ++counters[level];
        out[i] = counters[level];
        for (std::size_t k = level + 1; k < 9; ++k) counters[k] = 0;
      }
    } else if (!empty) {
      // Text without a number ends the list at its own level and below, while shallower levels go
      // on counting. An empty paragraph without a number leaves all counters alone.
      for (std::size_t k = level; k < 9; ++k) counters[k] = 0;
    }
  }
  return out;
}

ParagraphMetrics paragraph_metrics(const ShapedParagraph& p, const SimpleShape& bullet) {
  ParagraphMetrics m;
  m.margin_left = base::nan_max(p.props.margin_left.value_or(0), 0.0);
  m.margin_right = base::nan_max(p.props.margin_right.value_or(0), 0.0);
  double indent = p.props.indent.value_or(0);
  if (std::isnan(indent)) indent = 0;
  m.bullet_start = base::nan_max(m.margin_left + indent, 0.0);
  if (!p.bullet_run) {
    m.first_line_start = m.bullet_start;
  } else {
    m.bullet_width = bullet.advance;
    if (indent >= 0) {
      m.first_line_start = m.bullet_start + m.bullet_width;
    } else {
      // With a hanging indent the text starts at the hang position if the bullet fits before it,
      // otherwise 3 points after the bullet. For margin 36 and indent -18 the bullet starts at 18:
      // a width of 10 ends at 28 and text starts at 36, but a width of 25 ends at 43 and pushes
      // the text to 46.
      const double hang = std::max(m.margin_left, -indent);
      m.first_line_start =
          m.bullet_start + m.bullet_width <= hang ? hang : m.bullet_start + m.bullet_width + 3;
    }
  }
  const double unit = p.props.default_tab_size.value_or(72);
  // tab_advance divides by this unit, so zero, tiny and non-finite sizes are replaced by 72.
  m.tab_unit = std::isfinite(unit) && unit > 1 ? unit : 72;
  if (p.props.tab_stops) {
    for (const model::TabStop& stop : *p.props.tab_stops) {
      const std::uint8_t kind = stop.alignment == "ctr" ? 1 : stop.alignment == "r" ? 2 : stop.alignment == "dec" ? 3 : 0;
      m.tabs.push_back({stop.position, kind});
    }
  }
  return m;
}

// Returns the width of the tab at index, where at is its distance from the column's starting edge,
// indent included. The first stored stop more than 0.5 beyond at is used; without one, the default
// grid applies.
double tab_advance(const ShapedParagraph& p, const ParagraphMetrics& m, std::size_t index, double at) {
  for (const ParagraphMetrics::Tab& stop : m.tabs) {
    if (!(stop.position > at + 0.5)) continue;
    double width = 0;
    double before_point = 0;
    bool seen_point = false;
    // The text up to the next tab or forced break decides how far a centred, right or decimal stop
    // pulls back. A right stop at 200 with at = 50 and 60 of following text gives 200 - 50 - 60 =
    // 90. If that text has no point, a decimal stop acts like a right stop.
    for (std::size_t j = index + 1; j < p.chars.size(); ++j) {
      const char32_t c = p.chars[j].ch;
      if (c == 0x09 || c == 0x0A || c == 0x0B) break;
      if (c == '.') seen_point = true;
      width += p.chars[j].advance;
      if (!seen_point) before_point += p.chars[j].advance;
    }
    double shift = 0;
    if (stop.kind == 1) shift = width / 2;
    if (stop.kind == 2) shift = width;
    if (stop.kind == 3) shift = before_point;
    return base::nan_max(stop.position - at - shift, 0.0);
  }
  // The grid always moves to the next multiple, even from an exact one: with a unit of 72, at =
  // 100 advances 44 to 144, and at = 72 advances a full 72. The minimum of 1 keeps the tab from
  // vanishing through rounding.
  const double steps = std::floor(at / m.tab_unit);
  const auto k = base::saturating_cast<std::int64_t>(steps);
  const double next = (static_cast<double>(k) + 1.0) * m.tab_unit;
  const double advance = next - at;
  return std::isfinite(advance) ? std::max(advance, 1.0) : 1.0;
}

// Entry i says whether a line may start at character i. Entries 0 and n stay 0, since neither
// would divide the text. Mandatory breaks skip the language filters but must still fall on a
// usable position.
std::vector<std::uint8_t> usable_breaks(const ShapedParagraph& p) {
  const std::size_t n = p.chars.size();
  std::u32string chars;
  chars.reserve(n);
  for (const ShapedChar& c : p.chars) chars.push_back(c.ch);
  const IndexedText text = indexed_text(chars);
  std::vector<std::uint8_t> breaks = line_break_opportunities(text);
  const bool latin_break = p.props.latin_line_break.value_or(false);
  std::vector<std::uint8_t> out(n + 1, 0);
  for (std::size_t i = 1; i < n; ++i) {
    if (breaks[i] == kBreakNone) continue;
    if (breaks[i] != kBreakMandatory) {
      const char32_t prev = chars[i - 1];
      const char32_t next = chars[i];
      // Korean text is kept together between syllables, so it wraps at its other opportunities,
      // such as spaces.
      if (is_hangul(prev) && is_hangul(next)) continue;
      if (prev == 0x200B || next == 0x2014) continue;
      if (no_line_start(next)) continue;
      // Paths and pairs such as and/or stay whole unless the paragraph allows breaks inside Latin
      // words; a slash before white space may still end a line.
      if (!latin_break && (prev == '/' || prev == '\\') && !base::is_white_space(next)) continue;
    }
    if (usable_at(p, i)) out[i] = 1;
  }
  return out;
}

// Fills lines greedily. For each line, end leaves out trailing spaces and the forced break
// character, while next is where the following line starts, so characters between the two belong
// to no line's boxes. An empty paragraph gives one empty line, which still provides height and a
// caret.
std::vector<LineBreak> break_lines(const ShapedParagraph& p, const ParagraphMetrics& m, double column_width,
                                   bool wrap) {
  const std::size_t n = p.chars.size();
  std::vector<LineBreak> out;
  if (n == 0) {
    out.push_back({0, 0, 0});
    return out;
  }
  const std::vector<std::uint8_t> usable = usable_breaks(p);
  const bool hanging = p.props.hanging_punctuation.value_or(false);
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t start = pos;
    const double line_start = out.empty() ? m.first_line_start : m.margin_left;
    // At least 1 point remains when the margins use up the column, and the 0.01 absorbs rounding
    // in summed advances so that text of exactly the column width does not wrap.
    const double available = base::nan_max(column_width - line_start - m.margin_right, 1.0) + 0.01;
    double x = 0;
    std::optional<std::size_t> candidate;
    std::optional<std::size_t> brk;
    std::optional<LineBreak> forced;
    for (std::size_t i = start; i < n; ++i) {
      const char32_t c = p.chars[i].ch;
      if (c == 0x0A || c == 0x0B) {
        forced = LineBreak{start, i, i + 1};
        break;
      }
      // Recorded before the width test, so a character that overflows can itself begin the next
      // line.
      if (i != start && usable[i]) candidate = i;
      const double advance = c == 0x09 ? tab_advance(p, m, i, line_start + x) : p.chars[i].advance;
      const double after = x + advance;
      if (wrap) {
        // With hanging punctuation on, a comma or full stop that crosses the edge stays on this
        // line and the break comes after it, provided the text before it fitted.
        if (hanging && available >= x && after > available && hanging_punctuation(c) && i != start) {
          brk = i + 1;
          break;
        }
        if (c == 0x09 && i != start && after > available) {
          brk = i;
          break;
        }
        // White space may run past the edge without causing a break. The first character of a line
        // is accepted whatever its width, otherwise a narrow column would never make progress.
        if (after > available && !base::is_white_space(c) && i != start) {
          if (candidate && *candidate > start) {
            brk = *candidate;
          } else {
            // A word wider than the line has no candidate, so it is cut at the nearest usable
            // position going back from the overflow. With 100 available and plain characters of
            // 30, the fourth would reach 120, so the line takes three. If nothing lies behind, the
            // whole cluster stays and the cut comes after it.
            std::optional<std::size_t> back;
            for (std::size_t k = i; k > start; --k) {
              if (usable_at(p, k)) {
                back = k;
                break;
              }
            }
            brk = back ? *back : next_usable(p, i);
          }
          break;
        }
      }
      x = after;
    }
    LineBreak line;
    if (forced) {
      line = *forced;
    } else {
      const std::size_t at = brk.value_or(n);
      line.start = start;
      line.next = at;
      line.end = at;
    }
    // Each pass must consume something, or the outer loop would not end.
    if (line.next <= start) {
      line.next = next_usable(p, start);
      line.end = line.next;
    }
    while (line.end > start && p.chars[line.end - 1].ch == 0x20) --line.end;
    out.push_back(line);
    pos = line.next;
  }
  // A vertical tab at the very end opens one more empty line: a letter plus 0x0B gives the ranges
  // 0 to 1 and 2 to 2. A final line feed does not.
  if (p.chars.back().ch == 0x0B) out.push_back({n, n, n});
  return out;
}

namespace {

// Kashida points of a line: the character that receives the extra width, one per word.
std::vector<std::size_t> kashida_points(const ShapedParagraph& p, std::size_t start, std::size_t end) {
  std::vector<std::size_t> points;
  bool word_has_point = false;
  for (std::size_t i = start; i < end; ++i) {
    const ShapedChar& c = p.chars[i];
    if (base::is_white_space(c.ch)) {
      word_has_point = false;
      continue;
    }
    // Stretching applies to right-to-left letters only, and combining marks are passed over when
    // looking for the pair.
    if (!c.grapheme_start || (c.bidi_level & 1) == 0 || !kashida_before(c.ch)) continue;
    std::size_t j = i + 1;
    while (j < end && !p.chars[j].grapheme_start) ++j;
    if (j >= end) continue;
    const ShapedChar& next = p.chars[j];
    // Both letters must be separate clusters in the same face, and that face must have the tatweel
    // (0x640) that build_line_runs draws in the gap. A ligature offers no gap to fill.
    if (next.cluster_start != j || next.cluster_start == c.cluster_start || next.face != c.face ||
        !kashida_after(next.ch) || c.face >= p.faces.size() || !font_face_has_char(*p.faces[c.face], 0x640)) {
      continue;
    }
    std::size_t last = i;
    for (std::size_t k = i + 1; k < end && p.chars[k].cluster_start == c.cluster_start; ++k) last = k;
    // A later pair in the same word replaces the earlier one, so the stretch lands on the last
    // suitable joint.
    if (word_has_point) {
      points.back() = last;
    } else {
      points.push_back(last);
      word_has_point = true;
    }
  }
  return points;
}

}  // namespace

// Takes ownership of the shaped paragraph, lays out its lines from state.y downwards and leaves
// the state ready for the next one. Horizontal positions are relative to the column.
LaidParagraph layout_paragraph(ShapedParagraph shaped, std::uint64_t paragraph_index, double column_width, bool wrap,
                               double reduction, PlacementState& state) {
  LaidParagraph out;
  out.shaped = std::move(shaped);
  const ShapedParagraph& p = out.shaped;
  if (p.bullet_run && p.bullet_run->face) out.bullet = shape_text_simple(*p.bullet_run->face, p.bullet_run->size, p.bullet_text);
  const ParagraphMetrics m = paragraph_metrics(p, out.bullet);
  const std::vector<LineBreak> breaks = break_lines(p, m, column_width, wrap);
  const model::TextAlign align = p.props.alignment.value_or(model::TextAlign::kLeft);
  const bool rtl = p.right_to_left;
  const std::uint8_t base_level = rtl ? 1 : 0;
  const double C = column_width;

  // 1. Spacing before.
  if (!state.first_paragraph || state.space_first_last) state.pending += spacing_points(p.props.space_before, p.size);
  state.y += state.pending;
  state.first_paragraph = false;

  for (std::size_t li = 0; li < breaks.size(); ++li) {
    const LineBreak& b = breaks[li];
    LaidLine laid;
    TextLine& line = laid.line;
    line.paragraph = paragraph_index;
    line.start = b.start;
    line.end = b.end;
    line.rtl = rtl;
    const bool first_line = li == 0;
    const bool last_line = li + 1 == breaks.size();
    const double line_start = first_line ? m.first_line_start : m.margin_left;
    line.indent = line_start;

    // a. Metrics.
    double ascent = 0, descent = 0, largest = 0;
    bool any = false;
    for (std::size_t i = b.start; i < b.end; ++i) {
      const ShapedChar& c = p.chars[i];
      if (c.run >= p.runs.size() || c.face >= p.faces.size()) continue;
      const ShapedRun& run = p.runs[c.run];
      const FaceHandle& own = p.faces[c.face];
      const auto named = [&](const std::optional<std::string>& t) {
        return t && base::equals_ignore_ascii_case(own->family, *t);
      };
      // A fallback face affects line height only if its family is one the run names; otherwise the
      // run's own face is measured, so a single substituted glyph does not make its line jump.
      const FaceHandle& metric = own == run.face || named(run.ea_typeface) || named(run.cs_typeface) ||
                                         named(run.sym_typeface)
                                     ? own
                                     : run.face;
      const double s = run.size;
      descent = std::max(descent, s * 1.2 * (1 - metric->ascent_share));
      ascent = std::max(ascent, s * 1.2 * metric->ascent_share);
      largest = std::max(largest, s);
      any = true;
    }
    // A line without measurable characters takes its height from the paragraph's own size and
    // face, with an ascent share of 0.8 when there is no face.
    if (!any || largest == 0) {
      const double share = p.face ? p.face->ascent_share : 0.8;
      ascent = p.size * 1.2 * share;
      descent = p.size * 1.2 * (1 - share);
      largest = p.size;
    }
    const double natural = std::max(ascent + descent, largest);
    // b. Height and baseline.
    double h = 0, base_offset = 0;
    const auto& spacing = p.props.line_spacing;
    if (spacing && spacing->unit == model::Spacing::Unit::kPoints) {
      // Exact spacing ignores the font's height and puts the baseline at 0.8 of it. The tail is
      // the space left below the descent, negative when the descent sticks out: h = 20 with
      // descent 6 gives 4 - 6 = -2, which placement_text_height later turns into 2 of extra
      // height.
      h = spacing->value * (1 - reduction);
      base_offset = 0.8 * h;
      laid.tail = std::max(0.2 * h - descent, -h);
    } else {
      if (!spacing) {
        h = (1 - reduction) * natural;
      } else {
        const double pct = spacing->value;
        // The reduction is subtracted from the percentage, but a tenth of the percentage always
        // remains. Spacing 1.0 reduced by 0.2 turns a natural height of 24 into 19.2, and the
        // ascent shrinks by the same factor.
        h = std::max(std::max(pct - reduction, 0.1 * pct), 0.0) * natural;
      }
      const double k = natural > 0 ? h / natural : 1;
      base_offset = k * ascent;
    }
    // c. Vertical place.
    line.top = state.y;
    line.baseline = state.y + base_offset;
    line.bottom = state.y + h;
    state.y += h;

    // d. Advances.
    const std::size_t count = b.end - b.start;
    laid.advances.resize(count);
    laid.kashida.assign(count, 0);
    double x = 0;
    for (std::size_t i = b.start; i < b.end; ++i) {
      const ShapedChar& c = p.chars[i];
      // Tabs are measured again because their width depends on where the line starts. A soft
      // hyphen at the end of a line other than the last gets the width of a real hyphen, which
      // build_line_runs then draws.
      double advance = c.ch == 0x09 ? tab_advance(p, m, i, line_start + x) : c.advance;
      if (c.ch == 0xAD && i + 1 == b.end && !last_line && c.face < p.faces.size() && c.run < p.runs.size()) {
        advance = shape_text_simple(*p.faces[c.face], p.runs[c.run].size, "-").advance;
      }
      laid.advances[i - b.start] = advance;
      x += advance;
    }
    double W = 0;
    for (double a : laid.advances) W += a;
    // e. Extra.
    const double extra = base::nan_max(base::nan_max(C - line_start - m.margin_right, 0.0) - W, 0.0);
    // f. Justification.
    bool justified = false;
    // Distributed text stretches the gaps between characters, on the last line too: 12 extra over
    // 5 characters adds 3 to the first four. A lone character has no gap and is centred below.
    if (align == model::TextAlign::kDistributed) {
      if (count >= 2 && extra > 0) {
        for (std::size_t k = 0; k + 1 < count; ++k) laid.advances[k] += extra / static_cast<double>(count - 1);
        justified = true;
      } else if (count >= 2) {
        justified = true;
      }
    } else if (wrap && extra > 0 && !last_line &&
               (align == model::TextAlign::kJustified || align == model::TextAlign::kJustifiedLow)) {
      // Low justification tries kashidas first and falls back to widening spaces when the line has
      // no suitable joint. The share is stored separately as well, so the drawing step knows how
      // much of the advance to fill.
      if (align == model::TextAlign::kJustifiedLow) {
        const auto points = kashida_points(p, b.start, b.end);
        if (!points.empty()) {
          const double share = extra / static_cast<double>(points.size());
          for (std::size_t pt : points) {
            laid.advances[pt - b.start] += share;
            laid.kashida[pt - b.start] += share;
          }
          justified = true;
        }
      }
      if (!justified) {
        std::size_t spaces = 0;
        for (std::size_t i = b.start; i < b.end; ++i) spaces += p.chars[i].ch == 0x20;
        if (spaces > 0) {
          for (std::size_t i = b.start; i < b.end; ++i) {
            if (p.chars[i].ch == 0x20) laid.advances[i - b.start] += extra / static_cast<double>(spaces);
          }
          justified = true;
        }
      }
    }
    W = 0;
    for (double a : laid.advances) W += a;
    // g. Alignment.
    const double L = rtl ? m.margin_right : line_start;
    const double R = rtl ? line_start : m.margin_right;
    double lx = L;
    if (!justified) {
      switch (align) {
        case model::TextAlign::kCenter: lx = (C - R - L - W) * 0.5 + L; break;
        case model::TextAlign::kRight: lx = C - R - W; break;
        case model::TextAlign::kDistributed: lx = extra * 0.5 + L; break;
        case model::TextAlign::kJustified:
        case model::TextAlign::kJustifiedLow: lx = rtl ? C - R - W : line_start; break;
        default: lx = L; break;
      }
    }
    // h. Levels and visual order.
    line.levels.resize(count);
    for (std::size_t i = b.start; i < b.end; ++i) line.levels[i - b.start] = p.chars[i].bidi_level;
    // Going backwards, white space and formatting characters at the line's end or before a
    // separator return to the paragraph level. Without this, a trailing space could land in the
    // middle of a mixed-direction line.
    bool trailing = true;
    for (std::size_t k = count; k-- > 0;) {
      const BidiClass cls = bidi_class(p.chars[b.start + k].ch);
      if (cls == BidiClass::B || cls == BidiClass::S) {
        line.levels[k] = base_level;
        trailing = true;
      } else if (trailing && trailing_resettable(cls)) {
        line.levels[k] = base_level;
      } else {
        trailing = false;
      }
    }
    std::vector<std::size_t> order(count);
    for (std::size_t k = 0; k < count; ++k) order[k] = k;
    if (count > 0) {
      std::uint8_t highest = 0, lowest_odd = 255;
      for (std::uint8_t l : line.levels) {
        highest = std::max(highest, l);
        if (l & 1) lowest_odd = std::min(lowest_odd, l);
      }
      // Reverses each stretch at or above a level, from the highest level down to the lowest odd
      // one. Levels 0 1 2 2 1 first give the order 0 1 3 2 4, then 0 4 2 3 1. A line with no odd
      // level keeps its logical order.
      for (int level = highest; level >= lowest_odd && level > 0; --level) {
        std::size_t k = 0;
        while (k < count) {
          if (line.levels[order[k]] < level) {
            ++k;
            continue;
          }
          std::size_t e = k;
          while (e < count && line.levels[order[e]] >= level) ++e;
          std::reverse(order.begin() + static_cast<std::ptrdiff_t>(k), order.begin() + static_cast<std::ptrdiff_t>(e));
          k = e;
        }
      }
    }
    // i. Positions.
    line.char_boxes.assign(count, {0.0, 0.0});
    double px = lx;
    laid.visual.reserve(count);
    // Walks in visual order but stores each box under its logical index, as the other
    // per-character arrays do.
    for (std::size_t k : order) {
      line.char_boxes[k] = {px, px + laid.advances[k]};
      px += laid.advances[k];
      laid.visual.push_back(b.start + k);
    }
    line.left = lx;
    line.right = lx + W;
    line.boundaries.resize(count);
    for (std::size_t k = 0; k < count; ++k) line.boundaries[k] = p.chars[b.start + k].grapheme_start;
    if (count == 0) {
      line.caret_x.push_back(rtl ? line.right : line.left);
    } else {
      line.caret_x.reserve(count + 1);
      // Each caret stands at the edge where its character begins in reading direction, the right
      // edge for odd levels. One more is added for the far edge of the last character, so a line
      // has count + 1 carets.
      for (std::size_t k = 0; k < count; ++k) {
        line.caret_x.push_back(line.levels[k] & 1 ? line.char_boxes[k].second : line.char_boxes[k].first);
      }
      line.caret_x.push_back(line.levels[count - 1] & 1 ? line.char_boxes[count - 1].first
                                                        : line.char_boxes[count - 1].second);
    }
    // j. Bullet.
    if (first_line && p.bullet_run) {
      laid.has_bullet = true;
      double bx = m.bullet_start;
      const bool moves = align == model::TextAlign::kCenter || (align == model::TextAlign::kRight && !rtl) ||
                         (align == model::TextAlign::kLeft && rtl);
      if (moves) {
        // When alignment moves the text away from its starting edge, the bullet travels the same
        // distance. The offset is counted from the reading side and mirrored afterwards: in a 300
        // wide right-to-left column, a bullet at 0 of width 10 lands at 290.
        const double shift = rtl ? C - line_start - (lx + W) : lx - line_start;
        bx = p.chars.empty() ? shift + m.first_line_start - m.bullet_width : m.bullet_start + shift;
      }
      if (rtl) bx = C - bx - m.bullet_width;
      laid.bullet_x = bx;
    }
    state.last_tail = laid.tail;
    out.lines.push_back(std::move(laid));
  }
  // 3. Spacing after.
  state.pending = spacing_points(p.props.space_after, p.size);
  return out;
}

double placement_text_height(const PlacementState& state) {
  return (state.space_first_last ? state.pending : 0) + base::nan_max(state.y - state.last_tail, 0.0);
}

// Moves a placed line without laying it out again. The bullet follows through laid.dx, which
// build_line_runs adds to bullet_x, so bullet_x itself must stay unchanged.
void shift_line(LaidLine& laid, double dx, double dy) {
  TextLine& line = laid.line;
  if (dx != 0) {
    for (double& x : line.caret_x) x += dx;
    for (auto& [l, r] : line.char_boxes) {
      l += dx;
      r += dx;
    }
    line.left += dx;
    line.right += dx;
    laid.dx += dx;
  }
  if (dy != 0) {
    line.top += dy;
    line.baseline += dy;
    line.bottom += dy;
  }
}

void build_line_runs(const LaidParagraph& paragraph, const LaidLine& laid, const TextLayoutOptions& options,
                     TextLayout& out) {
  const ShapedParagraph& p = paragraph.shaped;
  const TextLine& line = laid.line;
  // 1. Bullet.
  if (laid.has_bullet && p.bullet_run) {
    const ShapedRun& br = *p.bullet_run;
    GlyphRun run;
    run.face = br.face;
    run.size = br.size;
    run.color = br.color;
    run.fill_alpha = br.fill_alpha;
    run.paragraph = line.paragraph;
    for (const auto& [glyph, gx] : paragraph.bullet.glyphs) {
      run.glyphs.push_back(PlacedGlyph{laid.dx + laid.bullet_x + gx, glyph, line.baseline});
    }
    // The bullet of a paragraph without text goes to a separate list, unless a colour override is
    // in force.
    if (!p.chars.empty() || options.color_override) {
      out.runs.push_back(std::move(run));
    } else {
      out.empty_paragraph_runs.push_back(std::move(run));
    }
  }
  // 2-7. The characters in visual order.
  std::optional<GlyphRun> current;
  std::size_t current_run = 0;
  std::size_t current_face = 0;
  bool current_small = false;
  const auto flush = [&] {
    if (current) out.runs.push_back(std::move(*current));
    current.reset();
  };
  // Neighbours on screen share a glyph run until the source run, face, small-capital state or
  // orientation changes. A character whose run or face index is out of range draws nothing but
  // keeps its box.
  for (std::size_t i : laid.visual) {
    const ShapedChar& c = p.chars[i];
    if (c.run >= p.runs.size() || c.face >= p.faces.size()) continue;
    const std::size_t k = i - line.start;
    const auto [left, right] = line.char_boxes[k];
    const ShapedRun& run = p.runs[c.run];
    const bool small = is_small_caps_char(run, c.ch);
    const bool upright = c.upright != 0;
    if (!current || current_run != c.run || current_face != c.face || current_small != small ||
        current->upright != upright) {
      flush();
      // Raised or lowered text is drawn at 0.66 of its size and small capitals at 0.8, and the two
      // multiply: 20 becomes 13.2, then 10.56.
      double g = run.baseline != 0 ? 0.66 * run.size : run.size;
      if (small) g *= 0.8;
      GlyphRun fresh;
      fresh.face = p.faces[c.face];
      fresh.size = g;
      fresh.paragraph = line.paragraph;
      fresh.first_char = i;
      fresh.end_char = i + 1;
      fresh.upright = upright;
      fresh.color = run.color;
      fresh.fill_alpha = run.fill_alpha;
      fresh.gradient = run.gradient;
      fresh.outline = run.outline;
      fresh.shadow = run.shadow;
      fresh.glow = run.glow;
      fresh.synthetic_bold = run.synthetic_bold;
      fresh.synthetic_italic = run.synthetic_italic;
      fresh.width_scale = p.faces[c.face] == run.face ? run.width_scale : 1.0;
      fresh.has_hyperlink = run.has_hyperlink;
      current = std::move(fresh);
      current_run = c.run;
      current_face = c.face;
      current_small = small;
    }
    GlyphRun& gr = *current;
    // Right-to-left text is visited from high to low indices, so the character range has to grow
    // at both ends.
    gr.first_char = std::min<std::uint64_t>(gr.first_char, i);
    gr.end_char = std::max<std::uint64_t>(gr.end_char, i + 1);
    // y grows downwards, so a positive baseline shift raises the text; it is a fraction of the
    // full run size, not of the reduced one.
    const double baseline = line.baseline - run.baseline * run.size;
    const FontFace& face = *p.faces[c.face];
    // 4. A shown soft hyphen.
    if (c.ch == 0xAD && right - left > 0.01) {
      gr.glyphs.push_back(PlacedGlyph{left, font_face_glyph_for_char(face, '-'), baseline});
      gr.clusters.emplace_back(i, c.ch);
    }
    // 5. The cluster's glyphs, after any kashida.
    if (c.cluster_start == i && !c.glyphs.empty()) {
      double K = 0;
      double X = left;
      for (std::size_t j = i; j < line.end && p.chars[j].cluster_start == i; ++j) {
        K += laid.kashida[j - line.start];
        X = std::min(X, line.char_boxes[j - line.start].first);
      }
      if (K > 0 && font_face_has_char(face, 0x640)) {
        const std::uint32_t tatweel = font_face_glyph_for_char(face, 0x640);
        const double a = gr.size * font_face_glyph_advance(face, tatweel) / std::max(face.units_per_em, 1.0);
        if (a > 0) {
          // Enough tatweels are drawn to cover K, the last pulled back to end flush. For K = 10
          // and a = 4 there are three, at offsets 0, 4 and 6. The count is capped at 256.
          const auto n = std::clamp<std::uint64_t>(base::saturating_cast<std::uint64_t>(std::ceil(K / a)), 1, 256);
          for (std::uint64_t t = 0; t < n; ++t) {
            gr.glyphs.push_back(
                PlacedGlyph{X + std::min(static_cast<double>(t) * a, std::max(K - a, 0.0)), tatweel, baseline});
            gr.clusters.emplace_back(i, c.ch);
          }
        }
      }
      for (const PlacedGlyph& g : c.glyphs) {
        gr.glyphs.push_back(PlacedGlyph{X + K + g.x, g.glyph_id, baseline + g.y});
        gr.clusters.emplace_back(i, c.ch);
      }
    }
    // 6. Decorations.
    if (right - left > 0) {
      DecoratedChar d;
      d.left = left;
      d.right = right;
      // The line's baseline is passed without the run's shift. Visual order matters here, since
      // add_char_decorations merges with the most recent records.
      d.baseline = line.baseline;
      d.line_top = line.top;
      d.line_bottom = line.bottom;
      d.paragraph = line.paragraph;
      d.white_space = base::is_white_space(c.ch);
      add_char_decorations(out.decorations, run, d);
    }
  }
  flush();
}

}  // namespace quarvelin::fonts
