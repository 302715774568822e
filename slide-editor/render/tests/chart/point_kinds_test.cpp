// Bubbles sized by their values, named scatter points, markers of a symbol, and stacked bars of
// variable widths, checked on recorded drawings with the layout report's axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "chart_support.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout.h"
#include "slide-editor/render/chart/chart_paint.h"

namespace quarvelin::render {
namespace {

using namespace chart_testing;
namespace ck = model::chart_kind;
using V = std::vector<std::optional<double>>;

struct Recorded {
  Drawn drawn;
  ChartLayout layout;
};
Recorded record_with_layout(const model::Chart& chart, double w, double h) {
  Recorded r;
  RenderCanvas canvas(32, 32, &r.drawn.log);
  const auto previous =
      set_chart_text_recorder([&](const ChartTextCall& c) { r.drawn.texts.push_back({c, r.drawn.log.size()}); });
  render_chart_frame(canvas, theme_colors(), chart, Affine{}, w, h, r.layout);
  set_chart_text_recorder(previous);
  return r;
}

struct Extent {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  double cx() const { return (x0 + x1) / 2; }
  double cy() const { return (y0 + y1) / 2; }
  double half_width() const { return (x1 - x0) / 2; }
};
Extent extent_of(const Path& path) {
  Extent e;
  for (const auto& seg : path) {
    if (seg.kind == geom::SegmentKind::close) continue;
    const int n = seg.kind == geom::SegmentKind::cubic ? 3 : seg.kind == geom::SegmentKind::quadratic ? 2 : 1;
    for (int i = 0; i < n; ++i) {
      e.x0 = std::min(e.x0, seg.p[i].x), e.x1 = std::max(e.x1, seg.p[i].x);
      e.y0 = std::min(e.y0, seg.p[i].y), e.y1 = std::max(e.y1, seg.p[i].y);
    }
  }
  return e;
}

double middle_y(const ChartRect& r) { return (r.y0 + r.y1) / 2; }

std::vector<Drawn::Fill> fills_of(const Drawn& d, model::Rgba color) {
  std::vector<Drawn::Fill> out;
  for (const auto& f : d.fills())
    if (f.color == color) out.push_back(f);
  return out;
}

TEST(ChartBubbles, AreaFollowsSizeLargestFirstAndNoLine) {
  auto chart = bare_chart(ck::kBubble, {V{1, 2, 3, 4, 5}}, {"Jade", "Opal", "Ruby", "Onyx", "Gold"});
  chart.series[0].x_values = {1, 2, 3, 4, 5};
  chart.series[0].bubble_sizes = {1, 4, 0, -2, std::nullopt};
  chart.series[0].fill = solid(0xFF0000C0u);
  chart.series[0].data_points.push_back({0, solid(0xFF00C000u)});
  const auto r = record_with_layout(chart, 400, 300);
  const auto* plot = r.layout.find(ChartBoxKind::plot_area);
  const auto* x = r.layout.value_axis(ChartAxisId::x_value);
  const auto* y = r.layout.value_axis(ChartAxisId::value);
  ASSERT_TRUE(plot && x && y);
  const double largest = 0.125 * std::min(plot->box.width(), plot->box.height());

  // Two bubbles (sizes 0, -2 and none draw none), the size-4 one first, at three quarters alpha.
  const auto big = fills_of(r.drawn, chart_scale_alpha(0xFF0000C0u, 0.75));
  const auto small = fills_of(r.drawn, chart_scale_alpha(0xFF00C000u, 0.75));
  ASSERT_EQ(big.size(), 1u);
  ASSERT_EQ(small.size(), 1u);
  const auto fills = r.drawn.fills();
  const auto position = [&](model::Rgba color) {
    return std::find_if(fills.begin(), fills.end(), [&](const Drawn::Fill& g) { return g.color == color; });
  };
  EXPECT_LT(position(big[0].color), position(small[0].color));
  const Extent b = extent_of(big[0].path), s = extent_of(small[0].path);
  EXPECT_NEAR(b.half_width(), largest, 0.01);
  EXPECT_NEAR(s.half_width(), largest / 2, 0.01);  // a quarter of the size, a quarter of the area
  EXPECT_NEAR(b.cx(), *x->pixel(2), 1e-6);
  EXPECT_NEAR(b.cy(), *y->pixel(2), 1e-6);
  EXPECT_NEAR(s.cx(), *x->pixel(1), 1e-6);
  // The axes leave room for the bubbles: the largest one, at the top right, stays in the plot.
  chart.series[0].bubble_sizes = {1, 1, 1, 1, 9};
  const auto edge = record_with_layout(chart, 400, 300);
  const auto* edge_plot = edge.layout.find(ChartBoxKind::plot_area);
  const auto edge_bubbles = fills_of(edge.drawn, chart_scale_alpha(0xFF0000C0u, 0.75));
  ASSERT_EQ(edge_bubbles.size(), 4u);
  for (const auto& f : edge_bubbles) {
    const Extent e = extent_of(f.path);
    EXPECT_GE(e.x0, edge_plot->box.x0 - 0.01);
    EXPECT_LE(e.x1, edge_plot->box.x1 + 0.01);
    EXPECT_GE(e.y0, edge_plot->box.y0 - 0.01);
    EXPECT_LE(e.y1, edge_plot->box.y1 + 0.01);
  }
  chart.series[0].bubble_sizes = {1, 4, 0, -2, std::nullopt};
  // The report's bubble scale gives the drawn radii (for a size key beside the chart).
  ASSERT_TRUE(r.layout.bubble_scale);
  EXPECT_NEAR(r.layout.bubble_scale->radius(4), largest, 1e-9);
  EXPECT_NEAR(r.layout.bubble_scale->radius(1), largest / 2, 1e-9);
  EXPECT_EQ(r.layout.bubble_scale->radius(-2), 0);

  // The only strokes in the series colours are the bubbles' outlines.
  for (const auto& st : r.drawn.strokes()) {
    if (st.color != 0xFF0000C0u && st.color != 0xFF00C000u) continue;
    EXPECT_NEAR(extent_of(st.path).half_width(), extent_of(st.path).cx() == b.cx() ? largest : largest / 2, 0.01);
  }
  // A series without sizes draws equal bubbles.
  chart.series[0].bubble_sizes.clear();
  const auto equal = record_with_layout(chart, 400, 300);
  EXPECT_EQ(fills_of(equal.drawn, chart_scale_alpha(0xFF0000C0u, 0.75)).size(), 4u);
}

TEST(ChartPointLabels, NamesWhereGivenValuesElseBesideThePoint) {
  auto chart = bare_chart(ck::kScatter, {V{10, 20, 30}}, {"a", "b", "c"});
  chart.series[0].x_values = {1, 2, 3};
  chart.series[0].label_texts = {"Germany", std::nullopt, "UK"};
  chart.data_labels = true;
  const auto r = record_with_layout(chart, 400, 300);
  const auto labels = r.layout.all(ChartBoxKind::data_label);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0]->text, "Germany");
  EXPECT_EQ(labels[1]->text, "20");
  EXPECT_EQ(labels[2]->text, "UK");
  const auto* x = r.layout.value_axis(ChartAxisId::x_value);
  const auto* y = r.layout.value_axis(ChartAxisId::value);
  // To the right of the marker, but to its left where the right would run past the plot.
  const auto* plot_area = r.layout.find(ChartBoxKind::plot_area);
  for (std::size_t i = 0; i < 3; ++i) {
    const double px = *x->pixel(static_cast<double>(i + 1));
    EXPECT_EQ(labels[i]->point, i);
    if (i < 2) EXPECT_GT(labels[i]->room.x0, px + 3.5);
    else EXPECT_LT(labels[i]->room.x1, px - 3.5);
    EXPECT_LE(labels[i]->room.x1, plot_area->box.x1);
    EXPECT_NEAR(middle_y(labels[i]->room), *y->pixel(10.0 * static_cast<double>(i + 1)), 1e-6);
  }
  // Bubble labels clear their bubble; a series' hidden labels win over the chart's.
  chart.kind = ck::kBubble;
  chart.series[0].bubble_sizes = {1, 1, 1};
  const auto bubbles = record_with_layout(chart, 400, 300);
  const auto* plot = bubbles.layout.find(ChartBoxKind::plot_area);
  const double radius = 0.125 * std::min(plot->box.width(), plot->box.height());
  EXPECT_GT(bubbles.layout.all(ChartBoxKind::data_label)[0]->room.x0,
            *bubbles.layout.value_axis(ChartAxisId::x_value)->pixel(1) + radius);
  chart.series[0].show_labels = model::kShowLabelsHidden;
  EXPECT_TRUE(record_with_layout(chart, 400, 300).layout.all(ChartBoxKind::data_label).empty());
  // Bars show a label text in place of the value too.
  auto bars = bare_chart(ck::kClusteredColumn, {V{1, 2}}, {"a", "b"});
  bars.data_labels = true;
  bars.series[0].label_texts = {std::nullopt, "two"};
  EXPECT_EQ(draw(bars, 300, 200).text_strings().back(), "two");
}

TEST(ChartMarkers, SymbolsShapeTheMarkers) {
  struct Case {
    const char* symbol;
    std::size_t count;  // marker fills
    double half;        // half their width
  };
  for (const Case& c : {Case{"circle", 2, 3.5}, Case{"square", 2, 0.9 * 3.5}, Case{"diamond", 2, 1.2 * 3.5},
                        Case{"triangle", 2, 1.1 * 3.5}, Case{"none", 0, 0}, Case{"picture", 2, 3.5}}) {
    auto chart = bare_chart(ck::kLineMarkers, {V{1, 2}}, {"a", "b"});
    chart.series[0].line = model::LineProps{};
    chart.series[0].line->fill = solid(0xFF123456u);
    chart.series[0].marker_symbol = c.symbol;
    const auto markers = fills_of(draw(chart, 300, 200), 0xFF123456u);
    ASSERT_EQ(markers.size(), c.count) << c.symbol;
    if (c.count == 0) continue;
    EXPECT_NEAR(extent_of(markers[0].path).half_width(), c.half, 0.05) << c.symbol;
  }
}

struct Band {
  double lead, trail;
};
// The bars of the first series, as bands along the category axis.
std::vector<Band> bar_bands(const Drawn& d, model::Rgba color, bool horizontal) {
  std::vector<Band> out;
  for (const auto& r : d.rects()) {
    if (r.color != color) continue;
    out.push_back(horizontal ? Band{r.y0, r.y1} : Band{r.x0, r.x1});
  }
  return out;
}

TEST(ChartVariableWidths, BandsShareTheAxisByWidth) {
  auto chart = bare_chart(ck::kPercentStackedColumn, {V{1, 3, 1}, V{1, 1, 3}}, {"a", "b", "c"});
  chart.series[0].fill = solid(0xFF0000C0u);
  chart.series[1].fill = solid(0xFF00C000u);
  chart.gap_width = 1.5;  // bars of variable widths fill their bands whatever the gap
  chart.category_widths = {1, 2, 1};
  const auto r = record_with_layout(chart, 400, 300);
  const auto* plot = r.layout.find(ChartBoxKind::plot_area);
  const auto bands = bar_bands(r.drawn, 0xFF0000C0u, false);
  ASSERT_EQ(bands.size(), 3u);
  const double w = plot->box.width();
  EXPECT_NEAR(bands[0].lead, plot->box.x0, 1e-9);
  EXPECT_NEAR(bands[0].trail - bands[0].lead, w / 4, 1e-9);
  EXPECT_NEAR(bands[1].lead, bands[0].trail, 1e-9);
  EXPECT_NEAR(bands[1].trail - bands[1].lead, w / 2, 1e-9);
  EXPECT_NEAR(bands[2].trail, plot->box.x1, 1e-9);
  // The second series stacks on the first in the same bands; the report's bands agree.
  const auto second = bar_bands(r.drawn, 0xFF00C000u, false);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_NEAR(second[1].lead, bands[1].lead, 1e-9);
  ASSERT_TRUE(r.layout.category_axis);
  EXPECT_NEAR(r.layout.category_axis->bands[1].start, bands[1].lead, 1e-9);
  EXPECT_NEAR(r.layout.category_axis->bands[1].end, bands[1].trail, 1e-9);
  // Category labels are centred in their own band and as wide.
  const auto* b = r.drawn.text("b");
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->call.box.x0, bands[1].lead, 1e-9);
  EXPECT_NEAR(b->call.box.x1, bands[1].trail, 1e-9);

  // Horizontal: the first category at the bottom, widths along y.
  chart.kind = ck::kStackedBar;
  chart.category_widths = {1, 3, 1};
  const auto h = record_with_layout(chart, 400, 300);
  const auto hb = bar_bands(h.drawn, 0xFF0000C0u, true);
  ASSERT_EQ(hb.size(), 3u);
  const auto* hp = h.layout.find(ChartBoxKind::plot_area);
  EXPECT_NEAR(hb[0].trail, hp->box.y1, 1e-9);
  EXPECT_NEAR(hb[1].trail, hb[0].lead, 1e-9);
  EXPECT_NEAR(hb[1].trail - hb[1].lead, 0.6 * hp->box.height(), 1e-9);
  EXPECT_NEAR(hb[2].lead, hp->box.y0, 1e-9);

  // A width that is not positive, or one missing, gives equal bands.
  for (const std::vector<double>& widths : {std::vector<double>{1, 0, 1}, std::vector<double>{1, 2},
                                            std::vector<double>{1, NAN, 2}}) {
    chart.kind = ck::kPercentStackedColumn;
    chart.category_widths = widths;
    const auto e = record_with_layout(chart, 400, 300);
    const auto eb = bar_bands(e.drawn, 0xFF0000C0u, false);
    ASSERT_EQ(eb.size(), 3u);
    EXPECT_NEAR(eb[0].trail - eb[0].lead, eb[1].trail - eb[1].lead, 1e-9);
    EXPECT_GT(eb[1].lead, eb[0].trail + 1);  // with the chart's gaps again
  }
}

}  // namespace
}  // namespace quarvelin::render
