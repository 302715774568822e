/*
 * Fills a path with a two-colour 8 x 8 preset pattern. pattern_tile looks the preset up in a table
 * of 64-bit masks and expands the mask into premultiplied RGBA pixels; pattern_fill_paint repeats
 * that tile over the path. The paint transform undoes the shape's own rotation, skew and position,
 * so the pattern stays upright on the device while its size still follows the shape's scale.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "base/num.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render {

namespace {

struct PatternPreset {
  std::string_view name;
  std::uint64_t mask;  // row y is byte y from the low end; column x is bit 7 - x
};

constexpr std::array<PatternPreset, 54> kPatterns = {{
    {"pct5", 0x0000000800000080},      {"pct10", 0x0008008000080080},     {"pct20", 0x0022008800220088},
    {"pct25", 0x2288228822882288},     {"pct30", 0x11aa44aa11aa44aa},     {"pct40", 0x15aa55aa51aa55aa},
    {"pct50", 0x55aa55aa55aa55aa},     {"pct60", 0x55bb55ee55bb55ee},     {"pct70", 0xdd77dd77dd77dd77},
    {"pct75", 0xffddff77ffddff77},     {"pct80", 0xfffeffeffffeffef},     {"pct90", 0x7ffffffff7ffffff},
    {"horz", 0x00000000000000ff},      {"vert", 0x8080808080808080},      {"ltHorz", 0x000000ff000000ff},
    {"ltVert", 0x8888888888888888},    {"dkHorz", 0x0000ffff0000ffff},    {"dkVert", 0xcccccccccccccccc},
    {"narHorz", 0x00ff00ff00ff00ff},   {"narVert", 0x5555555555555555},   {"dashHorz", 0x0000000f000000f0},
    {"dashVert", 0x0808080880808080},  {"cross", 0x80808080808080ff},     {"dnDiag", 0x0102040810204080},
    {"upDiag", 0x8040201008040201},    {"ltDnDiag", 0x1122448811224488},  {"ltUpDiag", 0x8844221188442211},
    {"dkDnDiag", 0x993366cc993366cc},  {"dkUpDiag", 0x99cc663399cc6633},  {"wdDnDiag", 0x83070e1c3870e0c1},
    {"wdUpDiag", 0xc1e070381c0e0783},  {"dashDnDiag", 0x0000112244880000}, {"dashUpDiag", 0x0000884422110000},
    {"diagCross", 0x8142241818244281}, {"smCheck", 0x9966669999666699},   {"lgCheck", 0x0f0f0f0ff0f0f0f0},
    {"smGrid", 0x888888ff888888ff},    {"lgGrid", 0x80808080808080ff},    {"dotGrid", 0x00800080008000aa},
    {"smConfetti", 0x0420011002400880}, {"lgConfetti", 0x8d0cc0d81b0330b1}, {"horzBrick", 0x080808ff808080ff},
    {"diagBrick", 0x8142241808040201}, {"solidDmnd", 0x0010387cfe7c3810}, {"openDmnd", 0x0182442810284482},
    {"dotDmnd", 0x0022000800220080},   {"plaid", 0xf0f0f0f055aa55aa},     {"sphere", 0xf8f898778f8f8977},
    {"weave", 0x5122148845225488},     {"divot", 0x8001800010081000},     {"shingle", 0x0101020c30488403},
    {"wave", 0xc0251800c0251800},      {"trellis", 0x99ff66ff99ff66ff},   {"zigZag", 0x1824428118244281},
}};

// Alpha is rounded first and the channels are scaled by the rounded value, so no channel can
// exceed its alpha. At opacity 0.5 an opaque colour gets alpha 128, and a channel of 200 becomes
// 100.
std::array<std::uint8_t, 4> premultiplied(model::Rgba c, double opacity) {
  const double o = base::clamp_f64(opacity, 0, 1);
  const double a = std::clamp(base::round_half_away(model::rgba_alpha(c) * o), 0.0, 255.0);
  auto ch = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(base::round_half_away(v * a / 255), 0.0, 255.0));
  };
  return {ch(model::rgba_red(c)), ch(model::rgba_green(c)), ch(model::rgba_blue(c)), static_cast<std::uint8_t>(a)};
}

}  // namespace

std::vector<std::uint8_t> pattern_tile(std::string_view preset, model::Rgba foreground, model::Rgba background,
                                       double opacity) {
  // An unknown preset name keeps this mask, the same one as "pct50", so a tile always comes back.
  std::uint64_t mask = 0x55aa55aa55aa55aa;
  for (const auto& p : kPatterns) {
    if (p.name == preset) {
      mask = p.mask;
      break;
    }
  }
  const auto fg = premultiplied(foreground, opacity), bg = premultiplied(background, opacity);
  std::vector<std::uint8_t> tile(8 * 8 * 4);
  for (int y = 0; y < 8; ++y) {
    const auto row = static_cast<std::uint8_t>(mask >> (8 * y));
    for (int x = 0; x < 8; ++x) {
      // Set bits take the foreground and clear bits the background. A mask of 0x80 would colour
      // only the top left pixel: row 0, bit 7, column 0.
      const auto& c = (row >> (7 - x)) & 1 ? fg : bg;
      std::copy(c.begin(), c.end(), tile.begin() + (y * 8 + x) * 4);
    }
  }
  return tile;
}

void pattern_fill_paint(RenderCanvas& canvas, std::string_view preset, model::Rgba foreground,
                        model::Rgba background, double opacity, const Path& path, const Affine& m) {
  const double det = affine_det(m);
  // The matrix below divides by det, so a transform that flattens the shape to a line or point, or
  // holds NaN, draws nothing.
  if (!std::isfinite(det) || std::abs(det) <= 1e-12) return;
  canvas_set_transform(canvas, m);
  canvas_set_image_paint(canvas, {.pixmap = pixmap_from_premultiplied_rgba(8, 8, pattern_tile(preset, foreground, background, opacity)),
                                  .extend_x = Extend::repeat,
                                  .extend_y = Extend::repeat,
                                  .quality = Sampling::medium,
                                  .alpha = 1});
  // S times the inverse of the linear part, with the inverse's translation: tile pixels land
  // axis-aligned on the device, anchored at the device origin.
  const double s = 0.75 * std::sqrt(std::abs(det));
  // Dividing by the signed det keeps the inverse right for mirrored shapes, while s takes the
  // absolute value and stays positive. With m a plain scale by 2, det is 4 and s is 1.5; the paint
  // scale is 1.5 * 2 / 4 = 0.75, which m doubles to 1.5, so a tile covers 12 device pixels. At
  // scale 1 it covers 6.
  canvas_set_paint_transform(canvas, {s * m.d / det, -s * m.b / det, -s * m.c / det, s * m.a / det,
                                      (m.c * m.f - m.d * m.e) / det, (m.b * m.e - m.a * m.f) / det});
  canvas_fill_path(canvas, path);
  // Back to identity, since the paint transform stays set on the canvas after the fill.
  canvas_set_paint_transform(canvas, Affine{});
}

}  // namespace quarvelin::render
