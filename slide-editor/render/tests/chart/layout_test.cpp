// Frame layout, legends and axes of charts, checked on recorded display lists.
#include <gtest/gtest.h>

#include <cmath>

#include "chart_support.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_paint.h"

namespace quarvelin::render {
namespace {

using namespace chart_testing;
namespace ck = model::chart_kind;

// The tests recognise a stroke by its colour alone, so these two greys must equal the ones the
// renderer paints the base line and the gridlines with. If the renderer's colour changes without
// the constant, the base line lookup fails and the gridline count drops to zero.
constexpr model::Rgba kBaseLineGrey = chart_rgba(0xBF, 0xBF, 0xBF);
constexpr model::Rgba kGridGrey = chart_rgba(0xD9, 0xD9, 0xD9);

// The base line: (x0, position, x1) on vertical charts.
struct Line {
  double x0, y0, x1, y1;
};
// Takes the first point of the path's first two elements, so it suits only a straight line made of
// a start and an end. A path with fewer than two elements must not be passed.
Line line_of(const Path& p) { return {p[0].p[0].x, p[0].p[0].y, p[1].p[0].x, p[1].p[0].y}; }
Line base_line(const Drawn& d) {
  const auto strokes = d.strokes();
  // Searches from the last stroke painted, so if several strokes share the grey the latest one
  // wins.
  for (auto it = strokes.rbegin(); it != strokes.rend(); ++it) {
    if (it->color == kBaseLineGrey) return line_of(it->path);
  }
  // A fatal assertion cannot be used in a function that returns a value. This one marks the test
  // as failed and lets it run on with a line of zeros.
  ADD_FAILURE() << "no base line";
  return {};
}

// The chart page's charts size their text by the frame, within 7..18; a deck chart that states
// no size draws 10 pt, whatever its frame; a stated size holds on both.
TEST(ChartFrame, BaseTextSizeIsTenPointOnDecksAndFollowsTheFrameOnThePage) {
  model::Chart chart;
  // Automatic label fit is what marks this chart as one of the page's; the deck chart further down
  // leaves the model's default and so gets the fixed 10.
  chart.category_label_fit = model::CategoryLabelFit::automatic;
  EXPECT_NEAR(chart_base_text_size(chart, 400, 300), 300.0 / 22, 1e-12);
  EXPECT_EQ(chart_base_text_size(chart, 100, 100), 7);
  EXPECT_EQ(chart_base_text_size(chart, 1000, 800), 18);
  chart.axis_text_size = 9;
  EXPECT_EQ(chart_base_text_size(chart, 1000, 800), 9);
  model::Chart deck;
  EXPECT_EQ(chart_base_text_size(deck, 100, 100), 10);
  EXPECT_EQ(chart_base_text_size(deck, 1000, 800), 10);
  deck.axis_text_size = 14;
  EXPECT_EQ(chart_base_text_size(deck, 1000, 800), 14);
}

TEST(ChartFrame, TitleBandAndTheTopOfWhatFollows) {
  // 220 x 220: s = 10, title size 14, band 18.2 from 8.8, next element 23.8 below.
  auto chart = bare_chart(ck::kLine, {{1, 2}});
  chart.title = "Sales";
  chart.legend_position = "t";
  const auto d = draw(chart, 220, 220);
  const auto* title = d.text("Sales");
  ASSERT_NE(title, nullptr);
  // The band runs from 8.8 to 8.8 + 18.2 = 27.0. The next element starts 23.8 below 8.8, which
  // leaves a gap of 5.6 under the title.
  EXPECT_NEAR(title->call.box.y0, 8.8, 1e-9);
  EXPECT_NEAR(title->call.box.y1, 27.0, 1e-9);
  EXPECT_NEAR(title->call.size, 14, 1e-12);
  EXPECT_EQ(title->call.align, ChartAlign::centre);
  EXPECT_FALSE(title->call.bold);
  // The legend of "t" starts at the new top: its swatch at top + 0.3 s.
  ASSERT_FALSE(d.rects().empty());
  // The only filled rectangles of a line chart here are legend swatches, so the first one gives
  // the legend's top: 8.8 + 23.8 = 32.6, and the swatch 3 lower at 35.6.
  EXPECT_NEAR(d.rects()[0].y0, 8.8 + 23.8 + 3, 1e-9);
}

// Names of one, two and three letters give every entry its own width, so a mix-up between the
// widest entry and the sum of the entries shows in the numbers.
model::Chart three_series_legend(const char* position) {
  auto chart = bare_chart(ck::kLine, {{1}, {2}, {3}});
  chart.series[0].name = "A";
  chart.series[1].name = "Bb";
  chart.series[2].name = "Ccc";
  chart.legend_position = position;
  chart.major_gridlines = true;
  return chart;
}

TEST(ChartFrame, LegendPositionsShapeThePlotBox) {
  // s = 10; box 8.8..211.2 each way; entry widths 21.5, 27, 32.5.
  {
    const auto d = draw(three_series_legend("r"), 220, 220);
    const auto rects = d.rects();
    ASSERT_EQ(rects.size(), 3u);
    // Vertical legend: W = 32.5, H = 45, centred: y = 110 - 22.5.
    for (std::size_t i = 0; i < 3; ++i) {
      // The rows share one left edge, set by the widest entry: 211.2 - 32.5 = 178.7. Each row is
      // 15 high, so the swatches start at 90.5, 105.5 and 120.5.
      EXPECT_NEAR(rects[i].x0, 211.2 - 32.5, 1e-9);
      EXPECT_NEAR(rects[i].y0, 87.5 + 15.0 * i + 3, 1e-9);
      EXPECT_EQ(rects[i].color, accent(static_cast<int>(i)));
    }
    // The plot gives up the legend's width and a gap of 5, so the base line ends at 173.7.
    EXPECT_NEAR(base_line(d).x1, 211.2 - 32.5 - 5, 1e-9);
    const auto* a = d.text("A");
    ASSERT_NE(a, nullptr);
    // The entry for "A" is 21.5 wide; its text box is what remains after the 6 between the
    // swatch's left edge and the text.
    EXPECT_NEAR(a->call.box.x1 - a->call.box.x0, 15.5, 1e-9);
    EXPECT_EQ(a->call.anchor, ChartAnchor::middle);
  }
  {
    // "tl" is not a vertical position: a horizontal legend on the right.
    const auto d = draw(three_series_legend("tl"), 220, 220);
    const auto rects = d.rects();
    ASSERT_EQ(rects.size(), 3u);
    // A horizontal legend is as wide as its entries together, 21.5 + 27 + 32.5 = 81, and starts at
    // 130.2. The second swatch follows one entry later, at 151.7.
    EXPECT_NEAR(rects[0].x0, 211.2 - 81, 1e-9);
    EXPECT_NEAR(rects[1].x0, 211.2 - 81 + 15.5 + 6, 1e-9);
    EXPECT_EQ(rects[0].y0, rects[2].y0);
    // The single row is 14 high and centred on 110, so it starts at 103.
    EXPECT_NEAR(rects[0].y0, 103 + 3, 1e-9);
    EXPECT_NEAR(base_line(d).x1, 211.2 - 81 - 5, 1e-9);
  }
  {
    // "b": the plot's bottom moves up by H + gap unless the legend overlays the plot.
    auto chart = three_series_legend("b");
    // Counting up from the box's bottom: 14 for the legend, 5 for the gap and 18 that stay below
    // the base line, which gives 174.2. With the overlay only the 18 remain and the line drops to
    // 193.2.
    EXPECT_NEAR(base_line(draw(chart, 220, 220)).y0, 211.2 - 14 - 5 - 18, 1e-9);
    chart.legend_overlay = true;
    const auto d = draw(chart, 220, 220);
    EXPECT_NEAR(base_line(d).y0, 211.2 - 18, 1e-9);
    // The overlay changes the plot, not the legend, which keeps its place at the bottom edge.
    EXPECT_NEAR(d.rects()[0].y0, 211.2 - 14 + 3, 1e-9);
  }
}

TEST(ChartFrame, LegendEntriesByKind) {
  {
    auto chart = bare_chart(ck::kWaterfall, {{5, -2, 3}}, {"a", "b", "c"});
    chart.legend_position = "r";
    const auto d = draw(chart, 300, 200);
    EXPECT_NE(d.text("Increase"), nullptr);
    EXPECT_NE(d.text("Decrease"), nullptr);
    // The entries of a waterfall name roles, not series, and "Total" is listed although this test
    // marks no subtotal point.
    EXPECT_NE(d.text("Total"), nullptr);
    EXPECT_EQ(d.text("S1"), nullptr);
  }
  {
    auto chart = bare_chart(ck::kPie, {{1, 2}}, {"North", "South"});
    chart.legend_position = "r";
    // Only point 0 gets a colour of its own. Point 1 falls back to the accent of its own index,
    // not of the series.
    chart.series[0].data_points.push_back({0, solid(0xFF0000FFu)});
    const auto d = draw(chart, 300, 200);
    const auto rects = d.rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].color, 0xFF0000FFu);  // the point's own colour keys it
    EXPECT_EQ(rects[1].color, accent(1));
    EXPECT_NE(d.text("North"), nullptr);
    // The slice must carry the same colour as its swatch, or the legend would point to the wrong
    // slice.
    EXPECT_EQ(d.fills()[0].color, 0xFF0000FFu);
  }
  for (const model::ChartKind kind : {ck::kFunnel, ck::kRegionMap}) {
    auto chart = bare_chart(kind, {{1, 2}}, {"North", "South"});
    chart.legend_position = "r";
    const auto d = draw(chart, 300, 200);
    EXPECT_EQ(d.text("S1"), nullptr) << int(kind);
  }
  {
    // No series: frame and legend-less axes over the fallback scale.
    auto chart = bare_chart(ck::kClusteredColumn, {});
    chart.legend_position = "r";
    const auto d = draw(chart, 300, 200);
    EXPECT_NE(d.text("0"), nullptr);
    EXPECT_NE(d.text("1"), nullptr);
    EXPECT_TRUE(d.rects().empty());
  }
}

TEST(ChartAxes, HiddenValueLabelsKeepGridlinesAndShrinkTheBand) {
  auto chart = bare_chart(ck::kClusteredColumn, {{3, 5}}, {"a", "b"});
  chart.major_gridlines = true;
  chart.value_axis_deleted = true;
  const auto d = draw(chart, 220, 220);
  int grid = 0;
  for (const auto& s : d.strokes()) {
    if (s.color != kGridGrey) continue;
    ++grid;
    // With the value labels hidden, only the gap of 5 is left beside the plot, so gridlines start
    // at 13.8.
    EXPECT_NEAR(line_of(s.path).x0, 8.8 + 5, 1e-9);
  }
  // Without this lower bound the loop above would also pass on a chart that draws no gridlines.
  EXPECT_GT(grid, 2);
  int empty = 0;
  for (const auto& t : d.texts) empty += t.call.text.empty();
  // Hidden labels are still issued as text calls, with an empty string, one for each gridline.
  EXPECT_EQ(empty, grid);
}

TEST(ChartAxes, HorizontalBarsListTheFirstCategoryAtTheBottomUnlessReversed) {
  auto chart = bare_chart(ck::kClusteredBar, {{1, 2, 3}}, {"A", "B", "C"});
  auto d = draw(chart, 300, 200);
  // Pixel rows grow downwards, so a smaller y0 means higher up: C above A puts the first category
  // at the bottom.
  EXPECT_LT(d.text("C")->call.box.y0, d.text("A")->call.box.y0);
  EXPECT_EQ(d.text("A")->call.align, ChartAlign::right);
  chart.category_axis_reversed = true;
  d = draw(chart, 300, 200);
  EXPECT_GT(d.text("C")->call.box.y0, d.text("A")->call.box.y0);
}

TEST(ChartAxes, LongCategoryLabelsWrapOnceAtTheMiddleWhitespace) {
  auto chart = bare_chart(ck::kClusteredColumn, {{1, 2, 3}}, {"alpha beta gamma", "nospacelabelhere", "a b"});
  chart.category_label_angle = 0;  // said flat: not turned however they crowd
  const auto d = draw(chart, 220, 220);
  // The text has 16 characters and spaces at 5 and 10; the second is nearer the middle, so the
  // break falls there and the other space stays.
  const auto* wrapped = d.text("alpha beta\ngamma");
  ASSERT_NE(wrapped, nullptr);
  EXPECT_NEAR(wrapped->call.box.y1 - wrapped->call.box.y0, 28 - 3, 1e-9);
  const auto* whole = d.text("nospacelabelhere");
  ASSERT_NE(whole, nullptr);
  // A label with no whitespace stays whole and gets a box of the same height, 25, as the wrapped
  // one.
  EXPECT_NEAR(whole->call.box.y1 - whole->call.box.y0, 28 - 3, 1e-9);
  EXPECT_NE(d.text("a\nb"), nullptr);
}

TEST(ChartAxes, ForecastsAddEmptyBands) {
  auto chart = bare_chart(ck::kClusteredColumn, {{1, 2, 3, 4}});
  // With no gap and no overlap a single series fills its whole band, so the bars' edges can be
  // compared directly with the band edges.
  chart.gap_width = 0;
  chart.overlap = 0;
  model::Trendline t;
  t.forward = 5;  // counts as 3 bands
  chart.series[0].trendlines.push_back(t);
  const auto d = draw(chart, 300, 220);
  const Line base = base_line(d);
  // Four categories and three forecast bands share the base line, hence 7. The bars take bands 0
  // to 3, which leaves the empty ones at the right.
  const double band = (base.x1 - base.x0) / 7;
  const auto rects = d.rects();
  ASSERT_EQ(rects.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(rects[i].x0, base.x0 + band * i, 1e-9);
    EXPECT_NEAR(rects[i].x1 - rects[i].x0, band, 1e-9);
  }
}

TEST(ChartAxes, ScatterXLabels) {
  // Labels keep at most one decimal. A value within a tiny distance of a whole number prints
  // without one, -0.04 loses its sign along with its digits, the exact tie 0.25 goes to the even
  // digit, and 0.35 is stored slightly below its decimal value and so goes down.
  const struct {
    double v;
    const char* text;
  } cases[] = {{2.5, "2.5"}, {4, "4"}, {4 + 1e-10, "4"}, {0.3, "0.3"}, {-0.04, "0"},
               {0.25, "0.2"}, {0.35, "0.3"}, {-1.5, "-1.5"}, {1e6, "1000000"}};
  for (const auto& c : cases) EXPECT_EQ(chart_x_axis_label(c.v), c.text) << c.v;
}

TEST(ChartAxes, ScatterChartsLabelTheirXScaleInsteadOfCategories) {
  auto chart = bare_chart(ck::kScatter, {{1, 2, 3}}, {"a", "b", "c"});
  // The categories stay in the model; the x values take over the horizontal scale, so "a" must not
  // be drawn.
  chart.series[0].x_values = {0.5, 1.5, 2.5};
  const auto d = draw(chart, 300, 220);
  EXPECT_EQ(d.text("a"), nullptr);
  EXPECT_NE(d.text("0"), nullptr);
  EXPECT_EQ(d.fills().size(), 3u);  // markers only
}

}  // namespace
}  // namespace quarvelin::render
