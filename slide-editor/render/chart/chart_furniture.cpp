// The chart's own text (its title, axis titles, axis labels and legend): in the chart's text
// colour, or on a deck's chart that states none, in the colour judged on what lies under the
// box the text takes, as a data label that states none is.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "slide-editor/render/chart/chart_label_color.h"
#include "slide-editor/render/chart/chart_paint.h"
#include "slide-editor/render/chart/chart_scene.h"
#include "slide-editor/render/chart/chart_text.h"

namespace quarvelin::render::chart_draw {

namespace {

// The contrast a text colour keeps where it is drawn as it stands, as a data label's does.
constexpr double kReadable = 3.0;

// The upright frame box a box of the turned text's own coordinates takes.
Box turned_box(const Affine& turn, Box b) {
  const Point corners[] = {turn.apply({b.x0, b.y0}), turn.apply({b.x1, b.y0}), turn.apply({b.x0, b.y1}),
                           turn.apply({b.x1, b.y1})};
  Box out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Point& p : corners) {
    out.x0 = std::min(out.x0, p.x), out.y0 = std::min(out.y0, p.y);
    out.x1 = std::max(out.x1, p.x), out.y1 = std::max(out.y1, p.y);
  }
  return out;
}

// The colours under the box: the chart area's fill over what the slide painted under the frame
// (its cells the box reaches), or over the slide's background where that was not read. A turned
// text's box (in its own coordinates, `turn` mapping them onto the frame) reaches the cells
// whose middles its turned box holds, and the cell under its middle.
std::vector<Rgba> colors_under(const ChartScene& sc, Box box, const Affine* turn = nullptr) {
  const std::optional<Rgba> area = chart_solid_color(sc.colors, sc.chart.chart_area_fill);
  if (area && model::rgba_alpha(*area) == 255) return {*area};
  const auto over = [&](Rgba c) { return area ? chart_blend_over(*area, c) : c; };
  const ChartUnderlayScope::Grid* g = sc.cover != nullptr ? sc.cover->underlay() : nullptr;
  if (g == nullptr || g->cells.empty() || !(g->step > 0)) return {over(chart_under_frame_color(sc.colors))};
  const auto cell = [&](double v, int n) {
    const double k = std::floor(v / g->step);
    return !(k > 0) ? 0 : k >= n - 1 ? n - 1 : static_cast<int>(k);
  };
  const Box upright = turn ? turned_box(*turn, box) : box;
  const int i0 = cell(std::min(upright.x0, upright.x1), g->nx), i1 = cell(std::max(upright.x0, upright.x1), g->nx);
  const int j0 = cell(std::min(upright.y0, upright.y1), g->ny), j1 = cell(std::max(upright.y0, upright.y1), g->ny);
  const auto at = [&](int i, int j) { return over(g->cells[static_cast<std::size_t>(j) * g->nx + i]); };
  std::vector<Rgba> out;
  if (turn) {
    const Affine back = geom::affine_inverse(*turn);
    const Point middle = turn->apply({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2});
    out.push_back(at(cell(middle.x, g->nx), cell(middle.y, g->ny)));
    for (int j = j0; j <= j1; ++j) {
      for (int i = i0; i <= i1; ++i) {
        const Point q = back.apply({(i + 0.5) * g->step, (j + 0.5) * g->step});
        if (q.x >= std::min(box.x0, box.x1) && q.x <= std::max(box.x0, box.x1) && q.y >= std::min(box.y0, box.y1) &&
            q.y <= std::max(box.y0, box.y1))
          out.push_back(at(i, j));
      }
    }
  } else {
    out.reserve(static_cast<std::size_t>(i1 - i0 + 1) * static_cast<std::size_t>(j1 - j0 + 1));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) out.push_back(at(i, j));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

bool furniture_judged(const model::Chart& chart) { return chart.from_deck && !chart.text_color; }

namespace {

Rgba judged_color(const ChartScene& sc, Box box, const Affine* turn) {
  if (!furniture_judged(sc.chart)) return sc.text;
  const std::vector<Rgba> under = colors_under(sc, box, turn);
  if (std::all_of(under.begin(), under.end(), [&](Rgba c) { return chart_contrast_ratio(sc.text, c) >= kReadable; }))
    return sc.text;
  return chart_label_color_over(sc.colors, under);
}

}  // namespace

Rgba furniture_color(const ChartScene& sc, Box box) { return judged_color(sc, box, nullptr); }

void draw_furniture_text(const ChartScene& sc, std::string_view text, Box room, double size, ChartAlign align,
                         ChartAnchor anchor, bool bold) {
  if (!furniture_judged(sc.chart)) {
    render_chart_text(sc.canvas, sc.colors, sc.T, text, room, size, align, anchor, sc.text, bold);
    return;
  }
  render_chart_text_in_color_of(sc.canvas, sc.colors, sc.T, text, room, size, align, anchor, bold,
                                [&](Box lies) { return furniture_color(sc, lies); });
}

void draw_furniture_text(const ChartScene& sc, const Affine& turn, std::string_view text, Box room, double size,
                         ChartAlign align, ChartAnchor anchor, bool bold) {
  const Affine T = sc.T.after(turn);
  if (!furniture_judged(sc.chart)) {
    render_chart_text(sc.canvas, sc.colors, T, text, room, size, align, anchor, sc.text, bold);
    return;
  }
  render_chart_text_in_color_of(sc.canvas, sc.colors, T, text, room, size, align, anchor, bold,
                                [&](Box lies) { return judged_color(sc, lies, &turn); });
}

void draw_furniture_text_wrapped(const ChartScene& sc, std::string_view text, Box room, double size, ChartAlign align,
                                 ChartAnchor anchor, bool bold) {
  // Broken into lines, the text is judged over its whole room, which is sized to its lines.
  render_chart_text_wrapped(sc.canvas, sc.colors, sc.T, text, room, size, align, anchor, furniture_color(sc, room),
                            bold);
}

}  // namespace quarvelin::render::chart_draw
