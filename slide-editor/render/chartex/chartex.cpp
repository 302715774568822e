// The extended chart kinds without axes: funnel, treemap, sunburst and region map (drawn as a
// grid of tiles with a colour ramp).
#include <algorithm>
#include <cmath>
#include <functional>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_helpers.h"
#include "slide-editor/render/chart/chart_paint.h"
#include "slide-editor/render/chartex/chartex.h"

namespace quarvelin::render {

namespace {

namespace ck = model::chart_kind;
using model::Rgba;
using ColorOf = ChartColorOf;
using Scene = ChartexScene;

// Paints filled shapes with text on top, all through one scene that bundles canvas, colours,
// chart, transform and text size. render_chartex_chart is the entry: it sends the region map off
// first, with its own optional values, and gives the other kinds a list in which missing and
// negative values have become 0. Treemap and sunburst each have a flat form for plain categories
// and a recursive one for category levels, where children take a lightened shade of their parent's
// colour. Shapes are painted before their labels, and the order matters because later drawing
// covers earlier.
double width_of(const Box& b) { return b.x1 - b.x0; }
double height_of(const Box& b) { return b.y1 - b.y0; }

void outline(const Scene& sc, const Box& b, double width) {
  chart_stroke_path(sc.canvas, sc.transform, rect_path(b.x0, b.y0, b.x1, b.y1), kChartWhite, chart_stroke(width));
}

// ---- Funnel -----------------------------------------------------------------------------------

void render_funnel(const Scene& sc, const Box& plot, const std::vector<double>& v) {
  const auto& chart = sc.chart;
  const double s = sc.s;
  std::size_t chars = 0;
  for (const auto& c : chart.categories) chars = std::max(chars, base::scalar_count(c));
  // Room for the category names is estimated at 0.55 s a character plus s: 8 characters at s = 10
  // take 54. It never exceeds 40% of the plot, so long names cannot squeeze out the bars.
  const double lw = std::min(static_cast<double>(chars) * s * 0.55 + s, 0.4 * width_of(plot));
  const double u = plot.x0 + lw;
  const double cx = (u + plot.x1) / 2;
  const double A = plot.x1 - u;
  const double h = height_of(plot) / static_cast<double>(v.size());
  // The tiny floor keeps the division below from dividing by zero.
  double m = 1e-9;
  for (const double x : v) m = std::max(m, x);
  const Rgba color = chart_auto_color(sc.colors, chart, 0);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double top = plot.y0 + static_cast<double>(i) * h;
    // Half the bar's width, so the largest value spans all of A. With A = 200 and a maximum of 50,
    // the value 25 gives b = 50, a bar 100 wide about cx.
    const double b = v[i] / m * A * 0.5;
    chart_fill_rect(sc.canvas, sc.transform, cx - b, top + 0.05 * h, cx + b, top + 0.95 * h, color);
    if (i < chart.categories.size()) {
      render_chart_text(sc.canvas, sc.colors, sc.transform, chart.categories[i], {plot.x0, top, u - 0.4 * s, top + h}, s,
                        ChartAlign::right, ChartAnchor::middle, sc.text, false);
    }
    render_chart_text(sc.canvas, sc.colors, sc.transform, chart_label_text(chart, chart.series[0], v[i]),
                      {cx - 60, top, cx + 60, top + h}, s, ChartAlign::centre, ChartAnchor::middle, kChartWhite, false);
  }
}

}  // namespace

// ---- Treemap ----------------------------------------------------------------------------------

void render_treemap_flat(const Scene& sc, const Box& plot, const std::vector<double>& v, bool values_shown) {
  // The boxes come back in the order of v, so i picks the matching value, colour and category.
  const auto rects = treemap_squarify(v, plot);
  const double s = sc.s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Box& r = rects[i];
    // Values that got no area are skipped; written as a negated comparison, the test also drops a
    // NaN area.
    if (!(width_of(r) * height_of(r) > 0)) continue;
    chart_fill_rect(sc.canvas, sc.transform, r.x0, r.y0, r.x1, r.y1, chart_auto_color(sc.colors, sc.chart, i));
    outline(sc, r, 1.5);
    std::string label = i < sc.chart.categories.size() ? sc.chart.categories[i] : std::string();
    if (values_shown) label += "\n" + chart_label_text(sc.chart, sc.chart.series[0], v[i]);
    const Box lb{r.x0 + 0.3 * s, r.y0 + 0.3 * s, r.x1 - 0.3 * s, r.y1 - 0.3 * s};
    // The label is left out unless its inset box is larger than the text size both ways.
    if (width_of(lb) > s && height_of(lb) > s) {
      render_chart_text(sc.canvas, sc.colors, sc.transform, label, lb, s, ChartAlign::left, ChartAnchor::top, kChartWhite, false);
    }
  }
}

// Lays out one level of siblings in rect and calls itself for the children inside each parent's
// box. Colours come through color_of: by index at the top, one shared tint below. The depth only
// sets how strong the next tint is.
void render_treemap_nodes(const Scene& sc, const std::vector<model::HierarchyNode>& nodes, const Box& rect,
                          const ColorOf& color_of, bool values_shown, std::size_t depth) {
  std::vector<double> values;
  values.reserve(nodes.size());
  for (const auto& node : nodes) values.push_back(node.value);
  const auto rects = treemap_squarify(values, rect);
  const double s = sc.s;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Box& r = rects[i];
    if (!(width_of(r) * height_of(r) > 0)) continue;
    const auto& node = nodes[i];
    const Rgba color = color_of(i);
    chart_fill_rect(sc.canvas, sc.transform, r.x0, r.y0, r.x1, r.y1, color);
    if (!node.children.empty()) {
      // The parent's heading band takes at most 30% of its box. At s = 10 a box 40 high gives a
      // band of 12 with its label; one 20 high gives 6, which stays reserved but is too low for
      // text.
      const double hb = std::min(1.5 * s, 0.3 * height_of(r));
      if (width_of(r) > 2 * s && hb > 0.8 * s) {
        render_chart_text(sc.canvas, sc.colors, sc.transform, node.label, {r.x0 + 0.3 * s, r.y0, r.x1 - 0.3 * s, r.y0 + hb}, s,
                          ChartAlign::left, ChartAnchor::middle, kChartWhite, true);
      }
      // The lightening grows with depth, 0.12 then 0.24 and up to 0.8, and is applied to a colour
      // that may already be a tint.
      const Rgba tint = chart_lighten(color, std::min(0.8, 0.12 * static_cast<double>(depth + 1)));
      render_treemap_nodes(sc, node.children, {r.x0 + 1, r.y0 + hb, r.x1 - 1, r.y1 - 1},
                           [tint](std::size_t) { return tint; }, values_shown, depth + 1);
      // Drawn after the children, so that the parent's border lies over theirs.
      outline(sc, r, 2);
    } else {
      outline(sc, r, 1);
      std::string label = node.label;
      if (values_shown) label += "\n" + chart_label_text(sc.chart, sc.chart.series[0], node.value);
      const Box lb{r.x0 + 0.3 * s, r.y0 + 0.3 * s, r.x1 - 0.3 * s, r.y1 - 0.3 * s};
      if (width_of(lb) > s && height_of(lb) > s) {
        render_chart_text(sc.canvas, sc.colors, sc.transform, label, lb, 0.9 * s, ChartAlign::left, ChartAnchor::top,
                          kChartWhite, false);
      }
    }
  }
}

// ---- Sunburst ---------------------------------------------------------------------------------

namespace {

void sector(const Scene& sc, Point c, double ri, double ro, double a, double w, Rgba color) {
  const Path path = chart_sector_path(c, ri, ro, a, w);
  chart_fill_path(sc.canvas, sc.transform, path, color);
  chart_stroke_path(sc.canvas, sc.transform, path, kChartWhite, chart_stroke(1.5));
}

}  // namespace

void render_sunburst_rings(const Scene& sc, const Box& plot, const std::vector<double>& v) {
  const Point c{(plot.x0 + plot.x1) / 2, (plot.y0 + plot.y1) / 2};
  // The outer radius is 95% of half the shorter side, which leaves a margin round the ring; the
  // hole takes 35% of that radius.
  const double R = std::min(width_of(plot), height_of(plot)) * 0.5 * 0.95;
  const double r = 0.35 * R;
  const double rho = (R + r) / 2;
  double total = 0;
  for (const double x : v) total += x;
  double a = -M_PI / 2;
  const double s = sc.s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // Slices share the full turn by value, starting at the top. Values 1 and 3 give the first a
    // quarter turn, from -π/2 to 0. The caller has made sure that some value is positive, so total
    // is not 0.
    const double w = v[i] / total * 2 * M_PI;
    if (!(w > 0)) continue;
    sector(sc, c, r, R, a, w, chart_auto_color(sc.colors, sc.chart, i));
    // Slices of 0.25 radians or less, about 14 degrees, get no label.
    if (i < sc.chart.categories.size() && w > 0.25) {
      const Point p{c.x + rho * std::cos(a + w / 2), c.y + rho * std::sin(a + w / 2)};
      render_chart_text(sc.canvas, sc.colors, sc.transform, sc.chart.categories[i], {p.x - 50, p.y - s, p.x + 50, p.y + s}, s,
                        ChartAlign::centre, ChartAnchor::middle, kChartWhite, false);
    }
    a += w;
  }
}

// Draws one ring of siblings within the sweep W that starts at angle a, then each node's children
// one ring further out within that node's own sweep. Shares are taken of the siblings' total, not
// of the parent's value, so children always fill the parent's arc: under a sweep of π, children 1
// and 3 get π/4 and 3π/4.
void render_sunburst_levels(const Scene& sc, const std::vector<model::HierarchyNode>& nodes, double a, double W,
                            std::size_t level, const SunburstGeometry& g, const ColorOf& color_of) {
  double total = 0;
  for (const auto& node : nodes) total += node.value;
  if (!(total > 0)) return;
  const double L = static_cast<double>(level);
  const double ri = g.r0 + L * g.rw, ro = g.r0 + (L + 1) * g.rw, mid = (ri + ro) / 2;
  const double s = sc.s;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const auto& node = nodes[i];
    const double w = node.value / total * W;
    if (!(w > 0)) continue;
    const Rgba color = color_of(i);
    sector(sc, g.centre, ri, ro, a, w, color);
    // The test is on arc length at the ring's middle, so the same angle may carry a label further
    // out but not near the centre. At s = 10, a radius of 50 and 0.4 radians give 20, under the 25
    // needed.
    if (mid * w > 2.5 * s && !node.label.empty()) {
      const Point p{g.centre.x + mid * std::cos(a + w / 2), g.centre.y + mid * std::sin(a + w / 2)};
      const double hw = std::max(0.48 * g.rw, s);
      render_chart_text(sc.canvas, sc.colors, sc.transform, node.label, {p.x - hw, p.y - s, p.x + hw, p.y + s}, 0.9 * s,
                        ChartAlign::centre, ChartAnchor::middle, kChartWhite, false);
    }
    if (!node.children.empty()) {
      const Rgba tint = chart_lighten(color, 0.15);
      render_sunburst_levels(sc, node.children, a, w, level + 1, g, [tint](std::size_t) { return tint; });
    }
    a += w;
  }
}

namespace {

// ---- Region map -------------------------------------------------------------------------------

void render_region_map(const Scene& sc, const Box& plot) {
  const auto& chart = sc.chart;
  const double s = sc.s;
  const auto points = chartex_collect_points(chart.categories, chart.series[0]);
  const std::size_t n = points.size();
  // The lowest four text sizes are kept for the colour ramp and the note; in a lower plot b stops
  // at the top edge and no tiles are drawn.
  const double b = std::max(plot.y1 - 4.0 * s, plot.y0);
  const double W = plot.x1 - plot.x0, H = b - plot.y0;
  const Rgba base_color = chart_auto_color(sc.colors, chart, 0);
  const Rgba light = chart_lighten(base_color, 0.85);
  // Blends each channel from the light shade at t = 0 to the full base colour at t = 1.
  const auto color_at = [&](double t) {
    const auto ch = [&](int shift) {
      const double bc = (base_color >> shift) & 0xFFu, lc = (light >> shift) & 0xFFu;
      return static_cast<std::uint32_t>(base::clamp_f64(base::round_half_away((bc - lc) * t + lc), 0, 255));
    };
    return chart_rgba(ch(0), ch(8), ch(16), 255);
  };
  double lo = 0, hi = 0;
  bool any_value = false;
  for (const auto& p : points) {
    if (!p.value) continue;
    // The first value seeds both ends, so 0 does not slip into the range: values 5 and 9 give 5 to
    // 9.
    lo = any_value ? std::min(lo, *p.value) : *p.value;
    hi = any_value ? std::max(hi, *p.value) : *p.value;
    any_value = true;
  }
  // When all values are equal a range of 1 avoids dividing by zero, and every valued tile takes
  // the lightest shade.
  const double range = lo < hi ? hi - lo : 1;
  if (n > 0 && W * H > 0) {
    const double nd = static_cast<double>(n);
    // Picks the columns so that tiles come out about twice as wide as high. 50 tiles in 400 by 100
    // give sqrt(50 * 4 * 0.5) = 10 columns, and so 5 rows. The clamp keeps at least one column and
    // no more than there are tiles.
    const std::uint64_t cols = std::clamp<std::uint64_t>(
        base::saturating_cast<std::uint64_t>(std::ceil(std::sqrt(nd * (W / std::max(H, 1.0)) * 0.5))), 1, n);
    const std::uint64_t rows = (n + cols - 1) / cols;
    const double cw = W / static_cast<double>(cols), chh = H / static_cast<double>(rows);
    for (std::size_t k = 0; k < n; ++k) {
      const auto& p = points[k];
      const double x = plot.x0 + static_cast<double>(k % cols) * cw;
      const double y = plot.y0 + static_cast<double>(k / cols) * chh;
      const Box tile{x + 1.5, y + 1.5, x + cw - 1.5, y + chh - 1.5};
      const double ratio = p.value ? (*p.value - lo) / range : 0;
      chart_fill_rect(sc.canvas, sc.transform, tile.x0, tile.y0, tile.x1, tile.y1,
                      p.value ? color_at(base::clamp_f64(ratio, 0, 1)) : chart_rgba(0xD9, 0xD9, 0xD9));
      std::string label = p.label;
      if (chart.data_labels && p.value) label += "\n" + chart_label_text(chart, chart.series[0], *p.value);
      // Tiles past 0.55 of the range are dark enough in the ramp to take white text; the rest, and
      // those without a value, use the scene's text colour.
      const Rgba label_color = p.value && ratio > 0.55 ? kChartWhite : sc.text;
      const Box lb{tile.x0 + 0.25 * s, tile.y0 + 0.25 * s, tile.x1 - 0.25 * s, tile.y1 - 0.25 * s};
      if (width_of(lb) > s && height_of(lb) > 0.8 * s) {
        render_chart_text(sc.canvas, sc.colors, sc.transform, label, lb, 0.9 * s, ChartAlign::centre, ChartAnchor::middle,
                          label_color, false);
      }
    }
  }
  if (n > 0 && any_value) {
    const double w = std::min(0.5 * W, 24 * s);
    const double L = (plot.x0 + plot.x1) / 2 - w / 2, R = L + w;
    const double T = b + 0.6 * s, B = T + 0.8 * s;
    // Dividing by 47 lets the last of the 48 strips reach the full colour. Each strip overlaps the
    // next by 0.5 to hide seams, and the cut at R keeps the last one inside the ramp.
    for (int k = 0; k < 48; ++k) {
      chart_fill_rect(sc.canvas, sc.transform, L + k * w / 48, T, std::min(L + (k + 1) * w / 48 + 0.5, R), B,
                      color_at(std::min(k / 47.0, 1.0)));
    }
    render_chart_text(sc.canvas, sc.colors, sc.transform, chart_label_text(chart, chart.series[0], lo),
                      {L - 8 * s, T - 0.2 * s, L - 0.4 * s, B + 0.2 * s}, s, ChartAlign::right, ChartAnchor::middle,
                      sc.text, false);
    render_chart_text(sc.canvas, sc.colors, sc.transform, chart_label_text(chart, chart.series[0], hi),
                      {R + 0.4 * s, T - 0.2 * s, R + 8 * s, B + 0.2 * s}, s, ChartAlign::left, ChartAnchor::middle,
                      sc.text, false);
  }
  render_chart_text(sc.canvas, sc.colors, sc.transform, "Map preview unavailable: regions shown as tiles",
                    {plot.x0, plot.y1 - 1.4 * s, plot.x1, plot.y1}, 0.85 * s, ChartAlign::centre, ChartAnchor::middle,
                    chart_lighten(sc.text, 0.4), false);
}

}  // namespace

// Fills the rectangle with rows of boxes whose areas are proportional to the values, adding to a
// row as long as its worst aspect ratio does not grow. Results are written through the index
// order, so they match the input positions however the items were sorted. Entries that are not
// positive keep a default Box, as does everything when the total or the area is not positive.
std::vector<Box> treemap_squarify(const std::vector<double>& values, const Box& rect) {
  std::vector<Box> out(values.size());
  double total = 0;
  for (const double v : values) total += v;
  const double A = width_of(rect) * height_of(rect);
  if (!(total > 0) || !(A > 0)) return out;
  const double scale = A / total;
  std::vector<std::size_t> order = collect_positive_indices(values, 0, values.size());
  treemap_sort_items(order, values);
  double x = rect.x0, y = rect.y0;
  std::size_t next = 0;
  while (next < order.size()) {
    const double W = rect.x1 - x, H = rect.y1 - y;
    const double side = std::min(W, H);
    const double side2 = side * side;
    // The row's sum, largest and smallest area, kept running.
    double sum = values[order[next]] * scale, largest = sum, smallest = sum;
    // The worst aspect ratio in a row of total area S, from its largest and smallest box. Areas 6
    // and 2 in a 4 by 2 rectangle: 6 alone gives 1.5, both together 8, so the row closes after the
    // 6.
    const auto worst = [&](double S, double M, double m) { return std::max(M * side2 / (S * S), (S * S) / (m * side2)); };
    std::size_t end = next + 1;
    while (end < order.size()) {
      const double a = values[order[end]] * scale;
      const double S = sum + a, M = std::max(largest, a), m = std::min(smallest, a);
      if (!(worst(S, M, m) <= worst(sum, largest, smallest))) break;
      sum = S, largest = M, smallest = m;
      ++end;
    }
    // The row's thickness follows from its area. In that example 6 / 2 = 3, leaving a strip 1 wide
    // for the 2.
    const double t = sum / side;
    double offset = 0;
    for (std::size_t k = next; k < end; ++k) {
      const double a = values[order[k]] * scale;
      const double len = a / t;
      // The row always lies along the shorter side: a column at the left when the free space is
      // wide, a band at the top when it is tall.
      if (W >= H) {
        out[order[k]] = {x, y + offset, x + t, y + offset + len};
      } else {
        out[order[k]] = {x + offset, y, x + offset + len, y + t};
      }
      offset += len;
    }
    // Only the free space past this row is left for the next one; out of step with the branch
    // above, boxes would overlap.
    if (W >= H) x += t;
    else y += t;
    next = end;
  }
  return out;
}

// Levels in the tree: 0 for an empty list, 1 for nodes without children.
std::size_t chart_hierarchy_depth(const std::vector<model::HierarchyNode>& nodes) {
  std::size_t depth = 0;
  for (const auto& node : nodes) depth = std::max(depth, 1 + chart_hierarchy_depth(node.children));
  return depth;
}

void render_chartex_chart(RenderCanvas& canvas, const model::ColorContext& colors, const model::Chart& chart,
                          const Affine& T, const Box& plot, double s, Rgba text) {
  // The renderers read series[0] without checking, so this return has to come first.
  if (chart.series.empty()) return;
  const Scene sc{canvas, colors, chart, T, s, text};
  if (chart.kind == ck::kRegionMap) {
    render_region_map(sc, plot);
    return;
  }
  std::vector<double> v;
  bool positive = false;
  for (const auto& x : chart.series[0].values) {
    // A NaN fails the comparison too and becomes 0, like a missing or negative value.
    v.push_back(x && *x >= 0 ? *x : 0);
    positive = positive || v.back() > 0;
  }
  // Past this point v has at least one positive value, which the funnel's row height and the flat
  // sunburst's shares rely on.
  if (!positive) return;
  const auto top_colors = [&](std::size_t i) { return chart_auto_color(colors, chart, i); };
  const bool levels = !chart.category_levels.empty();
  switch (chart.kind) {
    case ck::kFunnel: render_funnel(sc, plot, v); break;
    case ck::kTreemap:
      if (levels) {
        render_treemap_nodes(sc, model::chart_hierarchy_build(chart), plot, top_colors, chart.data_labels, 0);
      } else {
        render_treemap_flat(sc, plot, v, chart.data_labels);
      }
      break;
    case ck::kSunburst:
      if (levels) {
        const auto nodes = model::chart_hierarchy_build(chart);
        const double D = static_cast<double>(std::max<std::size_t>(chart_hierarchy_depth(nodes), 1));
        double total = 0;
        for (const auto& node : nodes) total += node.value;
        if (!(total > 0)) break;
        SunburstGeometry g;
        g.centre = {(plot.x0 + plot.x1) / 2, (plot.y0 + plot.y1) / 2};
        const double R = std::min(width_of(plot), height_of(plot)) * 0.5 * 0.95;
        g.r0 = 0.2 * R;
        // The hole takes a fifth of the radius and the levels share the rest evenly: R = 100 with
        // 4 levels gives r0 = 20 and rings 20 wide, the last ending at R.
        g.rw = (R - g.r0) / D;
        render_sunburst_levels(sc, nodes, -M_PI / 2, 2 * M_PI, 0, g, top_colors);
      } else {
        render_sunburst_rings(sc, plot, v);
      }
      break;
    default: break;
  }
}

}  // namespace quarvelin::render
