// Category labels fitted to their bands (turned, staggered, thinned, whole), the chart part's own
// text rules (label turn and skip, manual layouts), and titles and legends kept inside the chart:
// checked on the layout report with real text layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "base/text.h"
#include "chart_support.h"
#include "slide-editor/render/chart/chart_labels.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/tools/render_deck.h"
#include "testing/temp_home.h"

namespace quarvelin::render {
namespace label_fit_test {

using namespace chart_testing;
namespace ck = model::chart_kind;
using Fit = model::CategoryLabelFit;
using V = std::vector<std::optional<double>>;

ChartLayout laid_out(const model::Chart& chart, double w, double h) {
  RenderCanvas canvas(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  ChartLayout layout;
  render_chart_frame(canvas, theme_colors(), chart, Affine{}, w, h, layout);
  return layout;
}

std::vector<const ChartLayoutBox*> category_labels(const ChartLayout& layout) {
  std::vector<const ChartLayoutBox*> out;
  for (const auto* t : layout.all(ChartBoxKind::tick_label))
    if (t->axis == ChartAxisId::category) out.push_back(t);
  return out;
}

bool overlap(const ChartRect& a, const ChartRect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
// Labels collide where their ink meets (where it was measured; else their boxes), as the
// chart check judges them.
std::size_t colliding_pairs(const std::vector<const ChartLayoutBox*>& boxes) {
  const auto judged = [](const ChartLayoutBox* b) -> const ChartRect& { return b->ink.empty() ? b->box : b->ink; };
  std::size_t n = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j) n += overlap(judged(boxes[i]), judged(boxes[j]));
  return n;
}

std::vector<std::string> months(std::size_t n) {
  static const char* kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(std::string(kNames[i % 12]) + " " + std::to_string(2024 + i / 12));
  return out;
}
std::vector<std::string> days(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back("2024-" + std::to_string(101 + i / 28).substr(1) + "-" +
                                                    std::to_string(101 + i % 28).substr(1));
  return out;
}
model::Chart series_chart(model::ChartKind kind, std::vector<std::string> labels, Fit fit) {
  V values;
  for (std::size_t i = 0; i < labels.size(); ++i) values.push_back(100 + 37 * static_cast<double>(i % 7));
  auto chart = bare_chart(kind, {values}, std::move(labels));
  chart.category_label_fit = fit;
  return chart;
}

// The labels drawn are every step-th from one of the first step labels, and none is missing from
// that pattern.
std::size_t label_step(const std::vector<const ChartLayoutBox*>& labels, std::size_t categories) {
  if (labels.size() < 2) return categories;
  const std::size_t first = *labels[0]->point, step = *labels[1]->point - first;
  EXPECT_LT(first, step);
  for (std::size_t k = 0; k < labels.size(); ++k) EXPECT_EQ(*labels[k]->point, first + k * step) << k;
  EXPECT_EQ(labels.size(), (categories - first + step - 1) / step);
  return step;
}

// Automatic labels, and staggered ones that would collide on their rows, are turned or thinned.
TEST(CategoryLabelFit, AutomaticAndStaggerNeverCollideOnLongTimeSeries) {
  for (const auto fit : {Fit::automatic, Fit::stagger}) {
    for (const auto kind : {ck::kLine, ck::kClusteredColumn}) {
      for (const std::size_t n : {24, 30, 365}) {
        const auto labels = n == 24 ? months(n) : days(n);
        const auto layout = laid_out(series_chart(kind, labels, fit), 800, 600);
        const auto drawn = category_labels(layout);
        SCOPED_TRACE(std::to_string(static_cast<int>(fit)) + ": " + std::to_string(kind) + " x " + std::to_string(n));
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(colliding_pairs(drawn), 0u);
        const std::size_t step = label_step(drawn, n);
        if (n == 24) {
          EXPECT_EQ(step, 1u);  // turned, every month still labelled
        }
        // Labels stay below the plot and on the canvas.
        const auto* plot = layout.find(ChartBoxKind::plot_area);
        for (const auto* b : drawn) {
          EXPECT_GE(b->box.y0, plot->box.y1 - 0.5) << b->text;
          EXPECT_FALSE(b->clipped) << b->text;
        }
      }
    }
  }
}

TEST(CategoryLabelFit, EachStrategy) {
  struct Case {
    Fit fit;
    std::optional<double> deck_angle;
    std::uint32_t deck_skip;
    std::size_t step;
    bool turned, two_rows, wrapped;
  };
  const Case cases[] = {
      {Fit::wrap, {}, 0, 1, false, false, true},     {Fit::whole, {}, 0, 1, false, false, false},
      {Fit::stagger, {}, 0, 1, false, true, false},  {Fit::rotate, {}, 0, 1, true, false, false},
      {Fit::deck, {}, 0, 1, false, false, true},     {Fit::deck, -45.0, 0, 1, true, false, false},
      {Fit::deck, {}, 3, 3, false, false, true},    {Fit::deck, -90.0, 2, 2, true, false, false},
  };
  for (const auto& c : cases) {
    auto chart = series_chart(ck::kClusteredColumn, months(12), c.fit);
    chart.axis_text_size = 12;
    chart.category_label_angle = c.deck_angle;
    chart.category_label_skip = c.deck_skip;
    const auto layout = laid_out(chart, 400, 300);
    const auto drawn = category_labels(layout);
    SCOPED_TRACE(static_cast<int>(c.fit) * 1000 + c.deck_skip);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(label_step(drawn, 12), c.step);
    const auto* plot = layout.find(ChartBoxKind::plot_area);
    bool any_wrapped = false, any_turned = false;
    std::vector<double> rows;
    for (const auto* b : drawn) {
      any_wrapped |= b->wrapped;
      // One line of "Jan 2024" is wider than tall; turned, its box is at least as tall as wide.
      any_turned |= !b->wrapped && b->box.height() >= b->box.width() - 1;
      if (std::none_of(rows.begin(), rows.end(), [&](double y) { return std::abs(y - b->box.y0) < 1; }))
        rows.push_back(b->box.y0);
      EXPECT_GE(b->box.y0, plot->box.y1 - 0.5) << b->text;
    }
    EXPECT_EQ(any_wrapped, c.wrapped);
    EXPECT_EQ(any_turned, c.turned);
    if (c.two_rows) {
      EXPECT_EQ(rows.size(), 2u);
    }
  }
}

std::vector<std::string> age_bands() {
  std::vector<std::string> out = {"100 years and over"};
  for (int a = 95; a >= 5; a -= 5) out.push_back(std::to_string(a) + " to " + std::to_string(a + 4) + " years");
  out.push_back("Under 5 years");
  return out;
}

// Turned labels at size s reach deeper than two flat lines.
bool any_turned(const std::vector<const ChartLayoutBox*>& labels, double s) {
  return std::any_of(labels.begin(), labels.end(), [&](const auto* b) { return b->box.height() > 2.6 * s; });
}

// A deck chart that says nothing of its labels' turn keeps the flat (split) labels while they
// are clear of each other; past that they are turned, on two lines, or thinned, never piled up.
TEST(CategoryLabelFit, DeckLabelsThatOverlapAreFitted) {
  struct Case {
    const char* name;
    std::vector<std::string> labels;
    std::optional<double> angle;
    std::uint32_t skip;
    double inner_height;  // the chart part places the plot, this high, leaving only the rest below it
    std::size_t step;  // 0: any
    bool turned, wrapped, clear;
  };
  const std::vector<std::string> regions = {"North America", "South America", "Europe", "Asia Pacific"};
  const std::vector<std::string> years = {"1995", "1996", "1997", "1998", "1999", "2000", "2001", "2002",
                                          "2003", "2004", "2005", "2006", "2007", "2008", "2009", "2010"};
  const Case cases[] = {
      {"short labels", {"A", "B", "C"}, {}, 0, 0, 1, false, false, true},
      {"split labels that fit", regions, {}, 0, 0, 1, false, true, true},
      {"age bands", age_bands(), {}, 0, 0, 0, true, false, true},
      {"age bands said flat", age_bands(), 0.0, 0, 0, 1, false, true, false},
      {"age bands every third", age_bands(), {}, 3, 0, 3, false, true, true},
      {"age bands every other", age_bands(), {}, 2, 0, 2, true, false, true},
      {"age bands every other, turned on two lines", age_bands(), {}, 2, 0.7, 2, true, true, true},
      {"age bands every other, no room to turn", age_bands(), {}, 2, 0.8, 2, false, true, false},
      {"years under a placed plot", years, {}, 0, 0.88, 2, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto chart = series_chart(ck::kClusteredColumn, c.labels, Fit::deck);
    chart.axis_text_size = 18;
    chart.category_label_angle = c.angle;
    chart.category_label_skip = c.skip;
    if (c.inner_height > 0)
      chart.plot_area_layout = model::ChartManualLayout{true, true, true, 0.1, 0.05, 0.85, c.inner_height};
    const double w = c.labels.size() > 4 ? 670 : 400;
    const auto layout = laid_out(chart, w, 420);
    const auto drawn = category_labels(layout);
    ASSERT_FALSE(drawn.empty());
    const std::size_t step = label_step(drawn, c.labels.size());
    if (c.step) {
      EXPECT_EQ(step, c.step);
    }
    EXPECT_EQ(any_turned(drawn, 18), c.turned);
    EXPECT_EQ(std::any_of(drawn.begin(), drawn.end(), [](const auto* b) { return b->wrapped; }), c.wrapped);
    EXPECT_EQ(colliding_pairs(drawn) == 0, c.clear);
    for (const auto* b : drawn) {
      EXPECT_FALSE(b->clipped) << b->text;
      EXPECT_EQ(b->text.find("\u2026"), std::string::npos) << b->text;
    }
  }
}

// The public deck's age-band column chart (slide 5) and its line chart of years under a plot
// the chart part places low (slide 9): their category labels are drawn whole and clear of each
// other, as the flat labels of both piled up.
TEST(CategoryLabelFit, PublicDeckChartsLabelsDoNotPileUp) {
  const auto shared = pelnor::testing::shared_corpus_dir();
  const auto path = shared ? *shared / "pptx-public" / "aascu.org_workarea_downloadasset.aspx_id=5864.pptx"
                           : std::filesystem::path();
  if (!shared || !std::filesystem::exists(path)) GTEST_SKIP() << "the public deck aascu...5864 is absent";
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto deck = package_deck_reader()(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(deck) << deck.error();
  for (const std::size_t number : {5u, 9u}) {
    SCOPED_TRACE(number);
    ASSERT_GE(deck->slides.size(), number);
    const auto& slide = *deck->slides[number - 1];
    const auto colors = model::color_context_for_slide(*deck, slide);
    ASSERT_TRUE(colors);
    const auto shape = std::find_if(slide.shapes.begin(), slide.shapes.end(), [](const model::Shape& sh) {
      return std::holds_alternative<model::ChartShape>(sh.kind);
    });
    ASSERT_NE(shape, slide.shapes.end());
    const auto& chart = *std::get<model::ChartShape>(shape->kind).chart;
    const model::Xfrm frame = model::shape_effective_xfrm(*colors, *shape);
    RenderCanvas canvas(static_cast<std::uint32_t>(frame.cx), static_cast<std::uint32_t>(frame.cy));
    ChartLayout layout;
    render_chart_frame(canvas, *colors, chart, Affine{}, frame.cx, frame.cy, layout);
    const auto drawn = category_labels(layout);
    ASSERT_GE(drawn.size(), 4u);
    if (number == 5) {
      // Too close to lie flat and too long for the room under the plot the chart part placed;
      // the chart states no size: every label turned by 45 degrees at 10 pt, whole, none left
      // out.
      EXPECT_EQ(layout.category_labels_drawn, ChartLabelFitDrawn::turned);
      EXPECT_EQ(layout.category_label_angle, -45);
      EXPECT_EQ(drawn.size(), chart.categories.size());
      EXPECT_FALSE(layout.category_labels_shortened);
      for (const auto* b : drawn) {
        EXPECT_FALSE(b->clipped) << b->text;
        EXPECT_EQ(b->text.find("\u2026"), std::string::npos) << b->text;
      }
      continue;
    }
    EXPECT_EQ(colliding_pairs(drawn), 0u);
    label_step(drawn, chart.categories.size());
    for (const auto* b : drawn) EXPECT_EQ(b->text.find("\u2026"), std::string::npos) << b->text;
  }
}

const std::vector<std::string>& state_names() {
  static const std::vector<std::string> kNames = {
      "Alabama", "Alaska", "Arizona", "Arkansas", "California", "Colorado", "Connecticut", "Delaware",
      "Florida", "Georgia", "Hawaii", "Idaho", "Illinois", "Indiana", "Iowa", "Kansas", "Kentucky",
      "Louisiana", "Maine", "Maryland", "Massachusetts", "Michigan", "Minnesota", "Mississippi", "Missouri",
      "Montana", "Nebraska", "Nevada", "New Hampshire", "New Jersey", "New Mexico", "New York",
      "North Carolina", "North Dakota", "Ohio", "Oklahoma", "Oregon", "Pennsylvania", "Rhode Island",
      "South Carolina"};
  return kNames;
}

// Category labels beside a horizontal bar chart's plot take a band as wide as they need (within
// 40 % of the chart's width), break onto two lines, and are shortened or thinned only when they
// must be; whatever fit is asked, they stay inside the canvas, clear of each other and of the
// plot, and the layout says how they were drawn.
TEST(HorizontalCategoryLabels, FitBesideThePlot) {
  const std::vector<std::string> seven = {"North Carolina", "Massachusetts", "Pennsylvania", "Ohio",
                                          "Texas", "New Hampshire", "California"};
  const std::vector<std::string> long_names = {"Ministry of Agriculture and Fisheries",
                                               "Department of Regional Development", "Treasury"};
  const std::vector<std::string> forty(state_names().begin(), state_names().begin() + 40);
  struct Case {
    const char* name;
    std::vector<std::string> labels;
    Fit fit;
    double w, h, size;  // size 0: the chart's own
    ChartLabelFitDrawn drawn;
    bool thinned, some_shortened;
    std::optional<model::ChartManualLayout> plot = {};  // a plot placed by the chart part
  };
  const Case cases[] = {
      {"seven states", seven, Fit::automatic, 800, 600, 0, ChartLabelFitDrawn::flat, false, false},
      {"seven states, wrap asked", seven, Fit::wrap, 800, 600, 0, ChartLabelFitDrawn::flat, false, false},
      {"seven states, turn asked", seven, Fit::rotate, 800, 600, 0, ChartLabelFitDrawn::flat, false, false},
      {"seven states, two rows asked", seven, Fit::stagger, 800, 600, 0, ChartLabelFitDrawn::flat, false, false},
      {"seven states from a deck", seven, Fit::deck, 800, 600, 0, ChartLabelFitDrawn::flat, false, false},
      {"seven states, whole", seven, Fit::whole, 800, 600, 0, ChartLabelFitDrawn::flat, false, false},
      {"long names", long_names, Fit::automatic, 400, 300, 14, ChartLabelFitDrawn::wrapped, false, false},
      {"long names, whole", long_names, Fit::whole, 400, 300, 14, ChartLabelFitDrawn::flat, false, true},
      {"forty states", forty, Fit::automatic, 800, 600, 0, ChartLabelFitDrawn::flat, true, false},
      {"long names beside a placed plot", long_names, Fit::deck, 400, 300, 14, ChartLabelFitDrawn::wrapped, false, true,
       model::ChartManualLayout{true, true, true, 0.3, 0.1, 0.65, 0.7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto chart = series_chart(ck::kClusteredBar, c.labels, c.fit);
    if (c.size > 0) chart.axis_text_size = c.size;
    chart.plot_area_layout = c.plot;
    const auto layout = laid_out(chart, c.w, c.h);
    const auto drawn = category_labels(layout);
    ASSERT_FALSE(drawn.empty());
    const auto* plot = layout.find(ChartBoxKind::plot_area);
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(layout.category_labels_drawn, c.drawn);
    EXPECT_EQ(layout.category_labels_shortened, c.some_shortened);
    EXPECT_EQ(colliding_pairs(drawn), 0u);
    const std::size_t every = layout.category_labels_every;
    EXPECT_EQ(drawn.size(), (c.labels.size() + every - 1) / every);
    EXPECT_EQ(every > 1, c.thinned);
    // The band beside the plot is at most 40 % of the chart's width.
    EXPECT_LE(plot->box.x0, 0.44 * c.w + 1);
    std::size_t shortened = 0;
    for (const auto* b : drawn) {
      EXPECT_FALSE(b->clipped) << b->text;
      EXPECT_GE(b->box.x0, 0) << b->text;
      EXPECT_LE(b->box.x1, plot->box.x0) << b->text;
      shortened += b->text.find("\u2026") != std::string::npos;
    }
    EXPECT_EQ(shortened > 0, c.some_shortened);
  }
}

// A legend the chart part placed in the chart's lower third is not drawn over: the turned
// category labels under the plot stop above it, under a plot the chart part placed as under
// one the renderer placed.
TEST(CategoryLabelFit, TurnedLabelsKeepOffALegendPlacedByHand) {
  const std::vector<std::string> skills = {"Receptive vocabulary", "Expressive vocabulary",
                                           "Listening comprehension", "Matching/ discrimination"};
  for (const bool placed_plot : {true, false}) {
    SCOPED_TRACE(placed_plot ? "plot placed by the chart part" : "plot placed by the renderer");
    std::vector<std::vector<std::optional<double>>> values(5, V{1, 0.9, 0.8, 0.7});
    auto chart = bare_chart(ck::kClusteredColumn, values, skills);
    for (std::size_t k = 0; k < chart.series.size(); ++k) chart.series[k].name = "Group " + std::to_string(k + 1);
    chart.axis_text_size = 16;
    chart.legend_position = "b";
    chart.legend_layout = placed_plot ? model::ChartManualLayout{false, true, true, 0.003, 0.728, 0.994, 0.272}
                                      : model::ChartManualLayout{false, true, true, 0.003, 0.7, 0.994, 0.15};
    if (placed_plot) chart.plot_area_layout = model::ChartManualLayout{true, true, true, 0.136, 0.182, 0.86, 0.338};
    const auto layout = laid_out(chart, 258, 462);
    const auto* legend = layout.find(ChartBoxKind::legend);
    ASSERT_NE(legend, nullptr);
    const auto drawn = category_labels(layout);
    EXPECT_EQ(drawn.size(), skills.size());
    EXPECT_EQ(layout.category_labels_every, 1u);
    for (const auto* b : drawn) {
      EXPECT_LE(b->box.y1, legend->box.y0 + 0.5) << b->text;
      EXPECT_FALSE(b->clipped) << b->text;
    }
  }
}

// A title the chart part placed under the plot is kept clear the same way, under a placed plot
// as under the renderer's own.
TEST(CategoryLabelFit, TurnedLabelsKeepOffATitlePlacedBelowThePlot) {
  const std::vector<std::string> skills = {"Receptive vocabulary", "Expressive vocabulary",
                                           "Listening comprehension", "Matching/ discrimination"};
  for (const bool placed_plot : {true, false}) {
    SCOPED_TRACE(placed_plot ? "plot placed by the chart part" : "plot placed by the renderer");
    auto chart = bare_chart(ck::kClusteredColumn, {V{1, 0.9, 0.8, 0.7}, V{0.6, 0.5, 0.4, 0.3}}, skills);
    chart.axis_text_size = 16;
    chart.title = "Skills at entry";
    chart.title_text_size = 16;
    chart.title_layout = model::ChartManualLayout{false, true, true, 0.1, 0.8, {}, {}};
    if (placed_plot) chart.plot_area_layout = model::ChartManualLayout{true, true, true, 0.136, 0.182, 0.86, 0.338};
    const auto layout = laid_out(chart, 258, 462);
    const auto* title = layout.find(ChartBoxKind::title);
    ASSERT_NE(title, nullptr);
    ASSERT_GT(title->box.y0, 462 * 0.75);
    const auto drawn = category_labels(layout);
    EXPECT_EQ(drawn.size(), skills.size());
    for (const auto* b : drawn) {
      EXPECT_LE(b->box.y1, title->box.y0 + 0.5) << b->text;
      EXPECT_FALSE(b->clipped) << b->text;
    }
  }
}

// A deck chart that leaves its labels' turn unsaid, whose labels are too close to lie flat and
// too long for the room under a plot the chart part placed at 45 degrees, has them all turned
// by 90 degrees where their ink clears each other's, whole, before any is left out.
TEST(CategoryLabelFit, DeckLabelsTurnWholeBeforeAnyIsLeftOut) {
  auto chart = series_chart(ck::kClusteredColumn, age_bands(), Fit::deck);
  chart.axis_text_size = 18;
  chart.plot_area_layout = model::ChartManualLayout{true, true, true, 0.1, 0.03, 0.88, 0.76};
  const auto layout = laid_out(chart, 900, 520);
  const auto drawn = category_labels(layout);
  EXPECT_EQ(layout.category_labels_drawn, ChartLabelFitDrawn::turned);
  EXPECT_EQ(layout.category_label_angle, -90);
  EXPECT_EQ(layout.category_labels_every, 1u);
  EXPECT_FALSE(layout.category_labels_shortened);
  EXPECT_EQ(colliding_pairs(drawn), 0u);
  ASSERT_EQ(drawn.size(), age_bands().size());
  for (const auto* b : drawn) {
    EXPECT_FALSE(b->clipped) << b->text;
    EXPECT_LE(b->box.y1, 520.5) << b->text;
  }
}

// Text that states no size is drawn at 10 pt on a deck chart whatever its frame, as office
// programs draw it, and at a size that follows the frame on the chart page's own charts: the
// same drawing as with that size stated.
TEST(ChartTextRules, DeckTextThatStatesNoSizeIsTenPoint) {
  for (const Fit fit : {Fit::deck, Fit::automatic}) {
    for (const auto& [w, h] : {std::pair{800.0, 600.0}, std::pair{300.0, 200.0}}) {
      SCOPED_TRACE(testing::Message() << (fit == Fit::deck ? "deck " : "page ") << w << " x " << h);
      auto chart = series_chart(ck::kClusteredColumn, age_bands(), fit);
      chart.title = "Ages";
      chart.legend_position = "b";
      chart.data_labels = true;
      auto stated = chart;
      stated.axis_text_size = fit == Fit::deck ? 10.0 : std::clamp(std::min(w, h) / 22, 7.0, 18.0);
      EXPECT_EQ(draw(chart, w, h).display_list(), draw(stated, w, h).display_list());
    }
  }
}

TEST(ChartTextRules, ManualPlotAreaTitleAndLegend) {
  auto chart = bare_chart(ck::kClusteredColumn, {V{4, 5, 3}, V{2, 3, 4}}, {"A", "B", "C"});
  chart.title = "Sales";
  chart.legend_position = "r";
  chart.plot_area_layout = model::ChartManualLayout{true, true, true, 0.2, 0.3, 0.5, 0.4};
  chart.title_layout = model::ChartManualLayout{false, true, true, 0.05, 0.0, {}, {}};
  chart.legend_layout = model::ChartManualLayout{false, true, true, 0.8, 0.8, 0.15, 0.15};
  const auto layout = laid_out(chart, 500, 400);
  const auto* plot = layout.find(ChartBoxKind::plot_area);
  ASSERT_NE(plot, nullptr);
  EXPECT_NEAR(plot->box.x0, 100, 1e-6);
  EXPECT_NEAR(plot->box.y0, 120, 1e-6);
  EXPECT_NEAR(plot->box.x1, 350, 1e-6);
  EXPECT_NEAR(plot->box.y1, 280, 1e-6);
  const auto* title = layout.find(ChartBoxKind::title);
  ASSERT_NE(title, nullptr);
  EXPECT_NEAR(title->box.x0, 25, 1);
  const auto* legend = layout.find(ChartBoxKind::legend);
  ASSERT_NE(legend, nullptr);
  EXPECT_NEAR(legend->box.x0, 400, 1e-6);
  EXPECT_NEAR(legend->box.y0, 320, 1e-6);
  // Without manual layouts the renderer's own places stand.
  chart.plot_area_layout.reset();
  chart.title_layout.reset();
  chart.legend_layout.reset();
  const auto own = laid_out(chart, 500, 400);
  const auto& own_title = own.find(ChartBoxKind::title)->box;
  EXPECT_NEAR((own_title.x0 + own_title.x1) / 2, 250, 2);
}

// Text the chart says is bold (the category labels, the value labels, the title, the legend's
// entries, the data labels, a series' own data labels, the axis titles) is drawn with more ink
// than its regular twin.
TEST(ChartTextRules, BoldTextIsDrawnBold) {
  // The ink (coverage summed) inside the boxes of the kind and axis, a little widened.
  const auto ink = [](const model::Chart& chart, ChartBoxKind kind, ChartAxisId axis) {
    RenderCanvas canvas(500, 400);
    ChartLayout layout;
    render_chart_frame(canvas, theme_colors(), chart, Affine{}, 500, 400, layout);
    const CanvasPixels pixels = canvas.finish();
    double sum = 0;
    for (const auto* b : layout.all(kind)) {
      if (b->axis != axis) continue;
      const auto x0 = static_cast<std::uint32_t>(std::clamp(b->box.x0 - 2, 0.0, 500.0));
      const auto x1 = static_cast<std::uint32_t>(std::clamp(b->box.x1 + 2, 0.0, 500.0));
      const auto y0 = static_cast<std::uint32_t>(std::clamp(b->box.y0 - 2, 0.0, 400.0));
      const auto y1 = static_cast<std::uint32_t>(std::clamp(b->box.y1 + 2, 0.0, 400.0));
      for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x) sum += pixels.rgba[(std::size_t{y} * pixels.width + x) * 4 + 3];
    }
    return sum;
  };
  auto chart = bare_chart(ck::kClusteredColumn, {V{40, 55, 30}}, {"North", "South", "East"});
  chart.title = "Regional sales";
  chart.series[0].name = "Sales";
  chart.legend_position = "r";
  chart.data_labels = true;
  chart.category_axis_title = "Region";
  using Say = void (*)(model::Chart&, bool);
  const struct {
    const char* name;
    Say say;
    ChartBoxKind kind;
    ChartAxisId axis;
  } cases[] = {
      {"category labels", [](model::Chart& c, bool b) { c.category_labels_bold = b; }, ChartBoxKind::tick_label,
       ChartAxisId::category},
      {"value labels", [](model::Chart& c, bool b) { c.value_labels_bold = b; }, ChartBoxKind::tick_label,
       ChartAxisId::value},
      {"title", [](model::Chart& c, bool b) { c.title_bold = b; }, ChartBoxKind::title, ChartAxisId::none},
      {"legend", [](model::Chart& c, bool b) { c.legend_bold = b; }, ChartBoxKind::legend_entry, ChartAxisId::none},
      {"data labels", [](model::Chart& c, bool b) { c.data_labels_bold = b; }, ChartBoxKind::data_label,
       ChartAxisId::none},
      {"a series' own data labels, against the chart's", [](model::Chart& c, bool b) {
         c.data_labels_bold = !b;
         c.series[0].labels_bold = b;
       }, ChartBoxKind::data_label, ChartAxisId::none},
      {"axis title", [](model::Chart& c, bool b) { c.category_axis_title_bold = b; }, ChartBoxKind::axis_title,
       ChartAxisId::category},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto regular = chart, bold = chart;
    c.say(regular, false);
    c.say(bold, true);
    const double regular_ink = ink(regular, c.kind, c.axis), bold_ink = ink(bold, c.kind, c.axis);
    ASSERT_GT(regular_ink, 0);
    EXPECT_GT(bold_ink, 1.15 * regular_ink);
  }
}

TEST(ChartTextRules, WideLegendsAndTitlesStayInsideTheChart) {
  std::vector<std::vector<std::optional<double>>> values(4, V{1, 2, 3});
  for (const std::string pos : {"b", "r", "t"}) {
    auto chart = bare_chart(ck::kClusteredColumn, values, {"A", "B", "C"});
    for (std::size_t k = 0; k < chart.series.size(); ++k)
      chart.series[k].name = "Households with a member of working age " + std::to_string(k);
    chart.legend_position = pos;
    chart.title = "Average scores around age four, relative to those with graduate-school parents";
    const auto layout = laid_out(chart, 360, 300);
    SCOPED_TRACE(pos);
    const auto entries = layout.all(ChartBoxKind::legend_entry);
    ASSERT_EQ(entries.size(), 4u);
    for (const auto* e : entries) EXPECT_FALSE(e->clipped) << e->text;
    EXPECT_EQ(colliding_pairs(entries), 0u);
    EXPECT_FALSE(layout.find(ChartBoxKind::title)->clipped);
  }
}

TEST(CategoryLabelFit, ShortenLabel) {
  const LabelMeasure measure = [](std::string_view t) { return 10.0 * static_cast<double>(base::scalar_count(t)); };
  struct Case {
    const char* label;
    double room;
    const char* expected;
  };
  const Case cases[] = {
      {"Northern territories", 200, "Northern territories"},
      {"Northern territories", 199, "Northern territori\u2026"},
      {"Northern territories", 100, "Northern\u2026"},  // no space before the ellipsis
      {"\u00c5land \u00d6rebro", 50, "\u00c5lan\u2026"},   // cut at a character, not a byte
      {"Northern", 10, "\u2026"},
      {"Northern", 9, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(shorten_label(c.label, c.room, measure), c.expected) << c.label << " " << c.room;
}

// Thousands of categories on an axis a few hundred units long: the fit measures the labels its
// tests reach and the ones it draws, not every category, and gives each label drawn its width.
TEST(CategoryLabelFit, CrowdedLabelsAreMeasuredWhereTheFitNeedsThem) {
  std::vector<std::string> labels;
  std::vector<CategoryLabelSlot> slots;
  for (std::size_t i = 0; i < 4000; ++i) {
    labels.push_back("P" + std::to_string(i));
    slots.push_back({0.2 * static_cast<double>(i) + 0.1, 0.2});
  }
  for (const Fit fit : {Fit::automatic, Fit::deck, Fit::stagger}) {
    SCOPED_TRACE(static_cast<int>(fit));
    model::Chart chart;
    chart.category_label_fit = fit;
    std::size_t measured = 0;
    const LabelMeasure measure = [&](std::string_view t) { return ++measured, 6.0 * static_cast<double>(t.size()); };
    const LabelInkMeasure ink = [&](std::string_view) { return ++measured, LabelInk{-5, 5}; };
    const CategoryLabelPlan plan = plan_category_labels(chart, labels, slots, 10, 100, measure, ink);
    EXPECT_EQ(plan.form, CategoryLabelForm::turned);
    EXPECT_EQ(plan.every, 52u);  // 10.3 units of ink across a turned line, 0.2 apart
    EXPECT_LT(measured, labels.size() / 10);
    ASSERT_EQ(plan.widths.size(), labels.size());
    for (std::size_t i = plan.first; i < labels.size(); i += plan.every)
      EXPECT_EQ(plan.widths[i], 6.0 * static_cast<double>(labels[i].size())) << i;
  }
}

// Turned labels longer than their room below the plot, or than the way to the frame's edge they
// run towards, are shortened, and stay inside the frame.
TEST(CategoryLabelFit, LongTurnedLabelsAreShortenedToTheirRoom) {
  const std::vector<std::string> labels = {
      "Households with a member of working age in the northern territories",
      "Households with a member of working age in the southern provinces",
      "Households with a member of working age along the eastern seaboard",
      "Households with a member of working age in the western highlands"};
  const struct {
    Fit fit;
    std::optional<double> angle;
  } cases[] = {{Fit::rotate, {}}, {Fit::deck, -90.0}, {Fit::deck, -45.0}, {Fit::deck, 45.0}, {Fit::automatic, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fit) * 1000 + static_cast<int>(c.angle.value_or(0)));
    auto chart = series_chart(ck::kClusteredColumn, labels, c.fit);
    chart.axis_text_size = 12;
    chart.category_label_angle = c.angle;
    const auto layout = laid_out(chart, 400, 300);
    const auto drawn = category_labels(layout);
    ASSERT_FALSE(drawn.empty());
    const auto* plot = layout.find(ChartBoxKind::plot_area);
    EXPECT_GE(plot->box.height(), 0.5 * 300 - 24);
    for (const auto* b : drawn) {
      EXPECT_NE(b->text.find("\u2026"), std::string::npos) << b->text;
      EXPECT_FALSE(b->clipped) << b->text;
      EXPECT_GE(b->box.x0, -0.5) << b->text;
      EXPECT_LE(b->box.x1, 400.5) << b->text;
      EXPECT_LE(b->box.y1, 300.5) << b->text;
    }
  }
}

// A legend of more entries than the chart has room for shows the first ones that fit, inside
// the frame, and leaves the rest out.
TEST(ChartTextRules, LegendsTallerThanTheChartLeaveOutWhatDoesNotFit) {
  for (const std::string pos : {"r", "l", "tr", "b", "t"}) {
    SCOPED_TRACE(pos);
    std::vector<std::vector<std::optional<double>>> values(pos == "b" || pos == "t" ? 120 : 40, V{1, 2, 3});
    auto chart = bare_chart(ck::kLine, values, {"A", "B", "C"});
    for (std::size_t k = 0; k < chart.series.size(); ++k) chart.series[k].name = "Region " + std::to_string(k + 1);
    chart.legend_position = pos;
    chart.title = "Sales";
    const auto layout = laid_out(chart, 400, 300);
    const auto entries = layout.all(ChartBoxKind::legend_entry);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_LT(entries.size(), chart.series.size());
    EXPECT_EQ(entries.size() + layout.legend_entries_left_out, chart.series.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
      EXPECT_EQ(entries[k]->series, k);
      EXPECT_LE(entries[k]->box.y1, 300) << entries[k]->text;
      EXPECT_FALSE(entries[k]->clipped) << entries[k]->text;
    }
    EXPECT_EQ(colliding_pairs(entries), 0u);
    const auto* plot = layout.find(ChartBoxKind::plot_area);
    ASSERT_NE(plot, nullptr);
    EXPECT_GT(plot->box.height(), 60);
  }
}

TEST(ValueAxisLabels, LargeValuesReadAndFit) {
  const auto billions = laid_out(bare_chart(ck::kClusteredColumn, {V{3.5e9, 1e9}}, {"A", "B"}), 800, 600);
  std::vector<std::string> texts;
  for (const auto* t : billions.all(ChartBoxKind::tick_label))
    if (t->axis == ChartAxisId::value) texts.push_back(t->text);
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "3,500,000,000"), texts.end()) << texts.back();
  // Past 1e100 the bars keep their sizes: 1e101 is drawn twice as high as 5e100.
  const auto huge = laid_out(bare_chart(ck::kClusteredColumn, {V{5e100, 1e101}}, {"A", "B"}), 800, 600);
  const auto* axis = huge.value_axis(ChartAxisId::value);
  ASSERT_NE(axis, nullptr);
  EXPECT_GE(axis->maximum, 1e101);
  const double zero = *axis->pixel(0);
  EXPECT_NEAR(zero - *axis->pixel(1e101), 2 * (zero - *axis->pixel(5e100)), 1e-6);
  for (const auto* t : huge.all(ChartBoxKind::tick_label)) {
    if (t->axis != ChartAxisId::value || t->text == "0") continue;
    EXPECT_NE(t->text.find("E+"), std::string::npos) << t->text;
    EXPECT_FALSE(t->overflows) << t->text;
  }
}

}  // namespace label_fit_test
}  // namespace quarvelin::render
