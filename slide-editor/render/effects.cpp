/*
 * Draws a shape's outer shadow, glow, reflection, soft edge and inner shadow from one
 * ShapeEffectInputs. Each effect pushes layers on the canvas, paints the shape's paths or picture
 * into them in shape points, and pops them in reverse order, so blur, opacity and blend mode act
 * on the finished layer. Blur radii are turned into device pixels with the scale of the shape's
 * transform. The soft edge is split in two: close_soft_edge pops the layer that open_soft_edge
 * pushed, so the two must enclose whatever is to be softened.
 */
#include "slide-editor/render/effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "base/num.h"
#include "slide-editor/render/blip.h"
#include "slide-editor/render/compose.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/outline.h"

namespace quarvelin::render {

namespace {

constexpr double kDegree = 0.017453292519943295;

// One scale for both axes, from how the transform changes area: stretching by 2 and 8 gives
// sqrt(16) = 4. Rotation does not change it, and abs lets a mirrored transform through.
double device_scale(const Affine& m) { return std::sqrt(std::abs(affine_det(m))); }

// Red is the lowest byte of c, then green, then blue: 0x0080FF gives red 1, green 0.5, blue 0. The
// alpha byte of c is ignored; callers that want it pass it as `alpha`.
PaintColor rgb_with_alpha(model::Rgba c, float alpha) {
  return {static_cast<float>((c & 0xFF) / 255.0), static_cast<float>(((c >> 8) & 0xFF) / 255.0),
          static_cast<float>(((c >> 16) & 0xFF) / 255.0), alpha};
}

// Unlike the silhouette, this stays empty when no sub-path is filled, so the shadow then gets no
// body.
Path filled_paths(const geom::ShapeGeometry& geometry) {
  Path out;
  for (const auto& gp : geometry.paths) {
    if (gp.fill == model::PathFillMode::none) continue;
    out.insert(out.end(), gp.segments.begin(), gp.segments.end());
  }
  return out;
}

// How far a pen of width w reaches from its path in canvas pixels under m, at most (the
// Frobenius norm of the linear part bounds its stretch), given its joins' miter ratio.
double effect_pen_reach(const Affine& m, double w, double miter) {
  // With scale 2, w = 3 and miter 8 this is 12 x 2.83 + 2, about 36 pixels. Pens with round joins
  // pass a miter of 1.
  return w / 2 * miter * std::sqrt(m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d) + 2;
}

std::array<double, 4> effect_box_union(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
}

// Round joins and caps keep the pen within half its width of the path, which is why draw_glow can
// bound its layer with a miter ratio of 1.
StrokeSettings round_stroke(double width) {
  return {.width = width, .join = LineJoin::round, .miter_limit = 4, .start_cap = LineCap::round,
          .end_cap = LineCap::round};
}

}  // namespace

// A radius of 12 at factor 1/3 and scale 2 gives 8. The 0.0 must stay the first argument of max:
// comparing it with NaN is false, so max returns the first.
double effect_blur_sigma(double value, double factor, double scale) {
  return base::clamp_f64(std::max(0.0, value * factor * scale), 0, 500);
}

// M works first, in the shape's own box. With rotate_with_shape the offset comes before T and
// turns with the shape; otherwise it comes after T, already scaled to pixels. For a shape turned
// 90 degrees clockwise at scale 2, distance 3 in direction 0 moves the shadow 6 pixels down in the
// first case and 6 pixels right in the second.
Affine outer_shadow_transform(const model::Shadow& shadow, const Affine& T, double w, double h) {
  const Affine M = shadow_skew_transform(shadow, w, h);
  const double theta = shadow.direction * kDegree;
  const double ox = shadow.distance * std::cos(theta), oy = shadow.distance * std::sin(theta);
  if (shadow.rotate_with_shape) return T.after(Affine{1, 0, 0, 1, ox, oy}).after(M);
  const double s = device_scale(T);
  return Affine{1, 0, 0, 1, s * ox, s * oy}.after(T.after(M));
}

void draw_outer_shadow(RenderState& state, RenderCanvas& canvas, const ShapeEffectInputs& in,
                       const model::Shadow& shadow) {
  const model::Rgba C = model::color_resolve(*in.colors, shadow.color, in.effect_placeholder);
  const Affine S = outer_shadow_transform(shadow, in.transform, in.w, in.h);
  const double s = device_scale(in.transform);
  // The outline's paths as they are stroked, so that the layer is bounded by what it draws:
  // the body within the outline, each stroke within its pen's reach (a miter at most 8 widths).
  std::vector<Path> strokes;
  // Paths are mapped by L and then stroked under A. Without an outline both stay unused.
  Affine A, L;
  std::array<double, 4> bounds = path_device_box(in.outline, S, 2);
  if (in.line != nullptr) {
    std::tie(A, L) = stroke_transform_split(state, S, in.depth);
    // This width serves the bounds only; draw_outline gets line_width itself. It is at least half
    // a device pixel: at scale 0.25 that is 2 units. The 1e-6 keeps a collapsed transform from
    // dividing by zero.
    const double w = std::max(in.line_width, 0.5 / std::max(device_scale(A), 1e-6));
    for (const auto& gp : in.geometry->paths) {
      if (!gp.stroke) continue;
      Path path = gp.segments;
      if (!(L == Affine{})) geom::segments_transform(path, L);
      bounds = effect_box_union(bounds, path_device_box(path, A, effect_pen_reach(A, w, 8)));
      strokes.push_back(std::move(path));
    }
  }
  canvas_set_transform(canvas, Affine{});
  // Body and outline are painted without the shadow colour's alpha, which is applied once as layer
  // opacity. Otherwise the part of the outline that overlaps the body would come out darker.
  canvas_push_layer(canvas, {.opacity = static_cast<float>(model::rgba_alpha(C) / 255.0),
                             .filter = blur_filter_new(effect_blur_sigma(shadow.blur_radius, 1.0 / 3, s),
                                                       rgb_with_alpha(C, 1)),
                             .bounds = bounds});
  canvas_set_transform(canvas, S);
  if (in.shadow_source != nullptr) {
    canvas_push_clip_layer(canvas, in.silhouette);
    render_blip(canvas, *in.presentation, *in.shadow_source, {0, 0, in.w, in.h}, S, std::nullopt);
    // source_in keeps the flat shadow colour only where the picture below has alpha, so
    // transparent parts of the picture cast no shadow.
    canvas_push_blend_layer(canvas, {Mix::normal, Compose::source_in});
    canvas_set_transform(canvas, S);
    canvas_set_solid_paint(canvas, rgb_with_alpha(C, 1));
    canvas_fill_rect(canvas, -1, -1, in.w + 1, in.h + 1);
    canvas_pop_layer(canvas);
    canvas_pop_layer(canvas);
  } else if (in.fill != nullptr) {
    // The opacity is rounded to steps of 1/255: 0.5 becomes 128/255.
    const double a = std::round(base::clamp_f64(in.fill_opacity, 0, 1) * 255) / 255;
    canvas_set_solid_paint(canvas, rgb_with_alpha(C, static_cast<float>(a)));
    canvas_fill_path(canvas, filled_paths(*in.geometry));
  }
  if (in.line != nullptr) {
    model::LineProps line = *in.line;
    // A copy of the line takes the shadow colour with its alpha byte forced to 255, since the
    // layer's opacity already carries that alpha.
    line.fill = model::fill_solid(model::Color::srgb(C | 0xFF000000u));
    for (const Path& path : strokes) {
      draw_outline(canvas, *in.colors, line, std::nullopt, path, &path, A, in.line_width, in.line_opacity);
    }
  }
  canvas_pop_layer(canvas);
}

void draw_glow(RenderCanvas& canvas, const ShapeEffectInputs& in, const model::Glow& glow) {
  const model::Rgba G = model::color_resolve(*in.colors, glow.color, in.effect_placeholder);
  const double s = device_scale(in.transform);
  canvas_set_transform(canvas, Affine{});
  const double width = std::max(glow.radius, 0.0) * 0.95;
  canvas_push_layer(canvas, {.opacity = static_cast<float>(model::rgba_alpha(G) / 255.0),
                             .filter = blur_filter_new(effect_blur_sigma(glow.radius, 0.17, s), rgb_with_alpha(G, 1)),
                             .bounds = path_device_box(in.silhouette, in.transform,
                                                       effect_pen_reach(in.transform, width, 1))});
  canvas_set_transform(canvas, in.transform);
  canvas_set_solid_paint(canvas, rgb_with_alpha(G, 1));
  canvas_set_stroke(canvas, round_stroke(width));
  canvas_stroke_path(canvas, in.silhouette);
  // Without a fill or picture only the band along the edge glows, and the middle stays empty.
  if (in.fill != nullptr || in.shadow_source != nullptr) canvas_fill_path(canvas, in.silhouette);
  canvas_pop_layer(canvas);
}

void draw_reflection(RenderCanvas& canvas, const ShapeEffectInputs& in, const model::Reflection& r) {
  const double s = device_scale(in.transform);
  // Maps y to 2h + distance - y. With h = 100 and distance 5, the bottom edge goes from 100 to 105
  // and the top edge from 0 to 205, so the reflection hangs upside down below the shape.
  const Affine mirror = in.transform.after(Affine{1, 0, 0, -1, 0, 2 * in.h + r.distance});
  canvas_set_transform(canvas, Affine{});
  canvas_push_layer(canvas, {.opacity = static_cast<float>(base::clamp_f64(r.start_alpha, 0, 1) * 0.6),
                             .filter = blur_filter_new(effect_blur_sigma(r.blur_radius, 0.5, s)),
                             .bounds = path_device_box(in.silhouette, mirror, 2)});
  if (in.shadow_source != nullptr) {
    canvas_set_transform(canvas, mirror);
    canvas_push_clip_layer(canvas, in.silhouette);
    render_blip(canvas, *in.presentation, *in.shadow_source, {0, 0, in.w, in.h}, mirror, std::nullopt);
    canvas_pop_layer(canvas);
  } else if (in.fill != nullptr) {
    fill_path_with_fill(canvas, *in.colors, *in.fill, in.fill_placeholder, in.silhouette, {0, 0, in.w, in.h}, mirror,
                        model::PathFillMode::norm, 1.0, *in.presentation);
  }
  canvas_set_transform(canvas, mirror);
  // destination_in multiplies the reflected body by the alpha of what this layer holds, here the
  // fade. It is popped before the outer layer, so the blur works on the faded result.
  canvas_push_layer(canvas, {.blend = BlendMode{Mix::normal, Compose::destination_in}});
  // The fade runs from opaque at the bottom edge to clear at a share e of the height above it.
  // With h = 100 and e = 0.4 it ends at y = 60, and padding keeps everything above that clear. The
  // lower limit of 0.01 keeps the gradient from shrinking to a point.
  const double e = std::min(1.0, std::max(r.end_position, 0.01));
  GradientPaint fade;
  fade.kind = GradientPaint::Kind::linear;
  fade.start = {0, in.h};
  fade.end = {0, in.h * (1 - e)};
  fade.stops = {{0, {0, 0, 0, 1}}, {1, {0, 0, 0, 0}}};
  fade.extend = Extend::pad;
  canvas_set_transform(canvas, mirror);
  canvas_set_gradient_paint(canvas, std::move(fade));
  canvas_set_paint_transform(canvas, Affine{});
  canvas_fill_rect(canvas, -4, -4, in.w + 4, in.h + 4);
  canvas_pop_layer(canvas);
  canvas_pop_layer(canvas);
}

bool open_soft_edge(RenderCanvas& canvas, const ShapeEffectInputs& in) {
  // Written as a negated comparison so that a NaN radius also opens no layer.
  if (!in.effects->soft_edge || !(*in.effects->soft_edge > 0)) return false;
  canvas_set_transform(canvas, Affine{});
  canvas_push_layer(canvas, {});
  return true;
}

// Call this only after open_soft_edge gave true: it pushes two layers and pops three, the last
// being the one opened there. It builds a mask from the outline, shrinks and blurs it, and keeps
// the body only where the mask has alpha.
void close_soft_edge(RenderCanvas& canvas, const ShapeEffectInputs& in, double radius) {
  const double s = device_scale(in.transform);
  canvas_set_transform(canvas, in.transform);
  canvas_push_layer(canvas, {.blend = BlendMode{Mix::normal, Compose::destination_in},
                             .filter = blur_filter_new(effect_blur_sigma(radius, 1.0 / 3, s), PaintColor{0, 0, 0, 1}),
                             .bounds = path_device_box(in.outline, in.transform, 2)});
  canvas_set_transform(canvas, in.transform);
  canvas_set_solid_paint(canvas, {0, 0, 0, 1});
  canvas_fill_path(canvas, in.outline);
  // Cuts a band along the edge out of the mask before it is blurred. For radius 10 the pen is 17
  // wide and removes 8.5 points inside the outline, so the blurred edge fades out mostly within
  // the shape.
  canvas_push_blend_layer(canvas, {Mix::normal, Compose::destination_out});
  canvas_set_stroke(canvas, round_stroke(radius * 1.7));
  canvas_stroke_path(canvas, in.outline);
  canvas_pop_layer(canvas);
  canvas_pop_layer(canvas);
  canvas_pop_layer(canvas);
}

// Fills a large frame around a shifted copy of the outline, clipped to the outline itself, so only
// the part of the frame that reaches inside shows.
void draw_inner_shadow(RenderCanvas& canvas, const ShapeEffectInputs& in, const model::Shadow& shadow) {
  canvas_set_transform(canvas, in.transform);
  canvas_push_clip_layer(canvas, in.outline);
  const model::Rgba I = model::color_resolve(*in.colors, shadow.color, in.effect_placeholder);
  const double theta = shadow.direction * kDegree;
  const double s = device_scale(in.transform);
  // Only what lies inside the outline shows.
  canvas_push_layer(canvas, {.filter = blur_filter_new(effect_blur_sigma(shadow.blur_radius, 1.0 / 3, s),
                                                       rgb_with_alpha(I, 1)),
                             .bounds = path_device_box(in.outline, in.transform, 2)});
  canvas_set_transform(canvas, in.transform);
  canvas_set_solid_paint(canvas, rgb_with_alpha(I, static_cast<float>(model::rgba_alpha(I) / 255.0)));
  // The frame extends past the box by its larger side: a 100 x 50 box gives a rectangle from -100,
  // -100 to 200, 150. A NaN height falls back to the width.
  const double M = std::isnan(in.h) ? in.w : base::nan_max(in.w, in.h);
  Path path = rect_path(-M, -M, in.w + M, in.h + M);
  Path moved = in.outline;
  // The hole moves against the shadow's direction: with direction 0 and distance 4 it moves 4
  // points left, which leaves a shaded band along the right inner edge.
  geom::segments_transform(moved, Affine{1, 0, 0, 1, -shadow.distance * std::cos(theta),
                                         -shadow.distance * std::sin(theta)});
  path.insert(path.end(), moved.begin(), moved.end());
  // Even-odd makes the moved outline a hole whichever way its segments wind. The rule belongs to
  // the canvas, so it is set back to non-zero after the fill.
  canvas_set_fill_rule(canvas, FillRule::even_odd);
  canvas_fill_path(canvas, path);
  canvas_set_fill_rule(canvas, FillRule::non_zero);
  canvas_pop_layer(canvas);
  canvas_pop_layer(canvas);
}

}  // namespace quarvelin::render
