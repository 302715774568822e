/*
 * Turns a model fill into canvas paint and draws a path with it. fill_path_with_fill picks the
 * branch by fill type; gradient colours are resolved, clamped, sorted and expanded before geometry
 * is attached, and that order matters because expansion expects sorted ends. Box and path share
 * one local space, which the transform takes to the page. Fills that must not turn with the shape
 * are redrawn in page space, with the path and box mapped first and an identity transform.
 */
#include "slide-editor/render/fills.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/num.h"
#include "slide-editor/render/blip.h"

namespace quarvelin::render {

namespace {

using model::Rgba;

// Alpha 128 at opacity 0.5 gives 64. The opacity is clamped first, so values above 1 cannot raise
// a colour's own alpha.
std::uint8_t opacity_alpha(std::uint8_t a, double opacity) {
  const double o = base::clamp_f64(opacity, 0, 1);
  return static_cast<std::uint8_t>(std::clamp(base::round_half_away(a * o), 0.0, 255.0));
}

// The mixing factors of the 15 stops inserted between two end stops (k = 1..15).
constexpr double kExpandFactors[17] = {0,      0.0205, 0.0469, 0.0878, 0.1431, 0.2143, 0.2989, 0.3972, 0.5,
                                       0.6028, 0.7011, 0.7857, 0.8569, 0.9122, 0.9531, 0.9795, 1};

// The sRGB transfer curve, undone here and applied again in from_linear. Mixing has to happen
// between the two calls, as averages of encoded bytes come out too dark.
double to_linear(std::uint8_t v) {
  const double u = v / 255.0;
  return u <= 0.04045 ? u / 12.92 : std::pow((u + 0.055) / 1.055, 2.4);
}

std::uint8_t from_linear(double x) {
  // Clamping first keeps a slightly negative mix out of the fractional power, which would give
  // NaN.
  x = std::clamp(x, 0.0, 1.0);
  const double u = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::clamp(base::round_half_away(255 * u), 0.0, 255.0));
}

void sort_stops(std::vector<ResolvedStop>& stops) {
  // Stability matters for stops at the same position: their order decides which colour lies on
  // which side of a hard edge.
  std::stable_sort(stops.begin(), stops.end(), [](const ResolvedStop& a, const ResolvedStop& b) {
    return base::total_order_key(a.position) < base::total_order_key(b.position);
  });
}

std::vector<GradientStopPaint> gradient_stops_to_paint(const std::vector<ResolvedStop>& stops, double opacity) {
  std::vector<GradientStopPaint> out;
  out.reserve(stops.size());
  for (const auto& s : stops) {
    out.push_back({static_cast<float>(s.position),
                   {model::rgba_red(s.color) / 255.0f, model::rgba_green(s.color) / 255.0f,
                    model::rgba_blue(s.color) / 255.0f, opacity_alpha(model::rgba_alpha(s.color), opacity) / 255.0f}});
  }
  return out;
}

// Linear from the angle, or radial from the focus to the layout box's centre.
GradientPaint gradient_geometry(const model::GradientShade& shade, Box box, Box layout) {
  GradientPaint paint;
  if (const auto* linear = std::get_if<model::LinearShade>(&shade)) {
    const double theta = linear->angle * std::numbers::pi / 180;
    const double mx = (layout.x0 + layout.x1) / 2, my = (layout.y0 + layout.y1) / 2;
    const double cs = std::cos(theta), sn = std::sin(theta);
    // Half the box's extent along the gradient direction, so the end lines just touch the outer
    // corners. A 200 x 100 box gives 100 at 0 degrees, 50 at 90 and about 106 at 45.
    const double half = (std::abs(cs) * (layout.x1 - layout.x0) + std::abs(sn) * (layout.y1 - layout.y0)) / 2;
    paint.kind = GradientPaint::Kind::linear;
    paint.start = {mx - half * cs, my - half * sn};
    paint.end = {mx + half * cs, my + half * sn};
    return paint;
  }
  const auto& path = std::get<model::PathShade>(shade);
  const auto& r = path.fill_to_rect;
  const double w = box.x1 - box.x0, h = box.y1 - box.y0;
  // The centre of the fill-to rectangle, measured in the full box rather than the layout. Left 0.5
  // and right 0.5 give the middle; left 0 and right 1 give the left edge.
  Point g{box.x0 + w * (1 - r.right + r.left) / 2, box.y0 + h * (1 - r.bottom + r.top) / 2};
  const Point m{(layout.x0 + layout.x1) / 2, (layout.y0 + layout.y1) / 2};
  // Half the diagonal, so the end circle reaches the corners. The floor keeps an empty box from
  // producing a zero radius.
  const double radius = std::max(std::hypot(layout.x1 - layout.x0, layout.y1 - layout.y0) / 2, 1e-6);
  const bool finite = std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(m.x) && std::isfinite(m.y) &&
                      std::isfinite(radius);
  if (!finite) {
    g = m;
  } else {
    const double dist = std::hypot(g.x - m.x, g.y - m.y);
    // A focus on or outside the end circle would turn the radial gradient into a cone that leaves
    // part of the plane unpainted. It is pulled back along the line to the centre, to 0.999 of the
    // radius.
    if (dist > 0.999 * radius) {
      const double k = 0.999 * radius / dist;
      g = {m.x + (g.x - m.x) * k, m.y + (g.y - m.y) * k};
    }
  }
  paint.kind = GradientPaint::Kind::radial;
  paint.start = g;
  paint.start_radius = 0;
  paint.end = m;
  paint.end_radius = static_cast<float>(radius);
  return paint;
}

}  // namespace

PaintColor paint_color_with_opacity(Rgba color, double opacity) {
  constexpr float k = 0.003921569f;
  return {model::rgba_red(color) * k, model::rgba_green(color) * k, model::rgba_blue(color) * k,
          opacity_alpha(model::rgba_alpha(color), opacity) * k};
}

Rgba apply_fill_mode(Rgba c, model::PathFillMode mode) {
  // Both targets carry the colour's own alpha, so the mix changes the colour channels and leaves
  // alpha as it was.
  const Rgba white = (c & 0xFF000000u) | 0x00FFFFFFu;
  const Rgba black = c & 0xFF000000u;
  switch (mode) {
    case model::PathFillMode::lighten: return model::color_lerp(c, white, 0.4);
    case model::PathFillMode::lightenLess: return model::color_lerp(c, white, 0.2);
    case model::PathFillMode::darken: return model::color_lerp(c, black, 0.4);
    case model::PathFillMode::darkenLess: return model::color_lerp(c, black, 0.2);
    default: return c;
  }
}

std::vector<ResolvedStop> gradient_stops_expand(const std::vector<ResolvedStop>& stops) {
  // An already expanded list has 17 stops and returns unchanged, so a second expansion does no
  // harm.
  if (stops.size() != 2) return stops;
  const auto& s0 = stops[0];
  const auto& s1 = stops[1];
  // The list must be sorted, because the first stop is tested against 0 and the second against 1.
  // Equal colours need no curve, and gradients that cover part of the range are left alone.
  if (!(s0.position <= 1e-6 && s1.position >= 0.999999 && std::abs(s1.position - s0.position) > 1e-6 &&
        s0.color != s1.color)) {
    return stops;
  }
  std::vector<ResolvedStop> out;
  out.reserve(17);
  out.push_back(s0);
  for (int k = 1; k <= 15; ++k) {
    const double f = kExpandFactors[k];
    // From black to white the middle stop has f = 0.5 and comes out as byte 188, not 128.
    auto mix = [&](std::uint8_t a, std::uint8_t b) { return from_linear(to_linear(a) + (to_linear(b) - to_linear(a)) * f); };
    // Alpha is coverage rather than light, so it is mixed directly, without the transfer curve.
    const double alpha = base::round_half_away(model::rgba_alpha(s0.color) +
                                               (model::rgba_alpha(s1.color) - model::rgba_alpha(s0.color)) * f);
    // Positions are evenly spaced in sixteenths; the easing lies in the factors alone.
    out.push_back({s0.position + (k / 16.0) * (s1.position - s0.position),
                   model::rgba(mix(model::rgba_red(s0.color), model::rgba_red(s1.color)),
                               mix(model::rgba_green(s0.color), model::rgba_green(s1.color)),
                               mix(model::rgba_blue(s0.color), model::rgba_blue(s1.color)),
                               static_cast<std::uint8_t>(std::clamp(alpha, 0.0, 255.0)))});
  }
  out.push_back(s1);
  return out;
}

Box inset_rect_fractions(Box box, const model::RelativeRect& t) {
  const bool finite =
      std::isfinite(t.left) && std::isfinite(t.top) && std::isfinite(t.right) && std::isfinite(t.bottom);
  if (!finite || (t.left == 0 && t.top == 0 && t.right == 0 && t.bottom == 0)) return box;
  const double w = box.x1 - box.x0, h = box.y1 - box.y0;
  // Left 0.25 and right 0.25 on a box 100 wide leave 25 to 75. Negative fractions widen the box.
  const Box c{box.x0 + t.left * w, box.y0 + t.top * h, box.x1 - t.right * w, box.y1 - t.bottom * h};
  // Insets that meet or cross, such as 0.5 and 0.5, would leave no room for a gradient, so the
  // whole box is used.
  if (!(c.x1 - c.x0 > 1e-9) || !(c.y1 - c.y0 > 1e-9)) return box;
  return c;
}

GradientPaint gradient_paint(const model::GradientShade& shade, std::vector<ResolvedStop> stops, Box box,
                             double opacity) {
  // Clamping precedes sorting so that stops beyond an end become ties there and keep their given
  // order.
  for (auto& s : stops) s.position = base::clamp_f64(s.position, 0, 1);
  if (stops.size() >= 2) sort_stops(stops);
  stops = gradient_stops_expand(stops);
  model::GradientShade geometry = shade;
  if (const auto* path = std::get_if<model::PathShade>(&shade)) {
    // Path shades of each kind get radial geometry in this function; the separate drawing of
    // "rect" and "shape" belongs to fill_path_with_fill.
    model::PathShade circle = *path;
    circle.kind = "circle";
    geometry = circle;
  }
  GradientPaint paint = gradient_geometry(geometry, box, box);
  paint.stops = gradient_stops_to_paint(stops, opacity);
  return paint;
}

bool transform_turns(const Affine& m) {
  // A half turn has b and c near zero, so the signs of a and d are needed to notice it. Positive
  // scaling and shifting do not count as turning.
  return std::abs(m.b) > 1e-9 || std::abs(m.c) > 1e-9 || m.a < 0 || m.d < 0;
}

Box bounding_box_of_mapped(Box box, const Affine& m) {
  // All four corners are needed, since after a turn any of them may hold an extreme.
  const Point p[4] = {m.apply({box.x0, box.y0}), m.apply({box.x1, box.y0}), m.apply({box.x1, box.y1}),
                      m.apply({box.x0, box.y1})};
  Box out{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const auto& q : p) {
    out.x0 = base::nan_min(out.x0, q.x);
    out.y0 = base::nan_min(out.y0, q.y);
    out.x1 = base::nan_max(out.x1, q.x);
    out.y1 = base::nan_max(out.y1, q.y);
  }
  return out;
}

Path path_mapped(const Path& path, const Affine& m) {
  Path out = path;
  geom::segments_transform(out, m);
  return out;
}

model::BlipFill blip_fill_resolve_colors(const model::ColorContext& colors, const model::BlipFill& blip,
                                         std::optional<Rgba> placeholder) {
  if (!blip.duotone) return blip;
  model::BlipFill out = blip;
  // render_blip is not given the colour context, so theme and placeholder references have to
  // become plain colours before the call.
  out.duotone = std::pair{model::Color::srgb(model::color_resolve(colors, blip.duotone->first, placeholder)),
                          model::Color::srgb(model::color_resolve(colors, blip.duotone->second, placeholder))};
  return out;
}

void fill_path_with_fill(RenderCanvas& canvas, const model::ColorContext& colors, const model::Fill& fill,
                         std::optional<Rgba> placeholder, const Path& path, Box box, const Affine& transform,
                         model::PathFillMode mode, double opacity, const model::Presentation& presentation) {
  canvas_set_transform(canvas, transform);
  const double det = affine_det(transform);
  const bool invertible = std::abs(det) > 1e-12;

  if (const auto* solid = std::get_if<model::SolidFill>(&fill)) {
    // The mode changes the resolved colour, while opacity goes into alpha alone, so the two do not
    // affect each other.
    const Rgba c = apply_fill_mode(model::color_resolve(colors, solid->color, placeholder), mode);
    canvas_set_solid_paint(canvas, paint_color_with_opacity(c, opacity));
    canvas_fill_path(canvas, path);
    return;
  }
  if (const auto* pattern = std::get_if<model::PatternFill>(&fill)) {
    pattern_fill_paint(canvas, pattern->preset, model::color_resolve(colors, pattern->foreground, placeholder),
                       model::color_resolve(colors, pattern->background, placeholder), opacity, path, transform);
    return;
  }
  if (const auto* blip = std::get_if<model::BlipFill>(&fill)) {
    const auto resolved = blip_fill_resolve_colors(colors, *blip, placeholder);
    // The picture stays upright while its shape turns: it fills the page-space bounds of the
    // turned box and is clipped by the mapped path. The canvas transform must be reset first, or
    // the path would be transformed twice.
    if (!blip->rotate_with_shape && transform_turns(transform) && invertible) {
      const Box page_box = bounding_box_of_mapped(box, transform);
      canvas_set_transform(canvas, Affine{});
      canvas_push_layer(canvas, {.clip = path_mapped(path, transform), .direct = true});
      render_blip(canvas, presentation, resolved, page_box, Affine{}, std::nullopt);
      // Each push needs its pop on the same route, otherwise later drawing would stay inside this
      // clip.
      canvas_pop_layer(canvas);
      return;
    }
    // A picture draws by source-over alone (its opacity layer too).
    canvas_push_layer(canvas, {.clip = path, .direct = true});
    render_blip(canvas, presentation, resolved, box, transform, std::nullopt);
    canvas_pop_layer(canvas);
    return;
  }
  const auto* gradient = std::get_if<model::GradientFill>(&fill);
  if (gradient == nullptr || gradient->stops.empty()) return;

  const auto* path_shade = std::get_if<model::PathShade>(&gradient->shade);
  // These two kinds follow the shape's own frame, so they are kept out of the upright route below
  // even when rotation with the shape is off.
  const bool follows_frame = path_shade != nullptr && (path_shade->kind == "rect" || path_shade->kind == "shape");
  if (!follows_frame && !gradient->rotate_with_shape && transform_turns(transform) && invertible) {
    model::GradientFill upright = *gradient;
    // Draws the same gradient once more in page space. The raised flag and the identity transform
    // each stop a further recursion. A 200 x 100 box turned by 90 degrees becomes 100 x 200, so a
    // gradient at angle 0 then runs over 100 units.
    upright.rotate_with_shape = true;
    fill_path_with_fill(canvas, colors, upright, placeholder, path_mapped(path, transform),
                        bounding_box_of_mapped(box, transform), Affine{}, mode, opacity, presentation);
    return;
  }
  std::vector<ResolvedStop> stops;
  stops.reserve(gradient->stops.size());
  for (const auto& s : gradient->stops) {
    // The fill mode is applied before expansion, so the added stops are mixed from the adjusted
    // end colours.
    stops.push_back({base::clamp_f64(s.position, 0, 1), apply_fill_mode(model::color_resolve(colors, s.color, placeholder), mode)});
  }
  sort_stops(stops);
  stops = gradient_stops_expand(stops);
  if (follows_frame) {
    render_path_gradient(canvas, path_shade->kind, path_shade->fill_to_rect, stops, box, path, transform, opacity);
    return;
  }
  // The tile rectangle moves the gradient line or end circle, while a radial focus is still placed
  // by the full box.
  const Box layout = inset_rect_fractions(box, gradient->tile_rect);
  GradientPaint paint = gradient_geometry(gradient->shade, box, layout);
  paint.stops = gradient_stops_to_paint(stops, opacity);
  canvas_set_gradient_paint(canvas, std::move(paint));
  canvas_fill_path(canvas, path);
}

}  // namespace quarvelin::render
