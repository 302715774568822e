// EMF+ text: strings laid out in their rectangle with estimated character widths, and driver
// strings placed at their glyph positions.
#include <algorithm>
#include <cmath>

#include "slide-editor/metafile/emfplus.h"
#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/text_decode.h"

namespace quarvelin::metafile {

// Gives the font for drawing and, through `em_out` when not null, the same em size as a positive
// number. Unit 0 keeps the size as it is; the others divide by `page_scale` after any conversion
// through `dpi`. For example, size 12 in unit 3 at 96 dpi and page scale 2 gives 12 * (96 / 72) /
// 2 = 8, so `height` is -8.
FontSpec plus_font_style(double dpi, double page_scale, const PlusFont& font, float* em_out) {
  const double m = font.em_size, p = page_scale;
  double e = 0;
  switch (font.size_unit) {
    case 0: e = m; break;
    case 3: e = m * (dpi / 72) / p; break;
    case 4: e = m * dpi / p; break;
    case 5: e = m * (dpi / 300) / p; break;
    case 6: e = m * (dpi / 25.4) / p; break;
    default: e = m / p; break;
  }
  // `std::clamp` lets NaN through, so NaN (0 / 0 with a zero page scale) is turned into 0 first.
  // An infinite size becomes 1,000,000 and a negative one 0, which keeps the cast to float in
  // range.
  const auto em = static_cast<float>(std::isnan(e) ? 0.0 : std::clamp(e, 0.0, 1'000'000.0));
  if (em_out != nullptr) *em_out = em;
  FontSpec f;
  f.face = font.family;
  f.height = -em;
  f.width = 0;
  f.weight = (font.style & 1) != 0 ? 700 : 400;
  f.italic = (font.style & 2) != 0;
  f.underline = (font.style & 4) != 0;
  f.strike_out = (font.style & 8) != 0;
  f.charset = 0;
  f.escapement = 0;
  return f;
}

// Estimated advance of one UTF-16 unit as a fraction of the em; no font is measured. The narrow
// and wide letters must be tested before the A to Z range, or `I`, `M` and `W` would get 0.62.
double char_width_factor(std::uint16_t unit) {
  // Each surrogate half counts as `x`, so a pair takes 2 * 0.52 = 1.04 em. Without this each half
  // would reach the last line as 1.0 and the pair would take 2 em.
  if (unit >= 0xD800 && unit <= 0xDFFF) unit = u'x';
  switch (unit) {
    case u' ': case u'!': case u'\'': case u',': case u'.': case u':': case u';': case u'I': case u'f': case u'i':
    case u'j': case u'l': case u'r': case u't': case u'|':
      return 0.3;
    case u'M': case u'W': case u'm': case u'w': return 0.85;
    default: break;
  }
  if ((unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z')) return 0.62;
  return unit < 0x2E80 ? 0.52 : 1.0;
}

namespace {

using Line = std::vector<std::uint16_t>;

void trim_trailing_spaces(Line& line) {
  while (!line.empty() && line.back() == u' ') line.pop_back();
}

}  // namespace

std::vector<Line> wrap_paragraph(std::span<const std::uint16_t> units, double width, double em) {
  // The negated comparison also catches a NaN em. The paragraph then comes back as one line with
  // its trailing spaces kept.
  if (!(em > 0) || !std::isfinite(width)) return {Line(units.begin(), units.end())};
  std::vector<Line> lines;
  Line current;
  double d = 0, c = 0;
  const auto w_of = [em](std::uint16_t u) { return char_width_factor(u) * em; };
  std::size_t pos = 0;
  while (pos < units.size()) {
    // The next chunk: up to and including the first space, or the rest.
    std::size_t end = pos;
    while (end < units.size() && units[end] != u' ') ++end;
    if (end < units.size()) ++end;
    std::size_t last_non_space = pos;
    // A chunk is blank when it is a single space, as happens for the second and later spaces of a
    // run.
    bool blank = true;
    for (std::size_t i = pos; i < end; ++i) {
      if (units[i] != u' ') last_non_space = i, blank = false;
    }
    double e = 0, sp = 0;
    for (std::size_t i = pos; i < end; ++i) {
      if (!blank && i <= last_non_space) {
        e += w_of(units[i]);
      } else {
        sp += w_of(units[i]);
      }
    }
    // A blank chunk leaves the width at `d`, so spaces may hang past the edge without starting a
    // new line.
    const double l = blank ? d : d + c + e;
    if (l <= width || (current.empty() && e <= width)) {
      current.insert(current.end(), units.begin() + static_cast<std::ptrdiff_t>(pos),
                     units.begin() + static_cast<std::ptrdiff_t>(end));
      // A further space adds to the pending ones. A word replaces them, because the earlier spaces
      // are already counted in `l`.
      c = blank ? c + sp : sp;
      d = l;
    } else {
      if (!current.empty()) {
        trim_trailing_spaces(current);
        lines.push_back(std::move(current));
        current.clear();
        c = d = 0;
      }
      // The chunk starts a fresh line here and is placed unit by unit, so a word wider than the
      // line is split. With em 10 and width 12, "aaaaa" becomes "aa", "aa", "a".
      for (std::size_t i = pos; i < end; ++i) {
        const std::uint16_t u = units[i];
        const bool space = u == u' ';
        const double o = space ? d : d + c + w_of(u);
        // Requiring a non-empty line puts at least one unit on each line, even when that unit
        // alone is wider than `width`.
        if (o > width && !current.empty()) {
          lines.push_back(std::move(current));
          current = {u};
          if (space) {
            c = w_of(u), d = 0;
          } else {
            c = 0, d = w_of(u);
          }
        } else {
          current.push_back(u);
          if (space) {
            c += w_of(u);
          } else {
            c = 0, d = o;
          }
        }
      }
    }
    pos = end;
  }
  // The last line is added even when empty, so an empty paragraph still takes up one line.
  trim_trailing_spaces(current);
  lines.push_back(std::move(current));
  return lines;
}

// Splits at line feeds and drops carriage returns, so CR LF is one break and a lone CR is none.
// The result has at least one line, and a final line feed adds an empty one: "a\n" gives "a" and
// "".
std::vector<Line> wrap_string_lines(std::span<const std::uint16_t> text, bool wrap, double width, double em) {
  std::vector<Line> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < text.size() && text[end] != 0x000A) ++end;
    Line paragraph;
    for (std::size_t i = start; i < end; ++i) {
      if (text[i] != 0x000D) paragraph.push_back(text[i]);
    }
    if (wrap) {
      auto wrapped = wrap_paragraph(paragraph, width, em);
      for (auto& l : wrapped) lines.push_back(std::move(l));
    } else {
      lines.push_back(std::move(paragraph));
    }
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

// Differences in x between neighbours, one fewer than the positions: 0, 12, 20 gives 12, 8.
std::vector<float> advances_from_positions(std::span<const PointD> positions) {
  std::vector<float> out;
  for (std::size_t i = 1; i < positions.size(); ++i) out.push_back(static_cast<float>(positions[i].x - positions[i - 1].x));
  return out;
}

namespace {

// The low byte of `flags` picks the object slot. The result is null for a slot out of range, empty
// or holding another kind of object, and otherwise points into `st`, so it must not be kept once
// that slot changes.
const PlusFont* font_at(const EmfPlusState& st, std::uint16_t flags) {
  const std::uint32_t id = flags & 0xFF;
  if (id >= kPlusObjectSlots || !st.objects[id]) return nullptr;
  return std::get_if<PlusFont>(&*st.objects[id]);
}

}  // namespace

// Reads the brush at 0, format slot at 4, length at 8, rectangle at 12 and text from 28, and
// checks all of it before drawing. Each non-empty line is then drawn by its own call.
void emfplus_draw_string(EmfPlusState& st, PlayerState& s, std::uint16_t flags, std::span<const std::uint8_t> data) {
  const ByteReader r(data);
  const PlusFont* font = font_at(st, flags);
  if (font == nullptr || r.size() < 4) return;
  const auto brush = resolve_plus_brush(st, flags, r.u32(0));
  if (!brush || r.size() < 8) return;
  std::uint32_t f = 0, a = 0, v = 0;
  // Without a usable format the three values stay 0: wrapped, clipped and aligned to the left and
  // top.
  if (const std::uint32_t format_id = r.u32(4); format_id < kPlusObjectSlots && st.objects[format_id]) {
    if (const auto* format = std::get_if<PlusStringFormat>(&*st.objects[format_id])) {
      f = format->flags, a = format->alignment, v = format->line_alignment;
    }
  }
  if (r.size() < 28) return;
  const double x = r.f32(12), y = r.f32(16), w = r.f32(20), h = r.f32(24);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
  // The cap bounds the allocation below, and the 64-bit type keeps `2 * length` from wrapping.
  const std::uint64_t length = std::min(r.u32(8), kPlusMaxTextUnits);
  if (!r.has(28, 2 * length)) return;
  std::vector<std::uint16_t> text(static_cast<std::size_t>(length));
  for (std::uint64_t i = 0; i < length; ++i) text[i] = r.u16(28 + 2 * i);

  float em = 0;
  const FontSpec spec = plus_font_style(st.dpi, st.page_scale, *font, &em);
  const double e = em;
  const bool wrap = (f & 0x1000) == 0 && w > 0;
  const auto lines = wrap_string_lines(text, wrap, w, e);
  const double n = static_cast<double>(lines.size()), line_height = 1.2 * e;
  double anchor_x = x;
  std::uint32_t h_align = 0;
  // The anchor and the alignment value must change together: the right edge goes with 2 and the
  // centre with 6.
  if (a == 2) {
    anchor_x = x + w, h_align = 2;
  } else if (a == 1) {
    anchor_x = x + w * 0.5, h_align = 6;
  }
  // Places the whole block of lines. With y = 100, h = 50, em 10 and two lines the block is 24
  // high, so it starts at 126 for 2 and at 113 for 1.
  double y0 = y;
  if (v == 2) {
    y0 = y + h - n * line_height;
  } else if (v == 1) {
    y0 = y + (h - n * line_height) * 0.5;
  }
  std::optional<ClipRect> clip;
  if (h > 0 && w > 0 && (f & 0x4000) == 0) clip = ClipRect{x, y, x + w, y + h};
  const Color colour = brush_single_colour(*brush);
  const PlusDrawContext ctx = emfplus_context(st);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A skipped empty line still uses up its index, so the lines below keep their place.
    if (lines[i].empty()) continue;
    double ref_y = y0 + static_cast<double>(i) * line_height;
    std::uint32_t align = h_align;
    // A single bottom-aligned line is anchored on the bottom edge itself, so its place does not
    // depend on the estimated line height.
    if (lines.size() == 1 && v == 2) ref_y = y + h, align |= 8;
    plus_draw_text(s, ctx, PlusMatrix{},
                   PlusTextRequest{{anchor_x, ref_y}, decode_utf16_text(lines[i], {}).text, {}, spec, colour, align,
                                   clip});
  }
}

// Every offset after the header follows from the count `n`: units from 16, positions of 8 bytes
// each from 16 + 2n, and the optional matrix at 16 + 10n.
void emfplus_draw_driver_string(EmfPlusState& st, PlayerState& s, std::uint16_t flags,
                                std::span<const std::uint8_t> data) {
  const ByteReader r(data);
  const PlusFont* font = font_at(st, flags);
  if (font == nullptr || r.size() < 4) return;
  const auto brush = resolve_plus_brush(st, flags, r.u32(0));
  if (!brush || r.size() < 16) return;
  const std::uint32_t options = r.u32(4);
  const bool matrix_present = r.u32(8) != 0;
  const std::uint64_t n = std::min(r.u32(12), kPlusMaxTextUnits);
  if (!r.has(16, 2 * n)) return;
  std::vector<std::uint16_t> glyphs(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) glyphs[i] = r.u16(16 + 2 * i);
  std::vector<std::uint16_t> units;
  // With bit 1 clear the units are glyph numbers, which must be turned into text through the font
  // family; if that fails, nothing is drawn. With it set they are already text.
  if ((options & 1) == 0) {
    auto mapped = driver_glyphs_to_text(font->family, glyphs);
    if (!mapped) return;
    units = std::move(*mapped);
  } else {
    units = std::move(glyphs);
  }
  const auto positions = read_plus_points(data, 16 + 2 * n, n, false);
  if (!positions || positions->size() != n) return;
  PlusMatrix extra;
  if (matrix_present) {
    const auto m = read_plus_matrix(data, 16 + 10 * n);
    if (!m) return;
    extra = *m;
  }
  float em = 0;
  const FontSpec spec = plus_font_style(st.dpi, st.page_scale, *font, &em);
  // Needed before `(*positions)[0]` is read below.
  if (n == 0) return;
  std::vector<float> advances;
  if ((options & 4) == 0) {
    advances = advances_from_positions(*positions);
    // The last glyph has no successor, so it repeats the advance before it: x of 0, 12, 20 gives
    // 12, 8, 8. A lone glyph gets half an em.
    advances.push_back(advances.empty() ? em * 0.5f : advances.back());
  }
  auto decoded = decode_utf16_text(units, advances);
  plus_draw_text(s, emfplus_context(st), extra,
                 PlusTextRequest{(*positions)[0], std::move(decoded.text), std::move(decoded.advances), spec,
                                 brush_single_colour(*brush), 24, std::nullopt});
}

}  // namespace quarvelin::metafile
