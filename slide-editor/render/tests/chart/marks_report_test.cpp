// The layout report's data marks (a box per bar, stacked segment and point, with the value it
// stands at and that value's pixel) and what callers record into a layout beside the renderer.
#include <gtest/gtest.h>

#include <cmath>

#include "chart_support.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout.h"
#include "slide-editor/render/chart/chart_layout_sink.h"

namespace quarvelin::render {
namespace marks_report {

using namespace chart_testing;
namespace ck = model::chart_kind;
using Values = std::vector<std::optional<double>>;

// The canvas is sized in scaled pixels while the frame keeps its own size and the transform does
// the scaling. At scale 2 a 400 x 300 frame fills 800 x 600 pixels, and the boxes in the layout
// are in those pixels. Rounding comes before the cast because the cast alone would truncate.
ChartLayout drawn_layout(const model::Chart& chart, double w = 400, double h = 300, double scale = 1) {
  RenderCanvas canvas(static_cast<std::uint32_t>(std::round(w * scale)),
                      static_cast<std::uint32_t>(std::round(h * scale)));
  ChartLayout layout;
  render_chart_frame(canvas, theme_colors(), chart, Affine{scale, 0, 0, scale, 0, 0}, w, h, layout);
  return layout;
}

// The mark of a series at a category.
const ChartLayoutBox* mark_at(const ChartLayout& layout, ChartBoxKind kind, std::size_t series, std::size_t point) {
  // Returns the first match as a pointer into the layout's own boxes, so the layout must outlive
  // it and not grow meanwhile. Null means that no such mark was reported, which a test must rule
  // out before reading it.
  for (const auto& b : layout.boxes)
    if (b.kind == kind && b.series == series && b.point == point) return &b;
  return nullptr;
}

std::size_t boxes_of(const ChartLayout& layout, ChartBoxKind kind) { return layout.all(kind).size(); }

TEST(ChartMarksReport, EveryBarStandsAtItsValueOnTheAxisThatDrawsIt) {
  // Two series over three categories with one value missing: 3 + 2 = 5 bars.
  const auto chart = bare_chart(ck::kClusteredColumn, {Values{4, -2, 3}, Values{2, std::nullopt, 5}}, {"A", "B", "C"});
  const ChartLayout layout = drawn_layout(chart, 400, 300, 2);
  // One box per drawn value: the missing value draws no bar.
  EXPECT_EQ(boxes_of(layout, ChartBoxKind::bar), 5u);
  const ChartValueAxis* axis = layout.value_axis(ChartAxisId::value);
  ASSERT_NE(axis, nullptr);
  const auto* up = mark_at(layout, ChartBoxKind::bar, 0, 0);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->value, 4.0);
  // The bar's level and the axis must map a value to the same pixel, otherwise a caller who places
  // something by the axis would miss the bar.
  EXPECT_NEAR(*up->level, *axis->pixel(4), 0.01);
  EXPECT_NEAR(up->box.y0, *up->level, 0.01) << "a positive bar's value is its top";
  const auto* down = mark_at(layout, ChartBoxKind::bar, 0, 1);
  ASSERT_NE(down, nullptr);
  // Pixel rows grow downwards and a negative bar hangs below zero, so the end that carries its
  // value is the larger y.
  EXPECT_NEAR(down->box.y1, *down->level, 0.01) << "a negative bar's value is its bottom";
  EXPECT_NEAR(*down->level, *axis->pixel(-2), 0.01);
  // Side by side within the band, in canvas pixels (the frame was drawn at twice its size).
  const auto* beside = mark_at(layout, ChartBoxKind::bar, 1, 0);
  ASSERT_NE(beside, nullptr);
  // The second series may start no earlier than where the first ends; the 0.01 allows for
  // rounding.
  EXPECT_GE(beside->box.x0, up->box.x1 - 0.01);
  // Rules out bars collapsed to slivers, which would satisfy the other position checks.
  EXPECT_GT(up->box.width(), 10);
  ASSERT_TRUE(layout.category_axis.has_value());
  const auto& band = layout.category_axis->bands[0];
  // The first bar bounds the group on the left and the second on the right, so the two checks
  // together keep the group inside its category band.
  EXPECT_GE(up->box.x0, band.start - 0.01);
  EXPECT_LE(beside->box.x1, band.end + 0.01);
}

TEST(ChartMarksReport, StacksReportTheirRunningTotals) {
  const auto stacked = bare_chart(ck::kStackedColumn, {Values{4, 1}, Values{2, 3}, Values{1, 1}}, {"A", "B"});
  const ChartLayout layout = drawn_layout(stacked);
  const ChartValueAxis* axis = layout.value_axis(ChartAxisId::value);
  ASSERT_NE(axis, nullptr);
  const auto* top = mark_at(layout, ChartBoxKind::bar, 2, 0);
  ASSERT_NE(top, nullptr);
  // The reported value is the height reached, 4 + 2 + 1 = 7, not the segment's own 1. For series 1
  // at "B" it is 1 + 3 = 4.
  EXPECT_EQ(top->value, 7.0);
  EXPECT_NEAR(*top->level, *axis->pixel(7), 0.01);
  EXPECT_EQ(mark_at(layout, ChartBoxKind::bar, 1, 1)->value, 4.0);

  // A 100 % stack reports shares.
  const auto percent = bare_chart(ck::kPercentStackedColumn, {Values{1}, Values{3}}, {"A"});
  const ChartLayout shares = drawn_layout(percent);
  // Shares add up as well: 1 of 4 gives 0.25, and the second series ends at 0.25 + 0.75 = 1.0, not
  // at its own 0.75.
  EXPECT_DOUBLE_EQ(*mark_at(shares, ChartBoxKind::bar, 0, 0)->value, 0.25);
  EXPECT_DOUBLE_EQ(*mark_at(shares, ChartBoxKind::bar, 1, 0)->value, 1.0);

  // A stacked area's points stand on the series below.
  const auto area = bare_chart(ck::kStackedArea, {Values{2, 3}, Values{5, 1}}, {"A", "B"});
  const ChartLayout areas = drawn_layout(area);
  const auto* point = mark_at(areas, ChartBoxKind::point, 1, 0);
  ASSERT_NE(point, nullptr);
  // The point of the second series stands at 2 + 5 = 7.
  EXPECT_EQ(point->value, 7.0);
  EXPECT_NEAR(*point->level, *areas.value_axis(ChartAxisId::value)->pixel(7), 0.01);
}

TEST(ChartMarksReport, WaterfallStepsReportTheRunningTotalAfterThem) {
  auto chart = bare_chart(ck::kWaterfall, {Values{10, -3, 5, 12}}, {"Start", "Cost", "Gain", "End"});
  // Makes the last value a total instead of a step. The running total goes 10, 7, 12 and the total
  // then stands at 12; taken as a step it would end at 24.
  chart.subtotal_points = {3};
  const ChartLayout layout = drawn_layout(chart);
  EXPECT_EQ(mark_at(layout, ChartBoxKind::bar, 0, 1)->value, 7.0);
  EXPECT_EQ(mark_at(layout, ChartBoxKind::bar, 0, 2)->value, 12.0);
  EXPECT_EQ(mark_at(layout, ChartBoxKind::bar, 0, 3)->value, 12.0);
}

TEST(ChartMarksReport, ABarWhoseValueLiesPastTheScaleIsReportedCutByThePlot) {
  // A deck may fix an axis end inside its data; the bar is drawn to the plot's edge and no
  // further, and the report says so, while a scale that merely leaves zero out cuts nothing.
  auto cascade = bare_chart(ck::kWaterfall, {Values{640, -371, 269, -96}}, {"Revenue", "Cost", "Gross", "Opex"});
  // Point 2 states the sum reached so far, 640 - 371 = 269, so it is a bar from zero and not
  // another rise.
  cascade.subtotal_points = {2};
  cascade.primary_axis.max = 520.0;
  const ChartLayout cut = drawn_layout(cascade);
  EXPECT_TRUE(mark_at(cut, ChartBoxKind::bar, 0, 0)->cut_by_plot) << "640 past a max of 520";
  // The step's own value, 269, lies inside the scale, yet its bar starts at 640 and loses
  // everything above 520. The flag therefore depends on the bar's whole extent and not only on its
  // value.
  EXPECT_TRUE(mark_at(cut, ChartBoxKind::bar, 0, 1)->cut_by_plot) << "the step from 640 down to 269";
  EXPECT_FALSE(mark_at(cut, ChartBoxKind::bar, 0, 2)->cut_by_plot);
  // This step runs from 269 down to 173 and stays below 520 throughout.
  EXPECT_FALSE(mark_at(cut, ChartBoxKind::bar, 0, 3)->cut_by_plot);
  // Same data with the axis end left to the renderer: the scale then has room for 640 and no bar
  // may be flagged.
  cascade.primary_axis.max.reset();
  const ChartLayout whole = drawn_layout(cascade);
  for (const auto& b : whole.all(ChartBoxKind::bar)) EXPECT_FALSE(b->cut_by_plot);

  auto high = bare_chart(ck::kClusteredColumn, {Values{100, 110, 104}}, {"A", "B", "C"});
  const ChartLayout zero_left_out = drawn_layout(high);
  for (const auto& b : zero_left_out.all(ChartBoxKind::bar)) EXPECT_FALSE(b->cut_by_plot) << "the axis starts near 100";
  // A stated minimum above a value cuts that bar, unlike the automatic start just checked. 100
  // falls under 105 while 110 still reaches into the plot.
  high.primary_axis.min = 105.0;
  const ChartLayout floor = drawn_layout(high);
  EXPECT_TRUE(mark_at(floor, ChartBoxKind::bar, 0, 0)->cut_by_plot) << "100 under a min of 105";
  EXPECT_FALSE(mark_at(floor, ChartBoxKind::bar, 0, 1)->cut_by_plot);
}

TEST(ChartMarksReport, LinesReportTheirPointsAndHorizontalBarsTheirEnds) {
  const auto line = bare_chart(ck::kLine, {Values{1, 3, 2}}, {"A", "B", "C"});
  const ChartLayout lines = drawn_layout(line);
  ASSERT_EQ(boxes_of(lines, ChartBoxKind::point), 3u);
  const auto* p = mark_at(lines, ChartBoxKind::point, 0, 1);
  const auto& band = lines.category_axis->bands[1];
  // A point's box surrounds the point, so its middle, not an edge, lies on the band's centre
  // across and on the level down.
  EXPECT_NEAR((p->box.x0 + p->box.x1) / 2, band.centre(), 0.01);
  EXPECT_NEAR(*p->level, (p->box.y0 + p->box.y1) / 2, 0.01);
  EXPECT_NEAR(*p->level, *lines.value_axis(ChartAxisId::value)->pixel(3), 0.01);

  const auto bars = bare_chart(ck::kClusteredBar, {Values{2, 4}}, {"A", "B"});
  const ChartLayout across = drawn_layout(bars);
  const auto* b = mark_at(across, ChartBoxKind::bar, 0, 1);
  ASSERT_NE(b, nullptr);
  // The level is measured along the value axis, so for horizontal bars it is an x pixel and has to
  // be compared with x1.
  EXPECT_NEAR(b->box.x1, *b->level, 0.01) << "a horizontal bar's value is its right end";
}

TEST(ChartMarksReport, NothingIsReportedWithoutALayout) {
  RenderCanvas canvas(100, 100);
  // The plain entry point keeps no sink: the call must simply draw.
  render_chart_frame(canvas, theme_colors(), bare_chart(ck::kLine, {Values{1, 2}}, {"A", "B"}), Affine{}, 100, 100);
  // Nothing is compared here; the test fails only if the call above crashes or throws.
  SUCCEED();
}

TEST(ChartLayoutRecorder, TextsDrawnBesideTheChartAreMeasuredFromTheirLines) {
  RenderCanvas canvas(300, 100);
  ChartLayout layout;
  // No chart frame is drawn into this layout, so its size is set by hand. The recorder's add_area
  // is given no canvas, which leaves these numbers to judge clipping by.
  layout.width = 300;
  layout.height = 100;
  {
    // Recording lasts as long as this object lives. The inner block ends it before the checks, so
    // that the text drawn later is not added.
    ChartLayoutRecorder recorder(layout);
    // Gives the texts drawn from here on their kind and reference; the drawing call itself takes
    // neither.
    recorder.texts_as(ChartBoxKind::footnote, "note");
    render_chart_text(canvas, theme_colors(), Affine{}, "Source: a survey of ten thousand households in 2025",
                      {10, 60, 290, 90}, 14, ChartAlign::left, ChartAnchor::middle, 0xFF000000u, false);
    // The right edge at 320 lies past the width of 300, so the box counts as clipped. Boxes are
    // kept in the order of recording, which puts this one at index 1.
    recorder.add_area(ChartBoxKind::text_box, {250, 0, 320, 40}, "t1");
  }
  ASSERT_EQ(layout.boxes.size(), 2u);
  const ChartLayoutBox& note = layout.boxes[0];
  EXPECT_EQ(note.kind, ChartBoxKind::footnote);
  EXPECT_EQ(note.ref, "note");
  EXPECT_NEAR(note.box.x0, 10, 1);
  // Wider than the canvas: the text layout's line runs past its room and the canvas edge.
  EXPECT_GT(note.box.x1, 300);
  // The two flags answer different questions: the line runs past its room, which ends at 290, and
  // also past the canvas edge at 300.
  EXPECT_TRUE(note.overflows);
  EXPECT_TRUE(note.clipped);
  EXPECT_TRUE(layout.boxes[1].clipped);
  EXPECT_EQ(layout.boxes[1].ref, "t1");
  // Outside the recorder nothing is reported.
  render_chart_text(canvas, theme_colors(), Affine{}, "later", {0, 0, 100, 20}, 10, ChartAlign::left,
                    ChartAnchor::top, 0xFF000000u, false);
  EXPECT_EQ(layout.boxes.size(), 2u);
}

TEST(ChartLayoutRecorder, ARecorderInsideAnotherGivesBackTheLayoutAndTheTextRoleItFound) {
  RenderCanvas canvas(300, 100);
  // The helper names no layout: where its text is recorded depends only on the recorder that is
  // alive when it is called.
  const auto draw = [&](std::string_view text) {
    render_chart_text(canvas, theme_colors(), Affine{}, text, {10, 10, 200, 40}, 12, ChartAlign::left,
                      ChartAnchor::middle, 0xFF000000u, false);
  };
  ChartLayout outer, inner;
  outer.width = inner.width = 300;
  outer.height = inner.height = 100;
  {
    ChartLayoutRecorder recorder(outer);
    recorder.texts_as(ChartBoxKind::footnote, "note");
    {
      // Takes over from the outer recorder until its block ends, then hands back both the layout
      // and the text role.
      ChartLayoutRecorder nested(inner);
      draw("nested, of no role yet");
      nested.texts_as(ChartBoxKind::subtitle, "sub");
      draw("nested subtitle");
    }
    draw("the outer footnote");
  }
  ASSERT_EQ(inner.boxes.size(), 2u);
  EXPECT_EQ(inner.boxes[0].kind, ChartBoxKind::data_label) << "a new recorder starts with no role of the outer one";
  EXPECT_EQ(inner.boxes[0].ref, "");
  EXPECT_EQ(inner.boxes[1].kind, ChartBoxKind::subtitle);
  // Exactly one box shows that neither nested text reached the outer layout and that recording
  // resumed there afterwards.
  ASSERT_EQ(outer.boxes.size(), 1u);
  EXPECT_EQ(outer.boxes[0].text, "the outer footnote");
  EXPECT_EQ(outer.boxes[0].kind, ChartBoxKind::footnote);
  EXPECT_EQ(outer.boxes[0].ref, "note");

  // Inside one of the renderer's own text roles.
  {
    // Here the role comes from a scope object and not from texts_as, and it carries an axis and a
    // series too. A recorder that opens and closes inside must put all three fields back.
    ChartTextRoleScope role(ChartBoxKind::axis_title, ChartAxisId::value, 1);
    { ChartLayoutRecorder nested(inner); }
    EXPECT_EQ(chart_text_role().kind, ChartBoxKind::axis_title);
    EXPECT_EQ(chart_text_role().axis, ChartAxisId::value);
    EXPECT_EQ(chart_text_role().series, 1u);
  }
  // With every recorder gone no sink may remain, or later drawing would write into a layout that
  // no longer exists.
  EXPECT_EQ(chart_layout_sink(), nullptr);
}

}  // namespace marks_report
}  // namespace quarvelin::render
