/*
 * Turns the highlight, underline and strike of shaped characters into rectangles and waves.
 * Characters are added one at a time, and each new piece extends a matching earlier one where it
 * can, so a run of text yields one long decoration instead of many short ones. The segment
 * functions later expand a finished decoration into geometry by its kind: 0 is a solid bar, 1 is
 * dashed and 2 is a wave. Merging first matters, since it lets a dash or wave pattern run on
 * across characters.
 */
#include "slide-editor/fonts/text/decorations.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/num.h"
#include "slide-editor/fonts/fontdb/queries.h"

namespace quarvelin::fonts {
namespace {

// Patterns alternate drawn and blank lengths, in multiples of the line's thickness. Each needs an
// even number of entries, because the drawing loop tells dash from gap by the parity of a running
// step.
constexpr double kPattern0[] = {1, 1};
constexpr double kPattern1[] = {3, 2};
constexpr double kPattern2[] = {6, 2};
constexpr double kPattern3[] = {3, 2, 1, 2};
constexpr double kPattern4[] = {3, 2, 1, 2, 1, 2};

std::span<const double> dash_pattern_of(std::uint8_t dash) {
  switch (dash) {
    case 1: return kPattern1;
    case 2: return kPattern2;
    case 3: return kPattern3;
    case 4: return kPattern4;
    default: return kPattern0;
  }
}

bool near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

void add_merged(std::vector<TextDecoration>& out, const TextDecoration& d) {
  // One character can add several pieces, so the piece to extend may not be the last. With a
  // double underline, the upper bar of the next character finds its partner two entries back.
  const std::size_t look = std::min<std::size_t>(out.size(), 4);
  for (std::size_t k = 0; k < look; ++k) {
    TextDecoration& prev = out[out.size() - 1 - k];
    if (prev.color != d.color || prev.behind_text != d.behind_text || prev.kind != d.kind) continue;
    if (d.kind == 1 && prev.dash != d.dash) continue;
    if (d.kind == 2 && (prev.stroke_width != d.stroke_width || prev.wave_length != d.wave_length)) continue;
    // Pieces must sit at the same height, and the new one must start where the old one ends,
    // within 0.5. Characters therefore merge when they are added from left to right.
    if (!near(prev.y0, d.y0, 0.01) || !near(prev.y1, d.y1, 0.01) || !near(prev.x1, d.x0, 0.5)) continue;
    prev.x1 = d.x1;
    return;
  }
  out.push_back(d);
}

}  // namespace

std::optional<DashSegments> dash_segments(const TextDecoration& d) {
  if (d.kind != 2) return std::nullopt;
  DashSegments out;
  out.stroke_width = std::max(d.stroke_width, 0.01);
  const double step = base::nan_max(0.5 * d.wave_length, 0.1);
  const double span = base::nan_max(d.x1 - d.x0, 0.0);
  // Points are half a wave apart and alternate between y0 and y1. From 0 to 10 with wave length 8,
  // the step is 4 and n is 3, giving x at 0, 4, 8 and 10, the last cut to the end. The cap bounds
  // the memory for extreme widths.
  const auto n = std::min<std::uint64_t>(base::saturating_cast<std::uint64_t>(std::ceil(span / step)), 20'000);
  out.points.reserve(n + 1);
  for (std::uint64_t i = 0; i <= n; ++i) {
    out.points.emplace_back(std::min(d.x0 + static_cast<double>(i) * step, d.x1), i % 2 == 0 ? d.y0 : d.y1);
  }
  return out;
}

std::vector<std::array<double, 4>> dash_pattern_segments(const TextDecoration& d) {
  if (d.kind == 0) return {{d.x0, d.y0, d.x1, d.y1}};
  // A wave is reduced to a flat bar of its stroke width, at the middle of its height.
  if (d.kind != 1) {
    const double m = (d.y0 + d.y1) / 2;
    return {{d.x0, m - d.stroke_width / 2, d.x1, m + d.stroke_width / 2}};
  }
  std::vector<std::array<double, 4>> out;
  const auto pattern = dash_pattern_of(d.dash);
  // The floor keeps x moving forward when the bar has no height.
  const double unit = base::nan_max(d.y1 - d.y0, 0.1);
  double x = d.x0;
  for (std::size_t step = 0; x < d.x1 && out.size() < 10'000; ++step) {
    const double length = pattern[step % pattern.size()] * unit;
    // The last dash is cut at the end: pattern 3, 2 with unit 1 from 0 to 7 gives 0 to 3 and 5 to
    // 7.
    if (step % 2 == 0) out.push_back({x, d.y0, std::min(x + length, d.x1), d.y1});
    x += length;
  }
  return out;
}

std::optional<std::pair<double, double>> char_anchor_point(const GlyphRun& run, std::uint32_t glyph, double x,
                                                            double y) {
  if (!run.upright || !run.face) return std::nullopt;
  const double a = font_face_glyph_advance(*run.face, glyph);
  const double g = run.size;
  // Half the glyph's advance to the right and 0.38 of the size above y. Advance 1000 of 1000 units
  // at size 20 from (100, 50) gives (110, 42.4).
  return std::pair{x + a * g / std::max(run.face->units_per_em, 1.0) * 0.5, y - 0.38 * g};
}

void add_char_decorations(std::vector<TextDecoration>& out, const ShapedRun& run, const DecoratedChar& c) {
  // Written as a negation so that a NaN width is turned away along with zero and negative ones.
  if (!(c.right - c.left > 0)) return;
  const double upem = run.face ? std::max(run.face->units_per_em, 1.0) : 1.0;
  const double k = run.size / upem;
  const double b = c.baseline;
  if (run.highlight) {
    TextDecoration d;
    d.x0 = c.left;
    d.x1 = c.right;
    d.y0 = c.line_top;
    d.y1 = c.line_bottom;
    d.paragraph = c.paragraph;
    d.color = *run.highlight;
    d.behind_text = true;
    add_merged(out, d);
  }
  const bool underlined = run.underline_kind != kNoUnderline;
  // Comes after the highlight, so highlighted spaces are still covered. A space without an
  // underline gets no strike either.
  if (c.white_space && !underlined) return;
  if (underlined && run.face) {
    const double t = std::max(run.face->underline_thickness * k, 0.5);
    const double p = run.face->underline_position * k;
    TextDecoration d;
    d.x0 = c.left;
    d.x1 = c.right;
    d.paragraph = c.paragraph;
    d.color = run.underline_color;
    // Offsets are from the baseline, positive downwards. The kind and its settings must be in d
    // before the call, because each piece is added from d as it stands.
    const auto piece = [&](double y0, double y1) {
      d.y0 = b + y0;
      d.y1 = b + y1;
      add_merged(out, d);
    };
    switch (run.underline_kind) {
      case 3:
        // With t = 1, the two bars are 0.55 thick and 0.9 apart.
        piece(p - t, p - 0.45 * t);
        piece(p + 0.45 * t, p + t);
        break;
      case 4:
        piece(p - t, p + 0.55 * t);
        break;
      case 0:
        d.kind = 1;
        d.dash = run.underline_pattern;
        piece(p, p + t);
        break;
      case 1:
        d.kind = 1;
        d.dash = run.underline_pattern;
        piece(p - t, p + 0.55 * t);
        break;
      case 6:
        d.kind = 2;
        d.stroke_width = std::max(0.15 * t, 0.4) * (run.underline_pattern == 1 ? 2 : 1);
        d.wave_length = 3.9 * t;
        piece(p - 0.6 * t, p + 1.1 * t);
        break;
      default:
        piece(p, p + t);
        break;
    }
  }
  if (run.strike != kNoStrike && run.face && (!c.white_space || underlined)) {
    const double t = std::max(run.face->strikeout_thickness * k, 0.5);
    const double y0 = b - run.face->strikeout_position * k;
    TextDecoration d;
    d.x0 = c.left;
    d.x1 = c.right;
    d.y0 = y0;
    d.y1 = y0 + t;
    d.paragraph = c.paragraph;
    d.color = run.color;
    add_merged(out, d);
    // The second bar lies above the first, with a gap of one thickness between them.
    if (run.strike == 2) {
      d.y0 = y0 - 2 * t;
      d.y1 = y0 - t;
      add_merged(out, d);
    }
  }
}

}  // namespace quarvelin::fonts
