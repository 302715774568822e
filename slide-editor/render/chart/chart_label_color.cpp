#include "slide-editor/render/chart/chart_label_color.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "slide-editor/render/chart/chart_paint.h"
#include "slide-editor/render/chart/chart_point_labels.h"
#include "slide-editor/render/state.h"

namespace quarvelin::render {

namespace {

// How finely a label's box is looked at: a mark thinner than this between two samples is still
// caught by the samples on the box's edges only where it crosses them, so rectangles, the
// commonest thin marks, are caught exactly (see colors_under).
constexpr double kSampleStep = 0.5;
// Beyond this many samples a side the step grows: a label's box is a few dozen points.
constexpr int kMaxSamples = 160;

bool overlaps(const Box& a, const Box& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }

bool strictly_overlaps(const Box& a, const Box& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

double angle_in_turn(double t) {
  const double turn = 2 * M_PI;
  t = std::fmod(t, turn);
  return t < 0 ? t + turn : t;
}

}  // namespace

void ChartCover::add_rect(Box box, model::Rgba color) {
  if (box.x0 > box.x1) std::swap(box.x0, box.x1);
  if (box.y0 > box.y1) std::swap(box.y0, box.y1);
  if (!(box.x1 > box.x0) || !(box.y1 > box.y0)) return;  // paints nothing
  Mark m;
  m.kind = Mark::Kind::rect;
  m.bounds = box;
  m.color = color;
  marks_.push_back(std::move(m));
}

void ChartCover::add_polygon(std::vector<Point> points, model::Rgba color) {
  if (points.size() < 3) return;
  Mark m;
  m.kind = Mark::Kind::polygon;
  m.bounds = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (const Point& p : points) {
    m.bounds.x0 = std::min(m.bounds.x0, p.x), m.bounds.x1 = std::max(m.bounds.x1, p.x);
    m.bounds.y0 = std::min(m.bounds.y0, p.y), m.bounds.y1 = std::max(m.bounds.y1, p.y);
  }
  m.points = std::move(points);
  m.color = color;
  marks_.push_back(std::move(m));
}

void ChartCover::add_sector(Point centre, double ri, double ro, double a, double w, model::Rgba color,
                            std::optional<model::Rgba> edge) {
  if (!(ro > 0) || !std::isfinite(a) || !std::isfinite(w)) return;
  Mark m;
  m.kind = Mark::Kind::sector;
  m.bounds = {centre.x - ro, centre.y - ro, centre.x + ro, centre.y + ro};
  m.color = color;
  m.edge = edge;
  m.centre = centre;
  m.ri = std::max(ri, 0.0), m.ro = ro, m.a = a, m.w = w;
  marks_.push_back(std::move(m));
}

void ChartCover::add_disc(Point centre, double r, model::Rgba color) {
  add_sector(centre, 0, r, 0, 2 * M_PI, color, std::nullopt);
}

bool ChartCover::contains(const Mark& m, Point p) const {
  if (p.x < m.bounds.x0 || p.x > m.bounds.x1 || p.y < m.bounds.y0 || p.y > m.bounds.y1) return false;
  switch (m.kind) {
    case Mark::Kind::rect: return true;
    case Mark::Kind::sector: {
      const double d = std::hypot(p.x - m.centre.x, p.y - m.centre.y);
      if (d < m.ri || d > m.ro) return false;
      if (m.w >= 2 * M_PI - 1e-9) return true;
      return angle_in_turn(std::atan2(p.y - m.centre.y, p.x - m.centre.x) - m.a) <= m.w;
    }
    case Mark::Kind::polygon: {
      int winding = 0;
      const std::size_t n = m.points.size();
      for (std::size_t i = 0; i < n; ++i) {
        const Point& u = m.points[i];
        const Point& v = m.points[(i + 1) % n];
        const double side = (v.x - u.x) * (p.y - u.y) - (p.x - u.x) * (v.y - u.y);
        if (u.y <= p.y) {
          if (v.y > p.y && side > 0) ++winding;
        } else if (v.y <= p.y && side < 0) {
          --winding;
        }
      }
      return winding != 0;
    }
  }
  return false;
}

std::vector<model::Rgba> ChartCover::colors_under(Box box) const {
  if (box.x0 > box.x1) std::swap(box.x0, box.x1);
  if (box.y0 > box.y1) std::swap(box.y0, box.y1);
  std::vector<model::Rgba> out;
  const auto note = [&out](model::Rgba c) {
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  };
  std::vector<const Mark*> near;
  for (const Mark& m : marks_)
    if (overlaps(m.bounds, box))
      near.push_back(&m);
  // What shows at a point: each mark over it composed over the backdrop, and the topmost mark.
  const auto at = [&](Point p) {
    model::Rgba c = backdrop_;
    const Mark* top = nullptr;
    for (const Mark* m : near) {
      if (!contains(*m, p)) continue;
      c = chart_blend_over(m->color, c);
      top = m;
    }
    return std::pair(c, top);
  };
  note(at({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2}).first);
  const auto steps = [](double length) {
    return std::clamp(static_cast<int>(std::ceil(length / kSampleStep)), 1, kMaxSamples);
  };
  const int nx = steps(box.x1 - box.x0), ny = steps(box.y1 - box.y0);
  std::vector<const Mark*> tops;
  bool bare = false;  // some point shows no mark
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const Point p{box.x0 + (box.x1 - box.x0) * (i + 0.5) / nx, box.y0 + (box.y1 - box.y0) * (j + 0.5) / ny};
      const auto [c, top] = at(p);
      note(c);
      if (top == nullptr) bare = true;
      else if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
    }
  }
  // A rectangle thinner than the step (a bar of a tiny value) shows even where no sample hits it.
  for (const Mark* m : near)
    if (m->kind == Mark::Kind::rect && strictly_overlaps(m->bounds, box) &&
        std::find(tops.begin(), tops.end(), m) == tops.end()) {
      note(chart_blend_over(m->color, backdrop_));
      tops.push_back(m);
    }
  // Where the box reaches past a bordered mark (onto another mark or the backdrop), it covers
  // the border.
  if (tops.size() + (bare ? 1 : 0) > 1)
    for (const Mark* m : tops)
      if (m->edge) note(*m->edge);
  return out;
}

model::Rgba chart_under_frame_color(const model::ColorContext& colors) {
  const RenderState& state = render_state();
  if (state.background) {
    // A background taken from the theme's styles paints its placeholder colour in the colour
    // the slide gives it.
    const auto& bg = *state.background;
    if (const auto* solid = std::get_if<model::SolidFill>(&bg.fill))
      return chart_blend_over(model::color_resolve(bg.context, solid->color, bg.style_color), kChartWhite);
  }
  (void)colors;
  return kChartWhite;
}

model::Rgba chart_under_marks_color(const model::ColorContext& colors, const model::Chart& chart) {
  model::Rgba under = chart_under_frame_color(colors);
  if (const auto area = chart_solid_color(colors, chart.chart_area_fill)) under = chart_blend_over(*area, under);
  if (const auto plot = chart_solid_color(colors, chart.plot_area_fill)) under = chart_blend_over(*plot, under);
  return under;
}

model::Rgba chart_label_color_over(const model::ColorContext& colors, std::span<const model::Rgba> under) {
  if (under.size() == 1) return chart_label_color_on_fill(colors, under.front());
  const model::Rgba dark = model::color_resolve(colors, model::Color::scheme(model::SchemeSlot::kTx1));
  const model::Rgba light = model::color_resolve(colors, model::Color::scheme(model::SchemeSlot::kBg1));
  const auto lowest = [&](model::Rgba text) {
    double low = 21;
    for (const model::Rgba c : under) low = std::min(low, chart_contrast_ratio(text, c));
    return low;
  };
  const model::Rgba best = lowest(light) > lowest(dark) ? light : dark;
  // Over a light fill and a dark one together (a light bar on a dark slide) neither may stand
  // out from both: the colour half way between them does, so that no part of the label is lost.
  constexpr double kLeast = 1.5;
  if (lowest(best) >= kLeast) return best;
  const model::Rgba between = chart_blend_over(chart_scale_alpha(light, 0.5), dark);
  return lowest(between) > lowest(best) ? between : best;
}

model::Rgba chart_deck_label_color(const model::ColorContext& colors, const ChartCover& cover, std::string_view text,
                                   Box room, double size, bool bold, ChartAlign align, ChartAnchor anchor,
                                   model::Rgba text_color) {
  constexpr double kReadable = 3.0;
  const Box box = chart_text_box_in_room(room, chart_text_size(colors, text, size, bold), align, anchor);
  const std::vector<model::Rgba> under = cover.colors_under(box);
  if (under.size() == 1 && under.front() == cover.backdrop() &&
      chart_contrast_ratio(text_color, cover.backdrop()) >= kReadable)
    return text_color;
  return chart_label_color_over(colors, under);
}

std::optional<model::Rgba> chart_label_stated_color(const model::ColorContext& colors, const model::Chart& chart,
                                                    const model::ChartSeries& series, std::size_t i) {
  if (auto said = chart_point_label_color(colors, chart, series, i)) return said;
  if (chart.from_deck && chart.space_text_color) return model::color_resolve(colors, *chart.space_text_color);
  return std::nullopt;
}

Box chart_text_box_in_room(Box room, ChartTextSize size, ChartAlign align, ChartAnchor anchor) {
  const double x0 = align == ChartAlign::left     ? room.x0
                    : align == ChartAlign::right  ? room.x1 - size.width
                                                  : (room.x0 + room.x1 - size.width) / 2;
  const double y0 = anchor == ChartAnchor::top      ? room.y0
                    : anchor == ChartAnchor::bottom ? room.y1 - size.height
                                                    : (room.y0 + room.y1 - size.height) / 2;
  return {x0, y0, x0 + size.width, y0 + size.height};
}

bool chart_color_is_light(model::Rgba color) {
  return chart_contrast_ratio(color, chart_rgba(0, 0, 0)) > chart_contrast_ratio(color, kChartWhite);
}

}  // namespace quarvelin::render
