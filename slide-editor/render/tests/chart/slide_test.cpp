// Charts on slides: the renderer's entry draws them, a format that cannot render fails the
// slide, pixel probes confirm the canvas path, a chart in a resized group is laid out in the
// box it takes on the slide; and the legend-entry and measure helpers.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/test/log_capture.h"
#include "chart_support.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout.h"
#include "slide-editor/render/chart/chart_text.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/tests/support/render_fixtures.h"

namespace quarvelin::render {
namespace {

using namespace chart_testing;
namespace ck = model::chart_kind;

model::Shape chart_shape(std::uint32_t id, model::Chart chart) {
  model::Shape s;
  s.id = id;
  s.frame = model::Xfrm{80, 40, 400, 300};
  s.kind = model::ChartShape{std::move(chart), {}};
  return s;
}

SlideRenderOptions at_scale(double scale) {
  SlideRenderOptions options;
  options.scale = scale;
  return options;
}

TEST(ChartSlide, ColumnsReachThePixels) {
  auto chart = bare_chart(ck::kClusteredColumn, {{4.0, 8.0}});
  chart.series[0].fill = solid(0xFF0000C0u);  // red 0xC0
  chart.primary_axis = {0, 10, 5};
  const auto deck = testing::deck_with({chart_shape(2, chart)});
  const auto slide = render_slide_rgba(deck, 0, at_scale(1));
  ASSERT_FALSE(slide.failed);
  // Frame 400 x 300 at (80, 40): plot rows 12 .. 282.6 - 24.5; the second column stands at
  // about three quarters of the width and reaches 0.8 of the scale.
  const int base = 40 + static_cast<int>(300 * 0.96 - 1.8 * 300 / 22);
  EXPECT_TRUE(testing::near(testing::pixel_at(slide, 80 + 300, base - 20), {0xC0, 0, 0, 255}, 4))
      << testing::describe(testing::pixel_at(slide, 80 + 300, base - 20));
  EXPECT_EQ(testing::pixel_at(slide, 80 + 300, 40 + 20), (testing::Pixel{255, 255, 255, 255}));
  EXPECT_EQ(testing::pixel_at(slide, 10, 10), (testing::Pixel{255, 255, 255, 255}));
}

TEST(ChartSlide, AnAxisFormatThatCannotRenderFailsOnlyItsSlide) {
  auto chart = bare_chart(ck::kClusteredColumn, {{1.0, 2.0}});
  chart.primary_number_format = "0." + std::string(65536, '0');
  auto deck = testing::deck_with({chart_shape(2, chart)});
  chart.primary_number_format.reset();
  deck.slides.push_back(testing::deck_with({chart_shape(2, chart)}).slides[0]);
  base::LogCapture capture;
  const auto failed = render_slide_rgba(deck, 0, at_scale(0.5));
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(testing::pixel_at(failed, 200, 100), (testing::Pixel{255, 255, 255, 255}));
  EXPECT_TRUE(capture.contains("[quarvelin_render] rendering slide 0 panicked; showing a blank slide"));
  EXPECT_FALSE(render_slide_rgba(deck, 1, at_scale(0.5)).failed);
}

TEST(ChartSlide, ASeriesInTheColourBehindItIsRecordedAndALegacyStyleKeepsItInSight) {
  // A theme whose third accent is white, on a white slide: three series without fills of their own.
  auto chart = bare_chart(ck::kClusteredColumn, {{4.0}, {5.0}, {6.0}});
  chart.series[2].name = "Margin";
  const auto deck_of = [](const model::Chart& c) {
    auto deck = testing::deck_with({chart_shape(2, c)});
    auto master = std::make_shared<model::SlideMaster>(*deck.masters[0]);
    master->theme.color_scheme.colors[static_cast<std::size_t>(model::SchemeSlot::kAccent3)] = model::kOpaqueWhite;
    deck.masters[0] = master;
    return deck;
  };
  const auto colourful = render_slide_rgba(deck_of(chart), 0, at_scale(1));
  ASSERT_EQ(colourful.not_drawn.size(), 1u);
  const NotDrawn& hidden = colourful.not_drawn[0];
  EXPECT_EQ(hidden.what, NotDrawn::What::chart_series);
  EXPECT_EQ(hidden.shape_id, 2u);
  EXPECT_EQ(hidden.media, 2u);
  EXPECT_EQ(hidden.why, "series 3 \"Margin\" is drawn in #FFFFFF, the colour behind it, and cannot be seen");

  // Style 12 shades the second accent: every series shows, and nothing is recorded.
  chart.style = 12;
  const auto shaded = render_slide_rgba(deck_of(chart), 0, at_scale(1));
  EXPECT_TRUE(shaded.not_drawn.empty());
  // Along a row through the columns: three colours wide enough to be columns, none of them white.
  const auto columns_along = [](const RenderedSlide& slide) {
    const int y = 40 + static_cast<int>(300 * 0.96 - 1.8 * 300 / 22) - 20;
    std::vector<testing::Pixel> found;
    int run = 0;
    for (int x = 81; x < 480; ++x) {
      const auto p = testing::pixel_at(slide, x, y);
      run = p == testing::pixel_at(slide, x - 1, y) ? run + 1 : 0;
      if (run == 20 && p != testing::Pixel{255, 255, 255, 255}) found.push_back(p);
    }
    return found.size();
  };
  EXPECT_EQ(columns_along(colourful), 2u) << "the white column is not seen";
  EXPECT_EQ(columns_along(shaded), 3u);
}

// A chart that draws only some of its category labels, or of its legend entries, or leaves out
// data labels its kind cannot show, says so in its slide's render record, in the same words as
// the count taken without drawing the slide.
TEST(ChartSlide, WhatAChartLeavesOutIsRecordedWithItsSlide) {
  struct Case {
    const char* name;
    model::ChartKind kind;
    std::size_t categories, series;
    std::string_view says;  // empty: nothing left out
    bool percentages = false;  // its labels ask for percentages alone
  };
  const std::vector<Case> cases = {
      {"a few names", ck::kClusteredBar, 6, 1, ""},
      {"names beside bars", ck::kClusteredBar, 80, 1, "category label is drawn for want of room ("},
      {"names under columns", ck::kClusteredColumn, 150, 1, "category label is drawn for want of room ("},
      {"a tall legend", ck::kLineMarkers, 4, 40, "legend entries are left out for want of room"},
      {"percentages on columns", ck::kClusteredColumn, 6, 1, "6 data labels are not drawn", true},
      {"percentages on a pie", ck::kPie, 6, 1, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.categories; ++i) names.push_back("Region number " + std::to_string(i));
    auto chart = bare_chart(c.kind, std::vector<std::vector<std::optional<double>>>(
                                        c.series, std::vector<std::optional<double>>(c.categories, 3.0)),
                            names);
    for (std::size_t j = 0; j < c.series; ++j) chart.series[j].name = "Series " + std::to_string(j);
    chart.legend_position = "r";
    if (c.percentages) {
      chart.data_labels = true;
      chart.data_label_content.parts = {model::DataLabelPart::percentage};
    }
    const auto deck = testing::deck_with({chart_shape(2, chart)});
    const auto slide = render_slide_rgba(deck, 0, at_scale(1));
    ASSERT_FALSE(slide.failed);
    const auto counted = slide_chart_left_out(deck, 0, 2);
    ASSERT_TRUE(counted.has_value());
    const auto noted = std::find_if(slide.not_drawn.begin(), slide.not_drawn.end(),
                                    [](const NotDrawn& n) { return n.what == NotDrawn::What::chart_left_out; });
    if (c.says.empty()) {
      EXPECT_FALSE(counted->any());
      EXPECT_EQ(noted, slide.not_drawn.end());
      continue;
    }
    ASSERT_NE(noted, slide.not_drawn.end());
    EXPECT_EQ(noted->shape_id, 2u);
    EXPECT_NE(noted->why.find(c.says), std::string::npos) << noted->why;
    EXPECT_EQ(noted->why, chart_left_out_text(*counted));
    if (c.categories > 50) {
      EXPECT_GT(counted->every, 1u);
      EXPECT_LT(counted->labels_drawn, counted->labels);
      EXPECT_EQ(counted->labels, c.categories);
    }
  }
}

model::Shape group_of(std::uint32_t id, model::Xfrm frame, model::Xfrm children_frame, std::vector<model::Shape> children) {
  model::Shape s;
  s.id = id;
  s.frame = frame;
  model::GroupShape g;
  g.children = std::move(children);
  g.child_frame = children_frame;
  s.kind = std::move(g);
  return s;
}

// What the chart of slide 0 placed, in canvas pixels.
ChartLayout drawn_layout(const model::Presentation& deck, const SlideRenderOptions& options) {
  ChartLayout layout;
  layout.width = deck.slide_width * options.scale;
  layout.height = deck.slide_height * options.scale;
  ChartLayoutRecorder recorder(layout);
  EXPECT_FALSE(render_slide_rgba(deck, 0, options).failed);
  return layout;
}

// A chart in a group the file resizes is laid out as the same chart placed on its own in the
// box the groups give it: its title, tick labels and legend keep their stated sizes (as a text
// box's text does in the same group), and the plot area takes the room that leaves. The groups'
// turn still turns it; an animation's scale still scales it.
TEST(ChartSlide, AChartInAResizedGroupIsLaidOutInTheBoxItTakesOnTheSlide) {
  auto chart = bare_chart(ck::kClusteredColumn, {{4.0, 8.0, 6.0}, {3.0, 5.0, 7.0}}, {"North", "South", "West"});
  chart.title = "Revenue by region";
  chart.title_text_size = 18;
  chart.axis_text_size = 12;
  chart.legend_position = "r";
  chart.series[0].name = "Plan";
  chart.series[1].name = "Actual";
  const auto chart_at = [&](model::Xfrm frame) {
    model::Shape s = chart_shape(2, chart);
    s.frame = frame;
    return s;
  };
  const model::Xfrm on_slide{100, 50, 400, 300};
  const model::Xfrm turned{100, 50, 400, 300, 90};
  const model::Xfrm at_double{1000, 2000, 800, 600};
  struct Case {
    const char* name;
    model::Shape group;
    bool turned = false;   // the groups turn it a quarter
    bool animated = false;  // an animation draws it at 0.8 of its size
  };
  const std::vector<Case> cases = {
      {"half size", group_of(1, on_slide, at_double, {chart_at(at_double)})},
      {"twice the size", group_of(1, on_slide, {0, 0, 200, 150}, {chart_at({0, 0, 200, 150})})},
      {"half the width only", group_of(1, on_slide, {0, 0, 800, 300}, {chart_at({0, 0, 800, 300})})},
      {"nested, twice then a quarter",
       group_of(1, on_slide, {0, 0, 200, 150},
                {group_of(3, {0, 0, 200, 150}, at_double, {chart_at(at_double)})})},
      {"half size, the group turned", group_of(1, turned, at_double, {chart_at(at_double)}), true},
      {"half size, animated", group_of(1, on_slide, at_double, {chart_at(at_double)}), false, true},
  };
  const auto check = [&](const Case& c) {
    SlideRenderOptions options = at_scale(1.5);
    if (c.animated) {
      options.shape_anim_state = [](std::uint32_t id) {
        ShapeAnimState state;
        if (id == 2) state.scale_x = state.scale_y = 0.8;
        return state;
      };
    }
    const ChartLayout want = drawn_layout(testing::deck_with({chart_at(c.turned ? turned : on_slide)}), options);
    const ChartLayout got = drawn_layout(testing::deck_with({c.group}), options);
    ASSERT_NE(want.find(ChartBoxKind::title), nullptr);
    const auto near = [](const ChartRect& a, const ChartRect& b) {
      return std::abs(a.x0 - b.x0) < 0.01 && std::abs(a.y0 - b.y0) < 0.01 && std::abs(a.x1 - b.x1) < 0.01 &&
             std::abs(a.y1 - b.y1) < 0.01;
    };
    ASSERT_EQ(got.boxes.size(), want.boxes.size());
    for (std::size_t i = 0; i < want.boxes.size(); ++i) {
      const ChartLayoutBox& g = got.boxes[i];
      const ChartLayoutBox& w = want.boxes[i];
      EXPECT_TRUE(g.kind == w.kind && g.text == w.text && g.overflows == w.overflows && near(g.box, w.box) &&
                  near(g.ink, w.ink))
          << "box " << i << " \"" << w.text << "\": (" << g.box.x0 << ", " << g.box.y0 << ")-(" << g.box.x1 << ", "
          << g.box.y1 << "), alone (" << w.box.x0 << ", " << w.box.y0 << ")-(" << w.box.x1 << ", " << w.box.y1 << ")";
    }
    // The title stands at its stated 18 points: one line a little taller than that, not half of it.
    const ChartRect title = got.find(ChartBoxKind::title)->box;
    const double across = (c.turned ? title.width() : title.height()) / 1.5 / (c.animated ? 0.8 : 1);
    EXPECT_GT(across, 18.0);
    EXPECT_LT(across, 18.0 * 1.5);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

TEST(ChartText, RightToLeftTitlesPutTheirLatinPartOnTheLeft) {
  const struct {
    const char* text;
    std::size_t first_latin, last_letter;  // scalar indexes
  } cases[] = {{"\u05D4\u05DB\u05E0\u05E1\u05D5\u05EA Q1", 7, 5},
               {"\u0627\u0644\u0625\u064A\u0631\u0627\u062F\u0627\u062A 2025", 10, 8}};
  for (const auto& c : cases) {
    const fonts::TextLayout layout = layout_chart_text(theme_colors(), c.text, {0, 0, 400, 40}, 18,
                                                       ChartAlign::centre, ChartAnchor::top, 0xFF000000u, false, false);
    ASSERT_EQ(layout.lines.size(), 1u) << c.text;
    const auto& line = layout.lines[0];
    EXPECT_TRUE(line.rtl) << c.text;
    ASSERT_GT(line.caret_x.size(), c.first_latin) << c.text;
    // The first letter starts at the right end of the line; the Latin part lies left of the letters.
    EXPECT_NEAR(line.caret_x[0], line.right, 0.5) << c.text;
    EXPECT_LT(line.caret_x[c.first_latin], line.caret_x[c.last_letter]) << c.text;
  }
  // A left-to-right title with a right-to-left word keeps its direction.
  const fonts::TextLayout latin = layout_chart_text(theme_colors(), "Q1 \u05D4\u05DB\u05E0\u05E1\u05D5\u05EA", {0, 0, 400, 40},
                                                    18, ChartAlign::centre, ChartAnchor::top, 0xFF000000u, false, false);
  ASSERT_EQ(latin.lines.size(), 1u);
  EXPECT_FALSE(latin.lines[0].rtl);
}

TEST(ChartLegendEntries, FilledKindsTakeTheFillOthersTheOutline) {
  const auto colors = theme_colors();
  model::ChartSeries s;
  s.name = "S";
  s.fill = solid(0xFFFF0000u);                                  // blue
  s.line = model::LineProps{};
  s.line->fill = solid(0xFF0000FFu);                            // red
  model::ChartSeries bare;
  bare.name = "T";
  const std::vector<model::ChartSeries> series{s, bare};
  auto chart = bare_chart(ck::kClusteredColumn, {});
  auto e = chart_series_legend_entries(series, 3, chart, colors);
  EXPECT_EQ(e[0].color, 0xFFFF0000u);
  EXPECT_EQ(e[1].color, chart_auto_color(colors, chart, 4));
  chart.kind = ck::kLine;
  EXPECT_EQ(chart_series_legend_entries(series, 0, chart, colors)[0].color, 0xFF0000FFu);
  chart.kind = ck::kCombo;
  auto combo = series;
  combo[0].kind = ck::kLine;
  combo[1] = s;
  combo[1].kind = ck::kNone;
  e = chart_series_legend_entries(combo, 0, chart, colors);
  EXPECT_EQ(e[0].color, 0xFF0000FFu);
  EXPECT_EQ(e[1].color, 0xFFFF0000u);
  EXPECT_EQ(e[1].label, "S");
}

TEST(ChartLegendEntries, MeasuresAndRanges) {
  model::ChartSeries s;
  s.x_values = {std::nullopt, std::numeric_limits<double>::infinity(), std::nan("")};
  const std::vector<model::ChartSeries> series{s};
  EXPECT_FALSE(chart_x_value_range(series, {}).found);
  auto t = series;
  t[0].x_values.push_back(-2.0);
  t[0].x_values.push_back(5.0);
  const auto r = chart_x_value_range(t, {});
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.min, -2);
  EXPECT_EQ(r.max, 5);
  const struct {
    const char* text;
    std::size_t start, want;
  } lines[] = {{"ab\r\ncde\n", 0, 3}, {"ab\r\ncde\n", 5, 5}, {"", 0, 0}, {"\xc3\xa9t\xc3\xa9", 0, 3}, {"a\n\nbb", 0, 2}};
  for (const auto& c : lines) EXPECT_EQ(text_longest_line_chars(c.text, c.start), c.want) << c.text;
  const model::Chart chart = bare_chart(ck::kClusteredColumn, {});
  EXPECT_EQ(chart_max_label_chars({}, chart, false, 4), 4u);
  const double values[] = {5, 1000, -12.5};
  EXPECT_EQ(chart_max_label_chars(values, chart, false, 0), 5u);
}

}  // namespace
}  // namespace quarvelin::render
