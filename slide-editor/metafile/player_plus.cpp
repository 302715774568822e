// Player operations that EMF+ playback draws through: the mapping as a matrix, fills with a
// ready pattern or a sampled colour function, the brush and text setters, and small paths.
#include <cmath>

#include "base/num.h"
#include "slide-editor/metafile/clip.h"
#include "slide-editor/metafile/player.h"

namespace quarvelin::metafile {

WorldTransform mapping_affine(const MappingState& m) {
  const PointD o = map_point(m, 0, 0), p = map_point(m, 1, 0), q = map_point(m, 0, 1);
  return {p.x - o.x, p.y - o.y, q.x - o.x, q.y - o.y, o.x, o.y};
}

Path rect_path(double x0, double y0, double x1, double y1) {
  return {PathElement::move(x0, y0), PathElement::line(x1, y0), PathElement::line(x1, y1), PathElement::line(x0, y1),
          PathElement::close_path()};
}

void append_curve_triples(Path& path, std::span<const std::array<PointD, 3>> triples) {
  path.reserve(path.size() + triples.size());
  for (const auto& t : triples) path.push_back(PathElement::curve(t[0], t[1], t[2]));
}

void fill_with_pattern(PlayerState& s, Path logical, std::shared_ptr<const PatternImage> pattern) {
  if (logical.empty()) return;
  for (auto& e : logical) e = map_path_element(s.mapping, e);
  if (logical.size() == 1) return;
  record_command(s, draw::PatternFill{std::move(logical), std::move(pattern), s.even_odd, {}});
}

void fill_with_colour_function(PlayerState& s, Path logical, const ColourFunction& f) {
  if (logical.empty()) return;
  for (auto& e : logical) e = map_path_element(s.mapping, e);
  double x0 = NAN, y0 = NAN, x1 = NAN, y1 = NAN;
  bool any = false;
  auto add = [&](const PointD& p) {
    any = true;
    x0 = base::nan_min(x0, p.x), y0 = base::nan_min(y0, p.y);
    x1 = base::nan_max(x1, p.x), y1 = base::nan_max(y1, p.y);
  };
  for (const auto& e : logical) {
    switch (e.kind) {
      case PathElement::Kind::move_to:
      case PathElement::Kind::line_to: add(e.points[0]); break;
      case PathElement::Kind::curve_to: add(e.points[0]), add(e.points[1]), add(e.points[2]); break;
      case PathElement::Kind::close: break;
    }
  }
  if (!any || logical.size() == 1) return;
  const double width = x1 - x0, height = y1 - y0;
  const double m = std::max(width, height);
  if (!std::isfinite(m) || !(m > 0)) return;
  // Work that would be discarded is not done at all: the result is the same.
  if (player_discards(s)) return;
  const double c = m * 0.0078125;
  const auto cells = [&](double side) {
    const double n = std::ceil(side / c) + 1;
    return static_cast<std::uint64_t>(std::isnan(n) ? 1 : std::clamp(n, 1.0, 129.0));
  };
  const std::uint64_t cols = cells(width), rows = cells(height);
  if (s.tree != nullptr && !PictureTree::charge_work(s.tree->samples, s.tree->max_samples, cols * rows)) {
    s.stop = true;
    return;
  }
  // A fill that the clip polygon drops whole is charged as sampled, but neither sampled nor recorded.
  if (s.clip_polygon && polygon_clip_fit(logical, *s.clip_polygon) == PolygonClipFit::drop) return;
  // The sample positions put each repeated cell's colour at that cell's centre.
  const auto wrap = [](double v, double period) {
    double r = std::fmod(v, period);
    if (r < 0) r += period;
    if (r >= period) r = 0;
    return r;
  };
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(cols * rows * 4));
  std::size_t at = 0;
  for (std::uint64_t r = 0; r < rows; ++r) {
    const double y = y0 + wrap(static_cast<double>(r) * c - y0, static_cast<double>(rows) * c) + c / 2;
    for (std::uint64_t k = 0; k < cols; ++k) {
      const double x = x0 + wrap(static_cast<double>(k) * c - x0, static_cast<double>(cols) * c) + c / 2;
      const Color colour = f(x, y);
      for (int i = 0; i < 4; ++i) pixels[at++] = colour[static_cast<std::size_t>(i)];
    }
  }
  auto image = std::make_shared<const PatternImage>(PatternImage{std::move(pixels), cols, rows, c});
  record_command(s, draw::PatternFill{std::move(logical), std::move(image), s.even_odd, {}});
}

void set_brush(PlayerState& s, BrushState brush) { s.brush = std::move(brush); }

void set_text_state(PlayerState& s, Color text_colour, const FontSpec& font, std::uint32_t text_align) {
  s.text_colour = text_colour;
  s.bk_opaque = false;
  s.text_align = text_align;
  s.font = std::make_shared<const FontSpec>(font);
}

}  // namespace quarvelin::metafile
