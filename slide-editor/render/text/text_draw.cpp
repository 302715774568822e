/*
 * Draws a laid-out text: glyph runs with their shadows, glows, gradients and outlines, and the
 * decoration lines. draw_text_layout sets the painting order and asks paragraph_look how animation
 * moves, fades or hides each paragraph; draw_glyph then fills and strokes one glyph. Outlines come
 * in font units from a per-thread cache, and transforms take them to the glyph's place and on to
 * the canvas. Plain and emboldened outlines share that cache under different keys, and the same
 * keys name the coverage the canvas reuses for solid fills.
 */
#include "slide-editor/render/text/text_draw.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "base/num.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/text/decorations.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/render/geometry_paths.h"
#include "slide-editor/render/text/color_glyphs.h"
#include "slide-editor/render/text/glyph_embolden.h"

namespace quarvelin::render {

namespace {

using geom::PathSegment;

// One cache per thread, so no lock is needed. Entries are shared pointers, so an outline someone
// still holds survives a clear of the map.
struct GlyphCache {
  std::unordered_map<std::uint64_t, GlyphOutline> map;
};
GlyphCache& glyph_cache() {
  thread_local GlyphCache cache;
  return cache;
}
// The face goes in the high 32 bits and the glyph in the low ones: face 3, glyph 5 is 0x300000005,
// and its emboldened outline is 0x380000005.
std::uint64_t glyph_key(std::uint32_t face, std::uint32_t glyph) { return (std::uint64_t{face} << 32) | glyph; }
// Glyph ids are 16 bits, so bit 31 marks a glyph's emboldened outline.
constexpr std::uint64_t kEmboldenedKey = std::uint64_t{1} << 31;
// What synthetic bold adds to a face's ink: about what the families' own bold faces add at text
// sizes (regular to bold: DejaVu Sans +73 %, Liberation Sans +45 %, Liberation Serif +50 %).
constexpr double kEmboldenInkGain = 0.5;

// The outline a run draws of a glyph, emboldened where the run is synthetic bold, and the
// key its coverage is kept under.
GlyphOutline run_glyph_outline(const fonts::GlyphRun& run, std::uint32_t glyph_id) {
  // The face is dereferenced here and in run_glyph_key, so callers must check run.face first.
  return run.synthetic_bold ? glyph_outline_emboldened_cached(*run.face, glyph_id)
                            : glyph_outline_cached(*run.face, glyph_id);
}
std::uint64_t run_glyph_key(const fonts::GlyphRun& run, std::uint32_t glyph_id) {
  // The key must tell bold from regular just as the outline does, or a bold run would be filled
  // with the coverage of the regular glyph.
  return glyph_key(run.face->id, glyph_id) | (run.synthetic_bold ? kEmboldenedKey : 0);
}

Path path_from_glyph(const fonts::GlyphPath& glyph) {
  Path out;
  out.reserve(glyph.size());
  for (const auto& e : glyph) {
    const Point p0{e.p[0].x, e.p[0].y}, p1{e.p[1].x, e.p[1].y}, p2{e.p[2].x, e.p[2].y};
    switch (e.kind) {
      case fonts::PathElement::Kind::kMoveTo: out.push_back(PathSegment::move_to(p0)); break;
      case fonts::PathElement::Kind::kLineTo: out.push_back(PathSegment::line_to(p0)); break;
      case fonts::PathElement::Kind::kQuadTo: out.push_back(PathSegment::quad_to(p0, p1)); break;
      case fonts::PathElement::Kind::kCubicTo: out.push_back(PathSegment::cubic_to(p0, p1, p2)); break;
      case fonts::PathElement::Kind::kClose: out.push_back(PathSegment::close()); break;
    }
  }
  return out;
}

StrokeSettings text_draw_round_stroke(double width) {
  return StrokeSettings{.width = width,
                        .join = LineJoin::round,
                        .miter_limit = 4,
                        .start_cap = LineCap::round,
                        .end_cap = LineCap::round};
}

double glyph_scale(const fonts::GlyphRun& run) {
  // Gives the factor from font units to layout units: size 24 on an em of 2048 is about 0.0117.
  // The floor of 1 below guards against a face that reports zero units.
  const double upem = run.face ? run.face->units_per_em : 1.0;
  return run.size / std::max(upem, 1.0);
}

Affine scale_shear(const fonts::GlyphRun& run) {
  const double s = glyph_scale(run);
  // y grows downwards, so the negative shear leans glyphs to the right: a point 1000 units above
  // the baseline, at y = -1000, moves 200 units right.
  const double w = run.synthetic_italic ? -0.2 : 0.0;
  return Affine{s * run.width_scale, 0, s * w, s, 0, 0};
}

Affine text_draw_translate(double x, double y) { return Affine{1, 0, 0, 1, x, y}; }

bool run_has_visible_fill(const fonts::GlyphRun& run) { return run.fill_alpha > 0; }

// The line a glyph of the run belongs to: the first line of its paragraph, replaced by a
// later one whose baseline lies strictly closer; line 0 when the paragraph has none.
std::size_t run_line_index(const fonts::TextLayout& layout, std::uint64_t paragraph, double y) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    if (layout.lines[i].paragraph != paragraph) continue;
    if (!best || std::abs(layout.lines[i].baseline - y) < std::abs(layout.lines[*best].baseline - y)) best = i;
  }
  return best.value_or(0);
}

GradientPaint line_gradient(const fonts::TextLayout& layout, const fonts::GlyphRun& run, std::size_t line,
                            const Box& text_box, double opacity) {
  // Run gradients come resolved against the slide; the all-black scheme only settles what
  // is left of scheme references.
  model::ColorScheme black;
  black.colors.fill(0xFF000000u);
  std::vector<ResolvedStop> stops;
  for (const auto& s : run.gradient->stops) {
    stops.push_back({s.position, model::color_resolve_in_scheme(s.color, black)});
  }
  Box box = text_box;
  if (line < layout.lines.size()) {
    const auto& l = layout.lines[line];
    if (!l.caret_x.empty()) {
      // The box spans the carets of the whole line and not just this run, so runs with the same
      // gradient on one line continue each other's colours.
      const auto [lo, hi] = std::minmax_element(l.caret_x.begin(), l.caret_x.end());
      const Box b{*lo, l.top, *hi, l.bottom};
      // An empty line has a single caret position and so no width; such a line, or one with
      // non-finite edges, falls back to the whole text box.
      if (std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1) && b.x1 > b.x0 &&
          b.y1 > b.y0) {
        box = b;
      }
    }
  }
  return gradient_paint(run.gradient->shade, std::move(stops), box, opacity);
}

void draw_run_effect(RenderCanvas& canvas, const fonts::GlyphRun& run, const Affine& T, const ParagraphLook& look,
                     bool glow) {
  const model::Rgba color = glow ? run.glow->color : run.shadow->color;
  const double alpha = static_cast<double>(color >> 24);
  // The colour's alpha and the paragraph's opacity go into the layer, and the glyphs are painted
  // opaque inside it, so overlapping glyphs do not darken. An alpha of 128 at opacity 0.5 makes a
  // layer of about 0.25.
  const double layer_opacity = alpha / 255.0 * look.opacity;
  if (!(layer_opacity > 0)) return;
  // The mean scale of T. Blur and offset act on the canvas after the transform and must be scaled
  // here; the glow's stroke is drawn under the transform and is scaled by it.
  const double l = std::sqrt(std::abs(T.a * T.d - T.b * T.c));
  double sigma = 0, ox = 0, oy = 0, stroke = 0;
  if (glow) {
    sigma = run.glow->radius * 0.15 * l;
    stroke = run.glow->radius * 0.68;
  } else {
    sigma = run.shadow->blur * 0.5 * l;
    ox = l * run.shadow->dx;
    oy = l * run.shadow->dy;
  }
  canvas_push_layer(canvas, {.opacity = static_cast<float>(layer_opacity), .filter = blur_filter_new(sigma)});
  canvas_set_solid_paint(canvas, PaintColor{static_cast<float>((color & 0xFF) / 255.0),
                                            static_cast<float>(((color >> 8) & 0xFF) / 255.0),
                                            static_cast<float>(((color >> 16) & 0xFF) / 255.0), 1.0f});
  const double s = glyph_scale(run);
  const Affine S = scale_shear(run);
  for (const auto& g : run.glyphs) {
    // Leaves the loop and not the function, as the layer pushed above still has to be popped.
    if (!run.face) break;
    const GlyphOutline outline = run_glyph_outline(run, g.glyph_id);
    if (!outline || outline->empty()) continue;
    // Read from the right: S takes font units to layout units, glyph_origin puts the glyph in its
    // place, the look shifts the paragraph and T takes it to the canvas.
    Affine m = T.after(text_draw_translate(look.dx, look.dy)).after(glyph_origin(run, g.glyph_id, g.x, g.y)).after(S);
    // Added after everything else, so the shadow falls the same way on the canvas however the
    // shape is turned. With dx = 3 and a scale of 2 it moves 6 to the right.
    m.e += ox;
    m.f += oy;
    canvas_set_transform(canvas, m);
    canvas.fill_path_reusing_coverage(*outline, run_glyph_key(run, g.glyph_id));
    if (glow) {
      // The stroke is applied in font units, so the width is divided by the glyph scale that the
      // transform multiplies back in.
      canvas_set_stroke(canvas, text_draw_round_stroke(stroke / std::max(s, 1e-9)));
      canvas_stroke_path(canvas, *outline);
    }
  }
  canvas_pop_layer(canvas);
}

}  // namespace

GlyphOutline glyph_path_cache_get(std::uint32_t face_id, std::uint32_t glyph_id) {
  auto& map = glyph_cache().map;
  const auto it = map.find(glyph_key(face_id, glyph_id));
  // Null means not cached. A glyph without an outline is cached as an empty path, which is not
  // null.
  return it == map.end() ? nullptr : it->second;
}

void glyph_path_cache_put(std::uint32_t face_id, std::uint32_t glyph_id, GlyphOutline path) {
  auto& map = glyph_cache().map;
  // The whole map goes at once when it has passed the limit. The test comes before the insert, so
  // the size can reach the limit plus one.
  if (map.size() > kGlyphPathCacheLimit) map.clear();
  map.insert_or_assign(glyph_key(face_id, glyph_id), std::move(path));
}

std::size_t glyph_path_cache_size() { return glyph_cache().map.size(); }

GlyphOutline glyph_outline_cached(const fonts::FontFace& face, std::uint32_t glyph_id) {
  if (GlyphOutline hit = glyph_path_cache_get(face.id, glyph_id)) return hit;
  const fonts::GlyphPathHandle fetched = fonts::font_glyph_outline(fonts::font_database(), face, glyph_id);
  // A failed fetch is stored as an empty path, so it is not tried again on each draw. The result
  // is therefore never null, which glyph_outline_emboldened_cached relies on.
  auto path = std::make_shared<const Path>(fetched ? path_from_glyph(*fetched) : Path{});
  glyph_path_cache_put(face.id, glyph_id, path);
  return path;
}

// Measured once per face and thread from the plain outlines of a to z. A face that has none of
// these letters gives an empty sample, for which glyph_embolden_width returns 4 % of the em.
double face_embolden_width(const fonts::FontFace& face) {
  thread_local std::unordered_map<std::uint32_t, double> widths;
  if (const auto it = widths.find(face.id); it != widths.end()) return it->second;
  std::vector<Path> sample;
  for (char32_t c = U'a'; c <= U'z'; ++c) {
    const std::uint32_t glyph = fonts::font_face_glyph_for_char(face, c);
    // Glyph 0 is the missing-glyph shape; counting it would distort the measured ink.
    if (glyph == 0) continue;
    if (const GlyphOutline outline = glyph_outline_cached(face, glyph)) sample.push_back(*outline);
  }
  const double width = glyph_embolden_width(sample, face.units_per_em, kEmboldenInkGain);
  if (widths.size() > 4096) widths.clear();
  widths.emplace(face.id, width);
  return width;
}

GlyphOutline glyph_outline_emboldened_cached(const fonts::FontFace& face, std::uint32_t glyph_id) {
  auto& map = glyph_cache().map;
  const std::uint64_t key = glyph_key(face.id, glyph_id) | kEmboldenedKey;
  if (const auto it = map.find(key); it != map.end()) return it->second;
  const GlyphOutline plain = glyph_outline_cached(face, glyph_id);
  // Both calls can add plain outlines to this same map or clear it, so no iterator is kept across
  // them and `plain` holds its own reference. The result is looked up and stored under the
  // emboldened key only.
  auto path = std::make_shared<const Path>(glyph_outline_emboldened(*plain, face_embolden_width(face)));
  if (map.size() > kGlyphPathCacheLimit) map.clear();
  map.insert_or_assign(key, path);
  return path;
}

ParagraphLook paragraph_look(std::span<const TextAnimationState> states, std::uint64_t paragraph) {
  for (const auto& s : states) {
    // The first state with this paragraph's key decides, and later ones are ignored. A paragraph
    // without a state gets the default look.
    if (s.paragraph_key != paragraph) continue;
    // A nearly transparent paragraph is skipped like a hidden one, which saves drawing it.
    if (s.visible && s.opacity > 0.001) return {false, s.opacity, s.offset_x, s.offset_y};
    return {true, 0, 0, 0};
  }
  return {};
}

PaintColor rgba_paint_with_opacity(model::Rgba color, double opacity) {
  return paint_color_with_opacity(color, opacity);
}

Affine glyph_origin(const fonts::GlyphRun& run, std::uint32_t glyph_id, double x, double y) {
  if (run.upright) {
    if (const auto anchor = fonts::char_anchor_point(run, glyph_id, x, y)) {
      // A quarter turn: (u, v) -> (v, -u), with cos 90 degrees as the double gives it.
      constexpr double kCos90 = 6.123233995736766e-17;
      // The glyph's origin turns about the anchor along with its shape. With the anchor at (10,
      // 20) and the origin at (7, 25), the difference (-3, 5) becomes (5, 3) and the origin moves
      // to (15, 23).
      const Affine R{kCos90, -1, 1, kCos90, 0, 0};
      const auto [px, py] = *anchor;
      const Point o = R.apply({x - px, y - py});
      return Affine{R.a, R.b, R.c, R.d, o.x + px, o.y + py};
    }
  }
  // Glyphs that are not upright, and upright ones with no anchor, are simply moved to their
  // position.
  return text_draw_translate(x, y);
}

// The fill goes first and the outline over it. `opacity` applies to both, while fill_alpha affects
// only the fill, so a run without a visible fill can still show its outline.
void draw_glyph(RenderCanvas& canvas, const fonts::GlyphRun& run, std::uint32_t glyph_id,
                const Affine& glyph_transform, double opacity, const GlyphGradient* gradient) {
  if (!run.face) return;
  const double h = run.fill_alpha * opacity;
  const bool fill = h > 0;
  if (!fill && !run.outline) return;
  const double s = glyph_scale(run);
  if (!run.outline && fill && fonts::font_face_has_color_glyphs(*run.face)) {
    // When the face has no colour drawing for this glyph, the call returns false and the glyph is
    // filled as an ordinary outline.
    if (draw_color_glyph(canvas, *run.face, glyph_id, glyph_transform, s, run.color, h)) return;
  }
  const GlyphOutline outline = run_glyph_outline(run, glyph_id);
  if (!outline || outline->empty()) return;
  const Affine S = scale_shear(run);
  canvas_set_transform(canvas, glyph_transform.after(S));
  if (gradient != nullptr && fill) {
    // line_gradient has already put the fill alpha and the opacity into this paint, so they are
    // not applied again.
    canvas_set_gradient_paint(canvas, gradient->paint);
    // The canvas transform now contains S, which would scale and slant the gradient with the
    // glyph. The inverse of S cancels that and leaves the gradient in layout units.
    canvas_set_paint_transform(canvas, geom::affine_inverse(S).after(gradient->paint_transform));
    canvas_fill_path(canvas, *outline);
    // The paint transform stays set on the canvas, so it is put back for whatever is painted next.
    canvas_set_paint_transform(canvas, Affine{});
  } else if (fill) {
    canvas_set_solid_paint(canvas, paint_color_with_opacity(run.color, std::min(h, 1.0)));
    canvas.fill_path_reusing_coverage(*outline, run_glyph_key(run, glyph_id));
  }
  if (run.outline) {
    canvas_set_solid_paint(canvas, paint_color_with_opacity(run.outline->color, opacity));
    canvas_set_stroke(canvas, text_draw_round_stroke(run.outline->width / std::max(s, 1e-9)));
    canvas_stroke_path(canvas, *outline);
  }
}

void draw_decoration_line(RenderCanvas& canvas, const fonts::TextDecoration& decoration) {
  // Kind 2 is drawn as a stroked line through the wave's points, and the other kinds as filled
  // rectangles. Colour and transform must be set by the caller, as draw_run_decorations does.
  if (decoration.kind == 2) {
    const auto wave = fonts::dash_segments(decoration);
    if (!wave || wave->points.empty()) return;
    Path path;
    path.reserve(wave->points.size());
    for (std::size_t i = 0; i < wave->points.size(); ++i) {
      const Point p{wave->points[i].first, wave->points[i].second};
      path.push_back(i == 0 ? PathSegment::move_to(p) : PathSegment::line_to(p));
    }
    canvas_set_stroke(canvas, text_draw_round_stroke(std::max(wave->stroke_width, 0.01)));
    canvas_stroke_path(canvas, path);
    return;
  }
  for (const auto& r : fonts::dash_pattern_segments(decoration)) canvas_fill_rect(canvas, r[0], r[1], r[2], r[3]);
}

void draw_run_decorations(std::span<const TextAnimationState> states, const Affine& T, RenderCanvas& canvas,
                          const fonts::TextDecoration& decoration) {
  // Decorations take the look of their paragraph, so they move, fade and disappear together with
  // its glyphs.
  const ParagraphLook look = paragraph_look(states, decoration.paragraph);
  if (look.skip) return;
  canvas_set_transform(canvas, T.after(text_draw_translate(look.dx, look.dy)));
  canvas_set_solid_paint(canvas, paint_color_with_opacity(decoration.color, look.opacity));
  draw_decoration_line(canvas, decoration);
}

void draw_text_layout(RenderCanvas& canvas, const fonts::TextLayout& layout, const Box& box,
                      const Affine& shape_transform, std::span<const TextAnimationState> states) {
  const Affine T = shape_transform_rotate(shape_transform, box.x0, box.y0, box.x1, box.y1, layout.rotation);
  for (const auto& d : layout.decorations) {
    if (d.behind_text) draw_run_decorations(states, T, canvas, d);
  }
  // The shadows of the whole text come first, then the glows, and the glyphs after both. Drawing
  // run by run would let one run's shadow or glow cover its neighbour's letters.
  for (const bool glow : {false, true}) {
    for (const auto& run : layout.runs) {
      if (glow ? !run.glow : !run.shadow) continue;
      const ParagraphLook look = paragraph_look(states, run.paragraph);
      if (look.skip) continue;
      draw_run_effect(canvas, run, T, look, glow);
    }
  }
  for (const auto& run : layout.runs) {
    // A run with neither fill nor outline may still have cast a shadow or glow above.
    if (!(run_has_visible_fill(run) || run.outline)) continue;
    const ParagraphLook look = paragraph_look(states, run.paragraph);
    if (look.skip) continue;
    const Affine base = T.after(text_draw_translate(look.dx, look.dy));
    const bool gradient = run.gradient && !run.gradient->stops.empty();
    // One paint per line the run touches, built on first use.
    std::vector<std::pair<std::size_t, GradientPaint>> entries;
    for (const auto& g : run.glyphs) {
      const Affine gt = base.after(glyph_origin(run, g.glyph_id, g.x, g.y));
      if (!gradient) {
        draw_glyph(canvas, run, g.glyph_id, gt, look.opacity, nullptr);
        continue;
      }
      // Looked up per glyph, since the glyphs of a run can lie on different lines, each with a
      // gradient of its own.
      const std::size_t line = run_line_index(layout, run.paragraph, g.y);
      auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == line; });
      if (it == entries.end()) {
        entries.emplace_back(line, line_gradient(layout, run, line, box, run.fill_alpha * look.opacity));
        it = std::prev(entries.end());
      }
      // The glyph's transform moves it to (g.x, g.y), and the opposite shift keeps the gradient
      // fixed to the line. With g.x = 40, the colour at x = 45 of the line falls at 5 in the
      // glyph's space, which is drawn at 45 again.
      const GlyphGradient gg{it->second, text_draw_translate(-g.x, -g.y)};
      draw_glyph(canvas, run, g.glyph_id, gt, look.opacity, &gg);
    }
  }
  for (const auto& d : layout.decorations) {
    if (!d.behind_text) draw_run_decorations(states, T, canvas, d);
  }
}

// Gives the caller a copy it can add to, as render_shape_text does with an empty paragraph.
model::TextBody text_body_prepare(const model::TextBody& body) { return body; }

}  // namespace quarvelin::render
