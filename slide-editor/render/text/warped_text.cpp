/*
 * Draws text bent along a warp in two passes. The first places glyph outlines in text coordinates
 * and gathers, per laid-out line, the union of their bounds and a reference offset. The mapping is
 * then fitted to those lines, so it can't be built until the runs have been measured. The second
 * pass flattens and bends outlines and decoration bands through the mapping of their own line,
 * then paints them under the shape's transform.
 */
#include "slide-editor/render/text/warped_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "slide-editor/fonts/text/decorations.h"
#include "slide-editor/render/geometry_paths.h"
#include "slide-editor/render/outline.h"
#include "slide-editor/render/text/text_draw.h"

namespace quarvelin::render {

namespace {

using geom::PathSegment;

// Counted per path and spent only on line points. Once it runs out, further line points are
// dropped while moves and closes are still written.
constexpr std::size_t kWarpPointBudget = 40'000;
constexpr std::size_t kMaxPiecesPerSegment = 512;

StrokeSettings warp_round_stroke(double width) {
  return StrokeSettings{.width = width,
                        .join = LineJoin::round,
                        .miter_limit = 4,
                        .start_cap = LineCap::round,
                        .end_cap = LineCap::round};
}

// Among the paragraph's lines: distance 0 inside the line (with 0.01 slack), else to its
// baseline; the earlier line wins ties.
std::optional<std::size_t> warp_line_for(const fonts::TextLayout& layout, std::uint64_t paragraph, double y) {
  // Stays empty only when no line belongs to the paragraph; callers then leave out the glyph or
  // band.
  std::optional<std::size_t> best;
  double best_distance = 0;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const auto& l = layout.lines[i];
    if (l.paragraph != paragraph) continue;
    const double d = (l.top - 0.01 <= y && y <= l.bottom + 0.01) ? 0.0 : std::abs(l.baseline - y);
    if (!best || d < best_distance) best = i, best_distance = d;
  }
  return best;
}

// `last` and `start` are kept in unwarped coordinates and `out` receives mapped points. Cuts are
// therefore spaced evenly along the straight source edge, and each is bent separately.
struct Warper {
  const geom::TextWarpMapping& mapping;
  std::size_t line;
  WarpTolerances tol;
  Path out;
  std::optional<Point> last, start;
  std::size_t budget = kWarpPointBudget;

  Point map(Point q) const { return geom::text_warp_map_point(mapping, line, q.x, q.y); }

  void line_to(Point p) {
    const Point c = *last;
    const double q = std::hypot(p.x - c.x, p.y - c.y) / tol.max_segment;
    std::size_t n = 1;
    // With a maximum of 2, an edge 7 long gives q = 3.5 and so 4 pieces, mapped at t = 0.25, 0.5,
    // 0.75 and 1. A zero-length edge still gives one point, and a non-finite length falls back to
    // one piece.
    if (std::isfinite(q)) n = static_cast<std::size_t>(std::clamp(std::ceil(q), 1.0, double(kMaxPiecesPerSegment)));
    for (std::size_t i = 1; i <= n && budget > 0; ++i, --budget) {
      const double t = static_cast<double>(i) / static_cast<double>(n);
      out.push_back(PathSegment::line_to(map({c.x + (p.x - c.x) * t, c.y + (p.y - c.y) * t})));
    }
    last = p;
  }

  void element(const PathSegment& s) {
    switch (s.kind) {
      case geom::SegmentKind::move:
        // An open contour is led back to its start before the next begins. A fill would otherwise
        // close it with one straight chord between mapped points, which would not follow the bend.
        if (last && start && std::hypot(last->x - start->x, last->y - start->y) > 1e-9) line_to(*start);
        out.push_back(PathSegment::move_to(map(s.p[0])));
        last = start = s.p[0];
        break;
      case geom::SegmentKind::close:
        if (last && start) {
          line_to(*start);
          out.push_back(PathSegment::close());
          // Drawing that continues without a move carries on from the contour's start.
          last = start;
        }
        break;
      default:
        if (last) line_to(s.end());
        break;
    }
  }
};

bool finite_box(const Box& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

// Control points count as well as end points, so the box encloses a curve but can be larger than
// it. A single non-finite point rejects the whole path, which keeps it out of the line's ink.
std::optional<Box> path_bounds(const Path& path) {
  Box b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  bool any = false;
  for (const auto& s : path) {
    const int n = s.kind == geom::SegmentKind::cubic ? 3 : s.kind == geom::SegmentKind::quadratic ? 2
                  : s.kind == geom::SegmentKind::close                                          ? 0
                                                                                                : 1;
    for (int i = 0; i < n; ++i) {
      const Point p = s.p[i];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
      b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y), b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
      any = true;
    }
  }
  if (!any || !finite_box(b)) return std::nullopt;
  return b;
}

// `path` is placed but not yet warped. `run` points into the layout's runs, so the layout must
// outlive these entries.
struct WarpGlyph {
  Path path;
  ParagraphLook look;
  const fonts::GlyphRun* run = nullptr;
  std::size_t line = 0;
};

}  // namespace

std::vector<geom::LineBox> warp_line_boxes(std::span<const fonts::TextLine> lines, std::span<const WarpLineInk> ink) {
  std::vector<geom::LineBox> boxes;
  boxes.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    const WarpLineInk* acc = i < ink.size() ? &ink[i] : nullptr;
    // A line that received no glyphs falls back to 18% of its height: top 10, bottom 30 and
    // baseline 25 give an offset of 3.6 and an anchor at 21.4.
    const double offset =
        acc && acc->reference_offset ? *acc->reference_offset : 0.18 * (l.bottom - l.top);
    geom::LineBox box;
    if (acc && acc->ink) {
      box.has_ink = true;
      box.ink_box = {acc->ink->x0, acc->ink->y0, acc->ink->x1, acc->ink->y1};
    }
    box.line_left = l.left;
    box.line_right = l.right;
    box.anchor_y = l.baseline - offset;
    boxes.push_back(box);
  }
  return boxes;
}

WarpTolerances warp_tolerances(double device_scale, double warp_scale) {
  // Device scale 2 and warp scale 1 give segments of 1 and a flatness of 0.05. The limits keep
  // extreme scales from cutting too finely or too coarsely.
  const double o = std::max(device_scale, 1e-6) * warp_scale;
  return {std::min(std::max(2.0 / o, 0.001), 50.0), std::min(std::max(0.1 / o, 0.0001), 2.0)};
}

Path warp_path(const Path& path, const geom::TextWarpMapping& mapping, std::size_t line, const WarpTolerances& tol) {
  Warper w{mapping, line, tol, {}, {}, {}};
  for (const auto& s : flatten_path(path, tol.flatness)) w.element(s);
  return std::move(w.out);
}

void render_warped_text(RenderCanvas& canvas, const fonts::TextLayout& layout, const Box& box,
                        const Affine& shape_transform, std::span<const TextAnimationState> states,
                        const geom::PreparedTextWarp& warp) {
  const Affine T = shape_transform_rotate(shape_transform, box.x0, box.y0, box.x1, box.y1, layout.rotation);
  std::vector<WarpLineInk> ink(layout.lines.size());
  std::vector<WarpGlyph> glyphs;
  for (const auto& run : layout.runs) {
    if (!run.face) continue;
    const double upem = std::max(run.face->units_per_em, 1.0);
    const double s = run.size / upem;
    // Outlines have y down, so a point above the baseline has negative y and the negative factor
    // moves it right: y = -500 shifts by 100 font units.
    const double w = run.synthetic_italic ? -0.2 : 0.0;
    const ParagraphLook look = paragraph_look(states, run.paragraph);
    for (const auto& g : run.glyphs) {
      const auto line = warp_line_for(layout, run.paragraph, g.y);
      if (!line) continue;
      const double depth = run.face->descent;
      // With ascent 800, descent 200, 1000 units per em and size 20, this is 0.02 x (375 - 200) =
      // 3.5 above the baseline.
      const double v = std::clamp(s * ((run.face->ascent + depth) * 0.375 - depth), -run.size, run.size);
      auto& acc = ink[*line];
      // Recorded before the outline is looked at, so a space also counts towards its line's
      // offset.
      acc.reference_offset = acc.reference_offset ? std::max(*acc.reference_offset, v) : v;
      // Synthetic bold grows the outline before the warp, so the warp bends the bold glyph and
      // the line is measured by the ink it draws.
      const GlyphOutline outline = run.synthetic_bold ? glyph_outline_emboldened_cached(*run.face, g.glyph_id)
                                                      : glyph_outline_cached(*run.face, g.glyph_id);
      if (!outline || outline->empty()) continue;
      Path placed = path_mapped(*outline, Affine{s * run.width_scale, 0, s * w, s, g.x, g.y});
      const auto b = path_bounds(placed);
      if (!b) continue;
      if (acc.ink) {
        acc.ink->x0 = std::min(acc.ink->x0, b->x0), acc.ink->y0 = std::min(acc.ink->y0, b->y0);
        acc.ink->x1 = std::max(acc.ink->x1, b->x1), acc.ink->y1 = std::max(acc.ink->y1, b->y1);
      } else {
        acc.ink = *b;
      }
      // Glyphs of skipped paragraphs are measured and kept too; `skip` is tested only when
      // painting, so hiding a paragraph does not change how the rest is bent.
      glyphs.push_back({std::move(placed), look, &run, *line});
    }
  }
  const auto boxes = warp_line_boxes(layout.lines, ink);
  const geom::TextWarpMapping mapping =
      geom::text_warp_apply(warp, boxes, geom::Box{layout.content_left, layout.content_top, layout.content_right,
                                                   layout.content_bottom});
  // The root of the determinant is the mean scale of the transform: 4 across and 1 down give 2.
  const WarpTolerances tol = warp_tolerances(std::sqrt(std::abs(T.a * T.d - T.b * T.c)), mapping.scale);

  const auto decoration = [&](const fonts::TextDecoration& d) {
    const ParagraphLook look = paragraph_look(states, d.paragraph);
    if (look.skip) return;
    const auto line = warp_line_for(layout, d.paragraph, (d.y0 + d.y1) / 2);
    if (!line) return;
    // The paragraph's offset is applied after the warp, so a moving paragraph keeps its bent
    // shape.
    canvas_set_transform(canvas, T.after(Affine{1, 0, 0, 1, look.dx, look.dy}));
    canvas_set_solid_paint(canvas, paint_color_with_opacity(d.color, look.opacity));
    for (const auto& r : fonts::dash_pattern_segments(d)) {
      canvas_fill_path(canvas, warp_path(rect_path(r[0], r[1], r[2], r[3]), mapping, *line, tol));
    }
  };
  for (const auto& d : layout.decorations) {
    if (d.behind_text) decoration(d);
  }
  for (const auto& g : glyphs) {
    if (g.look.skip) continue;
    const fonts::GlyphRun& run = *g.run;
    // Fill alpha affects the fill alone. At opacity 0.5 and fill alpha 0.5 the fill is painted at
    // 0.25 and the outline at 0.5, so text with no visible fill can still show its outline.
    const double F = g.look.opacity * run.fill_alpha;
    const bool fill = F > 0;
    if (!fill && !run.outline) continue;
    const Path path = warp_path(g.path, mapping, g.line, tol);
    canvas_set_transform(canvas, T.after(Affine{1, 0, 0, 1, g.look.dx, g.look.dy}));
    if (fill) {
      canvas_set_solid_paint(canvas, paint_color_with_opacity(run.color, std::min(F, 1.0)));
      canvas_fill_path(canvas, path);
    }
    if (run.outline) {
      canvas_set_solid_paint(canvas, paint_color_with_opacity(run.outline->color, std::min(g.look.opacity, 1.0)));
      // The stroke is applied to the already bent path, so the warp does not vary its width along
      // the glyph.
      canvas_set_stroke(canvas, warp_round_stroke(std::max(run.outline->width, 0.0)));
      canvas_stroke_path(canvas, path);
    }
  }
  for (const auto& d : layout.decorations) {
    if (!d.behind_text) decoration(d);
  }
  canvas_set_fill_rule(canvas, FillRule::non_zero);
}

}  // namespace quarvelin::render
