// Funnels, treemaps, sunbursts and region-map tiles.
#include <gtest/gtest.h>

#include <cmath>

#include "chart_support.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_paint.h"
#include "slide-editor/render/chartex/chartex.h"

namespace quarvelin::render {
namespace {

using namespace chart_testing;
namespace ck = model::chart_kind;
using V = std::vector<std::optional<double>>;

// The label in what tells the boxes apart in a failure message, since several are checked per
// test.
void expect_box(const Drawn::Rect& r, Box want, const char* what) {
  EXPECT_NEAR(r.x0, want.x0, 1e-9) << what;
  EXPECT_NEAR(r.y0, want.y0, 1e-9) << what;
  EXPECT_NEAR(r.x1, want.x1, 1e-9) << what;
  EXPECT_NEAR(r.y1, want.y1, 1e-9) << what;
}

// Tiles come first in the log, then the 48 steps of the colour ramp, so r[i] is the tile of the
// i-th point that is kept and r.back() is the ramp's far end.
TEST(ChartexRegionMap, TilesRampAndNote) {
  const Box plot{0, 0, 400, 140};  // s = 10: tiles in 400 x 100
  {
    // The point with the empty name gets no tile, and its 5 doesn't count towards the range
    // either: only 10 is left, so both ramp ends read "10". B has a name but no value and keeps a
    // tile, in grey.
    auto chart = bare_chart(ck::kRegionMap, {V{5, 10, std::nullopt}}, {"", "A", "B"});
    const auto d = draw_chartex(chart, plot, 10);
    const auto r = d.rects();
    ASSERT_EQ(r.size(), 2u + 48u);
    EXPECT_EQ(r[0].color, chart_lighten(accent(0), 0.85));  // min = max: t = 0
    EXPECT_EQ(r[1].color, chart_rgba(0xD9, 0xD9, 0xD9));
    EXPECT_EQ(r[2].color, chart_lighten(accent(0), 0.85));
    EXPECT_EQ(r.back().color, accent(0));
    EXPECT_EQ(d.text("A")->call.color, 0xFF595959u);
    EXPECT_EQ(d.text_strings(), (std::vector<std::string>{"A", "B", "10", "10",
                                                          "Map preview unavailable: regions shown as tiles"}));
    EXPECT_EQ(d.texts.back().call.color, chart_lighten(0xFF595959u, 0.4));
  }
  {
    // The two ends of the range: 0 takes the palest tint and 100 the full accent. The text turns
    // white on the full accent and stays dark on the pale tile. With data labels on, the value
    // follows the name on a second line.
    auto chart = bare_chart(ck::kRegionMap, {V{0, 100}}, {"Low", "High"});
    chart.data_labels = true;
    const auto d = draw_chartex(chart, plot, 10);
    const auto r = d.rects();
    EXPECT_EQ(r[0].color, chart_lighten(accent(0), 0.85));
    EXPECT_EQ(r[1].color, accent(0));
    EXPECT_EQ(d.text("High\n100")->call.color, kChartWhite);
    EXPECT_EQ(d.text("Low\n0")->call.color, 0xFF595959u);
  }
  {
    // Eight points in 400 x 100: 4 columns, 2 rows, tiles 97 x 47.
    auto chart = bare_chart(ck::kRegionMap, {V{1, 2, 3, 4, 5, 6, 7, 8}}, {"a", "b", "c", "d", "e", "f", "g", "h"});
    const auto r = draw_chartex(chart, plot, 10).rects();
    // Cells are 100 x 50 and each tile is set in by 1.5 on every side. The sixth tile is in the
    // second column of the second row, so it starts at 100 + 1.5 and 50 + 1.5.
    expect_box(r[0], {1.5, 1.5, 98.5, 48.5}, "first tile");
    expect_box(r[5], {101.5, 51.5, 198.5, 98.5}, "sixth tile");
    // Three points in 100 x 300: one column.
    chart = bare_chart(ck::kRegionMap, {V{1, 2, 3}}, {"a", "b", "c"});
    // The height of 340 leaves 300 for tiles after the 40 kept below them, so each row is 100 high
    // and the third starts at 200 + 1.5.
    const auto tall = draw_chartex(chart, {0, 0, 100, 340}, 10).rects();
    expect_box(tall[2], {1.5, 201.5, 98.5, 298.5}, "third tile");
  }
  {
    // Labels need room: a tile whose label box is not wider than s gets none.
    auto chart = bare_chart(ck::kRegionMap, {V{1, 2, 3, 4, 5, 6, 7, 8}}, {"a", "b", "c", "d", "e", "f", "g", "h"});
    const auto d = draw_chartex(chart, {0, 0, 30, 140}, 10);
    EXPECT_EQ(d.text("a"), nullptr);
    EXPECT_EQ(d.rects().size(), 8u + 48u);
  }
  // With its only point unnamed, the chart has no range to label, so a single text is left in
  // place of the ramp's two ends and the note. Just the count is checked here, not the wording.
  EXPECT_EQ(draw_chartex(bare_chart(ck::kRegionMap, {V{1}}, {""}), plot, 10).text_strings().size(), 1u);
}

TEST(ChartexFunnel, RowsBarsAndLabels) {
  const Box plot{0, 0, 300, 400};
  {
    // Four rows of 100, each bar set in by 5 above and below. The largest value spans 10 to 300,
    // which is 290 wide about the centre 155, so 60 % is 174 wide, or 87 to each side.
    const auto d = draw_chartex(bare_chart(ck::kFunnel, {V{100, 60, std::nullopt, -5}}), plot, 10);
    const auto r = d.rects();
    ASSERT_EQ(r.size(), 4u);
    expect_box(r[0], {10, 5, 300, 95}, "100 %");
    expect_box(r[1], {155 - 87, 105, 155 + 87, 195}, "60 %");
    // The missing value and the negative one both count as 0: they keep their row, a bar without
    // width and a "0" label.
    EXPECT_EQ(r[2].x0, r[2].x1);
    EXPECT_EQ(r[3].color, accent(0));
    EXPECT_EQ(d.text_strings(), (std::vector<std::string>{"100", "60", "0", "0"}));
    // The label box doesn't shrink with the bar: it is 120 wide here although the bar has no
    // width.
    EXPECT_NEAR(d.texts[2].call.box.x1 - d.texts[2].call.box.x0, 120, 1e-9);
    EXPECT_EQ(d.texts[2].call.color, kChartWhite);
  }
  {
    // The long name can't push the bars away: its box ends at 116 in a plot 300 wide. Three names
    // for five values give eight texts, as the last two rows show only their value.
    auto chart = bare_chart(ck::kFunnel, {V{5, 4, 3, 2, 1}}, {std::string(100, 'x'), "b", "c"});
    const auto d = draw_chartex(chart, plot, 10);
    const auto* label = d.text(std::string(100, 'x'));
    ASSERT_NE(label, nullptr);
    EXPECT_NEAR(label->call.box.x1, 120 - 4, 1e-9);
    EXPECT_EQ(d.text_strings().size(), 3u + 5u);
  }
  // Without a positive value there is nothing to scale by, so these charts draw nothing instead of
  // dividing by zero.
  EXPECT_TRUE(draw_chartex(bare_chart(ck::kFunnel, {V{-1, -2}}), plot, 10).log.empty());
  EXPECT_TRUE(draw_chartex(bare_chart(ck::kTreemap, {V{-1}}), plot, 10).texts.empty());
  EXPECT_TRUE(draw_chartex(bare_chart(ck::kSunburst, {V{std::nullopt}}), plot, 10).log.empty());
}

// The tolerance is 5e-4 because the expected boxes are written to three decimals.
TEST(ChartexTreemap, Squarify) {
  const auto check = [](const std::vector<double>& values, Box rect, const std::vector<Box>& want) {
    const auto got = treemap_squarify(values, rect);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i].x0, want[i].x0, 5e-4) << i;
      EXPECT_NEAR(got[i].y0, want[i].y0, 5e-4) << i;
      EXPECT_NEAR(got[i].x1, want[i].x1, 5e-4) << i;
      EXPECT_NEAR(got[i].y1, want[i].y1, 5e-4) << i;
    }
  };
  // The values add up to 24, the area of the 6 x 4 box, so each value is its own area. The two
  // sixes fill a column 3 wide. In the 3 x 4 left over, 4 and 3 share a row 7 / 3 = 2.333 high,
  // where 4 is 4 / 2.333 = 1.714 wide. The last three share the remaining 1.667.
  check({6, 6, 4, 3, 2, 2, 1}, {0, 0, 6, 4},
        {{0, 0, 3, 2}, {0, 2, 3, 4}, {3, 0, 4.714, 2.333}, {4.714, 0, 6, 2.333}, {3, 2.333, 4.2, 4},
         {4.2, 2.333, 5.4, 4}, {5.4, 2.333, 6, 4}});
  // A zero value still gets an entry, an empty box, so that results line up with the values by
  // index.
  check({0, 5, 5}, {0, 0, 200, 100}, {{0, 0, 0, 0}, {0, 0, 100, 100}, {100, 0, 200, 100}});
  check({7}, {10, 20, 30, 60}, {{10, 20, 30, 60}});
  // A box without area gives an empty box for each value.
  check({1, 2}, {0, 0, 0, 5}, {{0, 0, 0, 0}, {0, 0, 0, 0}});
  // A level of a million values stays linear: the row keeps running sums.
  std::vector<double> many(1'000'000, 1.0);
  const auto rects = treemap_squarify(many, {0, 0, 1000, 1000});
  double area = 0;
  for (const auto& r : rects) area += (r.x1 - r.x0) * (r.y1 - r.y0);
  // Each value stands for an area of 1, so the sum shows that nothing was lost or counted twice
  // over a million boxes.
  EXPECT_NEAR(area, 1e6, 1e-3);
}

// The kind follows from the children, but the value is taken as given and not summed, so a group
// must be passed the total of its children.
model::HierarchyNode node(std::string label, double value, std::vector<model::HierarchyNode> children = {}) {
  model::HierarchyNode n;
  n.kind = children.empty() ? model::HierarchyNodeKind::kLeaf : model::HierarchyNodeKind::kGroup;
  n.label = std::move(label);
  n.value = value;
  n.children = std::move(children);
  return n;
}

// Calls a level painter directly with a hand-built tree, which bare_chart can't supply as it only
// makes flat series. The chart in the scene is just a placeholder. The canvas and the recorder
// last only for the call, so f must do all its drawing before it returns.
template <class F>
Drawn record_scene(double s, F&& f) {
  Drawn d;
  RenderCanvas canvas(8, 8, &d.log);
  const auto colors = theme_colors();
  const model::Chart chart = bare_chart(ck::kTreemap, {V{1}});
  const Affine T;
  const ChartexScene scene{canvas, colors, chart, T, s, 0xFF595959u};
  const auto previous = set_chart_text_recorder([&](const ChartTextCall& c) { d.texts.push_back({c, d.log.size()}); });
  f(scene);
  set_chart_text_recorder(previous);
  return d;
}

TEST(ChartexTreemap, GroupsHeadersAndTints) {
  const auto colour = [](std::size_t) { return accent(0); };
  {
    // 40 x 20 at s = 12: header band 6, too low for the label; children start 6 down.
    const std::vector<model::HierarchyNode> nodes{node("G", 2, {node("a", 1), node("b", 1)})};
    const auto d = record_scene(12, [&](const ChartexScene& sc) {
      render_treemap_nodes(sc, nodes, {0, 0, 40, 20}, colour, false, 0);
    });
    EXPECT_EQ(d.text("G"), nullptr);
    // The group's own rectangle comes first and its two children after it. They start 1 in from
    // the left and are one tint lighter than the group.
    const auto r = d.rects();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[1].y0, 6, 1e-9);
    EXPECT_NEAR(r[1].x0, 1, 1e-9);
    EXPECT_EQ(r[1].color, chart_lighten(accent(0), 0.12));
    const auto s = d.strokes();
    EXPECT_EQ(s.back().width, 2);  // the group's outline, over its children
    EXPECT_EQ(s.front().width, 1);
  }
  {
    const std::vector<model::HierarchyNode> nodes{node("G", 4, {node("H", 4, {node("leaf", 4)})})};
    const auto d = record_scene(10, [&](const ChartexScene& sc) {
      render_treemap_nodes(sc, nodes, {0, 0, 300, 200}, colour, true, 0);
    });
    const auto r = d.rects();
    ASSERT_EQ(r.size(), 3u);
    // The tint is applied to the parent's already lightened colour and grows with depth: 0.12 at
    // the first level down, then 0.24 on top of that.
    EXPECT_EQ(r[2].color, chart_lighten(chart_lighten(accent(0), 0.12), 0.24));
    ASSERT_NE(d.text("G"), nullptr);
    // The exact match on "G" also shows that a group's header leaves out its value, although
    // values are switched on and the leaf shows its 4.
    EXPECT_TRUE(d.text("G")->call.bold);
    EXPECT_NE(d.text("leaf\n4"), nullptr);
  }
  {
    auto chart = bare_chart(ck::kTreemap, {V{3, 1}}, {"only"});
    chart.data_labels = true;
    const auto d = draw_chartex(chart, {0, 0, 300, 200}, 10);
    EXPECT_NE(d.text("only\n3"), nullptr);
    // The second point has no category, so its label is an empty first line followed by the value.
    EXPECT_NE(d.text("\n1"), nullptr);
  }
}

TEST(ChartexSunburst, RingsAndLevels) {
  const auto first_move = [](const Path& p) { return p[0].p[0]; };
  {
    // The centre is (100, 100) and the ring runs from radius 33.25 to 95. The first slice is 1 of
    // 4, a quarter turn from straight up to the right, so its path starts at the inner edge above
    // the centre and goes out to y = 5.
    auto chart = bare_chart(ck::kSunburst, {V{1, 1, 2}}, {"a", "b", "c"});
    const auto d = draw_chartex(chart, {0, 0, 200, 200}, 10);
    const auto f = d.fills();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_NEAR(first_move(f[0].path).y, 100 - 33.25, 1e-9);
    EXPECT_NEAR(f[0].path[1].p[0].y, 100 - 95, 1e-9);
    ASSERT_EQ(d.texts.size(), 3u);
    const Box& b = d.texts[0].call.box;
    // The label is centred in the slice: halfway between the radii, (33.25 + 95) / 2 = 64.125, and
    // halfway through the quarter turn, at -45 degrees.
    EXPECT_NEAR((b.x0 + b.x1) / 2, 100 + 64.125 * std::cos(-M_PI / 4), 1e-9);
    EXPECT_NEAR((b.y0 + b.y1) / 2, 100 + 64.125 * std::sin(-M_PI / 4), 1e-9);
    EXPECT_EQ(d.strokes()[0].width, 1.5);
  }
  {
    // The slice of 1 in 100 is only 3.6 degrees wide, too narrow for its label.
    const auto d = draw_chartex(bare_chart(ck::kSunburst, {V{1, 99}}, {"a", "b"}), {0, 0, 200, 200}, 10);
    EXPECT_EQ(d.text_strings(), (std::vector<std::string>{"b"}));
    const auto f = draw_chartex(bare_chart(ck::kSunburst, {V{1, 0, 1}}, {"a"}), {0, 0, 200, 200}, 10).fills();
    ASSERT_EQ(f.size(), 2u);
    // The zero value draws no slice but still uses up its colour, so the third point keeps the
    // third accent.
    EXPECT_EQ(f[1].color, accent(2));
  }
  {
    // The first branch is three levels deep and sets the depth. The second has no value, so
    // neither it nor its child draws anything, which leaves three fills.
    const std::vector<model::HierarchyNode> nodes{node("A", 2, {node("B", 2, {node("", 2)})}), node("Z", 0, {node("y", 0)})};
    EXPECT_EQ(chart_hierarchy_depth(nodes), 3u);
    // The hole has radius 19 and the 76 beyond it is split over three rings of 25.333 each, so the
    // first ring ends at 44.333.
    const SunburstGeometry g{{100, 100}, 19, (95.0 - 19) / 3};
    const auto d = record_scene(10, [&](const ChartexScene& sc) {
      render_sunburst_levels(sc, nodes, -M_PI / 2, 2 * M_PI, 0, g, [](std::size_t i) { return accent(static_cast<int>(i)); });
    });
    const auto f = d.fills();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_NEAR(first_move(f[0].path).y, 81, 1e-9);
    EXPECT_NEAR(f[0].path[1].p[0].y, 100 - 44.333333, 1e-5);
    EXPECT_EQ(f[1].color, chart_lighten(accent(0), 0.15));
    // Unlike the treemap's growing tint, each level lightens its parent's colour by the same 0.15.
    EXPECT_EQ(f[2].color, chart_lighten(chart_lighten(accent(0), 0.15), 0.15));
    // The innermost child is drawn, but its empty label is not sent as a text.
    EXPECT_EQ(d.text_strings(), (std::vector<std::string>{"A", "B"}));
  }
}

}  // namespace
}  // namespace quarvelin::render
