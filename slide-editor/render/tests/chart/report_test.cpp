// The layout report: what the renderer placed, in canvas pixels, with real text layout, and
// the axis mappings a caller draws on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "chart_support.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout.h"

namespace quarvelin::render {
namespace {

using namespace chart_testing;
namespace ck = model::chart_kind;
using V = std::vector<std::optional<double>>;

// Frame w x h drawn at the scale onto a canvas of the scaled size.
ChartLayout laid_out(const model::Chart& chart, double w, double h, double scale, CanvasLog* log = nullptr) {
  RenderCanvas canvas(static_cast<std::uint32_t>(std::round(w * scale)),
                      static_cast<std::uint32_t>(std::round(h * scale)), log);
  ChartLayout layout;
  render_chart_frame(canvas, theme_colors(), chart, Affine{scale, 0, 0, scale, 0, 0}, w, h, layout);
  return layout;
}

bool intersect(const ChartRect& a, const ChartRect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
bool inside(const ChartRect& inner, const ChartRect& outer, double e = 0.01) {
  return inner.x0 >= outer.x0 - e && inner.y0 >= outer.y0 - e && inner.x1 <= outer.x1 + e && inner.y1 <= outer.y1 + e;
}
double centre_x(const ChartRect& r) { return (r.x0 + r.x1) / 2; }
double centre_y(const ChartRect& r) { return (r.y0 + r.y1) / 2; }

std::size_t colliding_pairs(const std::vector<const ChartLayoutBox*>& boxes) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j) n += intersect(boxes[i]->box, boxes[j]->box);
  return n;
}

model::Chart furnished_columns() {
  auto chart = bare_chart(ck::kClusteredColumn, {V{4, 5, 3, 6}, V{2, 3, 4, 1}}, {"North", "South", "East", "West"});
  chart.title = "Quarterly sales";
  chart.legend_position = "b";
  chart.category_axis_title = "Region";
  chart.value_axis_title = "Units";
  chart.data_labels = true;
  chart.primary_axis = {0, 8, 2};
  return chart;
}

TEST(ChartLayoutReport, PlacesEveryPartInCanvasPixels) {
  const auto layout = laid_out(furnished_columns(), 400, 300, 2);
  EXPECT_EQ(layout.width, 800);
  EXPECT_EQ(layout.height, 600);
  const ChartRect canvas{0, 0, 800, 600};

  const auto* title = layout.find(ChartBoxKind::title);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "Quarterly sales");
  // Centred across the frame, near its top; laid-out text is narrower than its room.
  EXPECT_NEAR(centre_x(title->box), 400, 2);
  EXPECT_LT(title->box.y1, 0.2 * 600);
  EXPECT_LT(title->box.width(), title->room.width());
  EXPECT_GT(title->box.width(), 0);

  const auto* plot = layout.find(ChartBoxKind::plot_area);
  ASSERT_NE(plot, nullptr);
  EXPECT_TRUE(inside(plot->box, canvas));
  EXPECT_GT(plot->box.y0, title->box.y1);

  // Legend entries name the series, in order, inside the legend, below the plot.
  const auto* legend = layout.find(ChartBoxKind::legend);
  ASSERT_NE(legend, nullptr);
  const auto entries = layout.all(ChartBoxKind::legend_entry);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->text, "S1");
  EXPECT_EQ(entries[1]->series, 1u);
  EXPECT_GT(legend->box.y0, plot->box.y1);

  const auto titles = layout.all(ChartBoxKind::axis_title);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0]->axis, ChartAxisId::category);
  EXPECT_EQ(titles[0]->text, "Region");
  EXPECT_EQ(titles[1]->axis, ChartAxisId::value);
  // The value title is turned: taller than wide, left of the plot.
  EXPECT_GT(titles[1]->box.height(), titles[1]->box.width());
  EXPECT_LT(titles[1]->box.x1, plot->box.x0);

  EXPECT_EQ(layout.all(ChartBoxKind::data_label).size(), 8u);
  for (const auto& b : layout.boxes) {
    EXPECT_TRUE(inside(b.box, canvas)) << b.text;
    EXPECT_FALSE(b.clipped) << b.text;
    EXPECT_FALSE(b.overflows) << b.text;
  }
}

TEST(ChartLayoutReport, AxisMappingsMatchWhatWasDrawn) {
  const auto layout = laid_out(furnished_columns(), 400, 300, 2);
  const auto* value = layout.value_axis(ChartAxisId::value);
  ASSERT_NE(value, nullptr);
  EXPECT_FALSE(value->horizontal);
  EXPECT_EQ(value->minimum, 0);
  EXPECT_EQ(value->maximum, 8);
  const auto* plot = layout.find(ChartBoxKind::plot_area);
  EXPECT_NEAR(value->pixel_at_minimum, plot->box.y1, 1e-9);
  EXPECT_NEAR(value->pixel_at_maximum, plot->box.y0, 1e-9);
  EXPECT_NEAR(value->across_start, plot->box.x0, 1e-9);
  // Each tick label sits at its value; pixel and value_at invert each other.
  std::size_t ticks = 0;
  for (const auto* t : layout.all(ChartBoxKind::tick_label)) {
    if (t->axis != ChartAxisId::value) continue;
    ++ticks;
    EXPECT_NEAR(centre_y(t->box), *value->pixel(std::stod(t->text)), 3) << t->text;
    EXPECT_LT(t->box.x1, plot->box.x0);
  }
  EXPECT_EQ(ticks, 5u);
  EXPECT_NEAR(*value->value_at(*value->pixel(5.5)), 5.5, 1e-9);

  // Four equal bands across the plot, each category label centred on its own.
  ASSERT_TRUE(layout.category_axis);
  const auto& bands = layout.category_axis->bands;
  ASSERT_EQ(bands.size(), 4u);
  EXPECT_TRUE(layout.category_axis->horizontal);
  EXPECT_NEAR(bands.front().start, plot->box.x0, 1e-9);
  EXPECT_NEAR(bands.back().end, plot->box.x1, 1e-9);
  for (const auto* t : layout.all(ChartBoxKind::tick_label)) {
    if (t->axis != ChartAxisId::category) continue;
    ASSERT_TRUE(t->point);
    EXPECT_EQ(bands[*t->point].label, t->text);
    EXPECT_NEAR(centre_x(t->box), bands[*t->point].centre(), 1.5) << t->text;
  }
  // A data label stands above its bar, within the bar's band.
  const auto labels = layout.all(ChartBoxKind::data_label);
  EXPECT_EQ(labels[0]->text, "4");
  EXPECT_EQ(*labels[0]->point, 0u);
  EXPECT_LT(labels[0]->box.y1, *value->pixel(4) + 1);
  EXPECT_GT(centre_x(labels[0]->box), bands[0].start);
  EXPECT_LT(centre_x(labels[0]->box), bands[0].end);
}

TEST(ChartLayoutReport, OtherAxisArrangements) {
  // Horizontal bars: values across, categories upwards from the first.
  auto bars = bare_chart(ck::kClusteredBar, {V{1, 2, 3}}, {"a", "b", "c"});
  bars.primary_axis = {0, 4, 1};
  const auto h = laid_out(bars, 300, 200, 1);
  const auto* across = h.value_axis(ChartAxisId::value);
  ASSERT_NE(across, nullptr);
  EXPECT_TRUE(across->horizontal);
  EXPECT_LT(across->pixel_at_minimum, across->pixel_at_maximum);
  ASSERT_TRUE(h.category_axis);
  EXPECT_FALSE(h.category_axis->horizontal);
  EXPECT_GT(h.category_axis->bands[0].start, h.category_axis->bands[2].start);

  // Log axes map by exponent.
  auto log = bare_chart(ck::kLine, {V{1, 10, 1000}}, {"a", "b", "c"});
  log.log_base = 10;
  const auto l = laid_out(log, 300, 200, 1);
  const auto* v = l.value_axis(ChartAxisId::value);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->log);
  const double p1 = *v->pixel(1), p10 = *v->pixel(10), p100 = *v->pixel(100);
  EXPECT_NEAR(p1 - p10, p10 - p100, 1e-9);
  EXPECT_NEAR(*v->value_at(p10), 10, 1e-9);
  EXPECT_FALSE(v->pixel(0));

  // Scatter charts: a numeric x axis across and the value axis up; no category axis.
  auto scatter = bare_chart(ck::kScatter, {V{1, 4, 9}});
  scatter.series[0].x_values = {1, 2, 3};
  const auto s = laid_out(scatter, 300, 200, 1);
  EXPECT_FALSE(s.category_axis);
  const auto* x = s.value_axis(ChartAxisId::x_value);
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->horizontal);
  ASSERT_NE(s.value_axis(ChartAxisId::value), nullptr);
  EXPECT_FALSE(s.value_axis(ChartAxisId::value)->horizontal);

  // A secondary axis on the right of a combo chart.
  auto combo = bare_chart(ck::kCombo, {V{10, 20}, V{0.1, 0.9}}, {"a", "b"});
  combo.series[0].kind = ck::kClusteredColumn;
  combo.series[1].kind = ck::kLine;
  combo.series[1].secondary = true;
  const auto c = laid_out(combo, 300, 200, 1);
  const auto* second = c.value_axis(ChartAxisId::secondary);
  ASSERT_NE(second, nullptr);
  const auto* plot = c.find(ChartBoxKind::plot_area);
  EXPECT_NEAR(second->pixel_at_minimum, plot->box.y1, 1e-9);
  bool right_labels = false;
  for (const auto* t : c.all(ChartBoxKind::tick_label)) right_labels |= t->axis == ChartAxisId::secondary && t->box.x0 > plot->box.x1;
  EXPECT_TRUE(right_labels);

  // Pies have a plot area and labels but no axes.
  auto pie = bare_chart(ck::kPie, {V{1, 2}}, {"a", "b"});
  pie.data_labels = true;
  const auto p = laid_out(pie, 300, 200, 1);
  EXPECT_TRUE(p.value_axes.empty());
  EXPECT_NE(p.find(ChartBoxKind::plot_area), nullptr);
  EXPECT_EQ(p.all(ChartBoxKind::data_label).size(), 2u);
}

TEST(ChartLayoutReport, CrowdedCategoryLabelsOverflowAndCollide) {
  const std::vector<std::string> long_names{"Northern territories", "Southern provinces", "Eastern seaboard",
                                            "Western highlands", "Central lowlands", "Overseas dependencies"};
  const V values{3, 4, 5, 6, 7, 8};
  auto chart = bare_chart(ck::kClusteredColumn, {values}, long_names);
  chart.axis_text_size = 10;
  chart.category_label_angle = 0;  // said flat, so they are neither turned nor thinned
  // Small: the names need more room than their bands give.
  const auto small = laid_out(chart, 200, 150, 1);
  std::vector<const ChartLayoutBox*> labels;
  for (const auto* t : small.all(ChartBoxKind::tick_label))
    if (t->axis == ChartAxisId::category) labels.push_back(t);
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const auto* b) { return b->overflows; }));
  EXPECT_GT(colliding_pairs(labels), 0u);
  // Roomy: the same chart wide enough keeps every label in its band.
  const auto roomy = laid_out(chart, 1400, 500, 1);
  labels.clear();
  for (const auto* t : roomy.all(ChartBoxKind::tick_label))
    if (t->axis == ChartAxisId::category) labels.push_back(t);
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_TRUE(std::none_of(labels.begin(), labels.end(), [](const auto* b) { return b->overflows; }));
  EXPECT_EQ(colliding_pairs(labels), 0u);
  // Wrapped names say so.
  bool wrapped = false;
  for (const auto* t : small.all(ChartBoxKind::tick_label)) wrapped |= t->wrapped;
  EXPECT_TRUE(wrapped);

  // A title wider than the chart is broken into lines inside it.
  chart.title = "Quarterly units shipped by region and by sales channel, before returns";
  const auto cut = laid_out(chart, 200, 150, 1);
  const auto* title = cut.find(ChartBoxKind::title);
  ASSERT_NE(title, nullptr);
  EXPECT_FALSE(title->clipped);
  EXPECT_GT(title->box.height(), 2 * 1.4 * 7);
  EXPECT_TRUE(inside(title->box, {0, 0, 200, 150}));
}

TEST(ChartLayoutReport, AskingForALayoutDrawsTheSame) {
  const auto chart = furnished_columns();
  CanvasLog with, without;
  laid_out(chart, 400, 300, 2, &with);
  {
    RenderCanvas canvas(800, 600, &without);
    render_chart_frame(canvas, theme_colors(), chart, Affine{2, 0, 0, 2, 0, 0}, 400, 300);
  }
  ASSERT_EQ(with.size(), without.size());
  for (std::size_t i = 0; i < with.size(); ++i) {
    EXPECT_EQ(with[i].kind, without[i].kind) << i;
    ASSERT_EQ(with[i].path.size(), without[i].path.size()) << i;
    for (std::size_t k = 0; k < with[i].path.size(); ++k) {
      EXPECT_EQ(with[i].path[k].kind, without[i].path[k].kind);
      EXPECT_EQ(with[i].path[k].p[0].x, without[i].path[k].p[0].x);
      EXPECT_EQ(with[i].path[k].p[0].y, without[i].path[k].p[0].y);
    }
  }
  // A layout handed in again is cleared first.
  ChartLayout layout = laid_out(chart, 400, 300, 2);
  const ChartLayout first = layout;
  RenderCanvas canvas(800, 600);
  render_chart_frame(canvas, theme_colors(), chart, Affine{2, 0, 0, 2, 0, 0}, 400, 300, layout);
  EXPECT_EQ(layout, first);
}

}  // namespace
}  // namespace quarvelin::render
