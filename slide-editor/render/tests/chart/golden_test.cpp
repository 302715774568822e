// Display-list goldens of charts built in code, one per family: a change in layout, colour or
// drawing order shows as a readable diff. Set CHART_GOLDENS_UPDATE=1 to rewrite them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chart_support.h"

namespace quarvelin::render {
namespace {

using namespace chart_testing;
namespace ck = model::chart_kind;
using V = std::vector<std::optional<double>>;

// Takes its chart by value and returns the changed copy, so a caller must use the result. Title,
// legend and gridlines go through here for each family, so a change to how they are drawn can
// touch many goldens at once.
model::Chart titled(model::Chart c) {
  c.title = "Quarterly";
  c.legend_position = "r";
  c.major_gridlines = true;
  return c;
}

// Each name becomes the golden's file name, so it must be unique: two charts under one name would
// share one file. Charts held in a variable are copied into the list, so their settings have to be
// made before the `emplace_back`.
std::vector<std::pair<std::string, model::Chart>> families() {
  std::vector<std::pair<std::string, model::Chart>> out;
  const std::vector<std::string> quarters{"Q1", "Q2", "Q3", "Q4"};
  out.emplace_back("column", titled(bare_chart(ck::kClusteredColumn, {V{4, 5, 3, 6}, V{2, 3, 4, 1}}, quarters)));
  auto bar = titled(bare_chart(ck::kStackedBar, {V{4, 5, 3, 6}, V{2, 3, 4, 1}}, quarters));
  bar.data_labels = true;
  out.emplace_back("stacked-bar", bar);
  auto line = titled(bare_chart(ck::kLineMarkers, {V{4, 5, 3, 6}}, quarters));
  line.series[0].trendlines.push_back(model::Trendline{});
  line.series[0].trendlines[0].display_equation = true;
  line.series[0].error_bars = model::error_bars_default();
  out.emplace_back("line", line);
  out.emplace_back("area", titled(bare_chart(ck::kStackedArea, {V{1, 2, 3}, V{3, 2, 1}}, {"a", "b", "c"})));
  auto scatter = titled(bare_chart(ck::kScatter, {V{1, 4, 9}}));
  scatter.series[0].x_values = {1, 2, 3};
  out.emplace_back("scatter", scatter);
  auto pie = titled(bare_chart(ck::kPie, {V{1, 1, 2}}, {"a", "b", "c"}));
  pie.data_labels = true;
  out.emplace_back("pie", pie);
  out.emplace_back("doughnut", titled(bare_chart(ck::kDoughnut, {V{3, 1}}, {"a", "b"})));
  out.emplace_back("radar", titled(bare_chart(ck::kRadar, {V{1, 3, 2, 4, 2}}, {"a", "b", "c", "d", "e"})));
  // One series each for open, high, low and close, with one value per day: Mon is 10, 14, 8, 12
  // and Tue 12, 15, 9, 11. Mon closes higher and Tue lower, which gives one up bar and one down
  // bar.
  auto stock = titled(bare_chart(ck::kStock, {V{10, 12}, V{14, 15}, V{8, 9}, V{12, 11}}, {"Mon", "Tue"}));
  stock.up_down_bars = true;
  out.emplace_back("stock", stock);
  auto waterfall = titled(bare_chart(ck::kWaterfall, {V{5, -2, 3, 6}}, quarters));
  // Index 3, counted from zero, is Q4: its 6 is the running total of the steps before it, 5 - 2 +
  // 3.
  waterfall.subtotal_points = {3};
  out.emplace_back("waterfall", waterfall);
  // Repeated categories group the values: a holds 1, 2, 3, 4 and 100, b holds 5 and 6.
  out.emplace_back("box-whisker", titled(bare_chart(ck::kBoxWhisker, {V{1, 2, 3, 4, 100, 5, 6}}, {"a", "a", "a", "a", "a", "b", "b"})));
  auto combo = titled(bare_chart(ck::kCombo, {V{10, 20, 30}, V{0.1, 0.5, 0.9}}, {"a", "b", "c"}));
  combo.series[0].kind = ck::kClusteredColumn;
  combo.series[1].kind = ck::kLine;
  // On a shared axis, values up to 0.9 would lie almost flat beside columns of 10 to 30.
  combo.series[1].secondary = true;
  out.emplace_back("combo-secondary", combo);
  out.emplace_back("histogram", titled(bare_chart(ck::kHistogram, {V{1, 2, 2, 3, 3, 3, 7}})));
  out.emplace_back("pareto", titled(bare_chart(ck::kPareto, {V{1, 2, 2, 3, 3, 3, 7, 7}})));
  out.emplace_back("funnel", titled(bare_chart(ck::kFunnel, {V{100, 60, 30}}, {"Leads", "Calls", "Deals"})));
  out.emplace_back("treemap", titled(bare_chart(ck::kTreemap, {V{6, 6, 4, 3, 2, 2, 1}}, {"a", "b", "c", "d", "e", "f", "g"})));
  auto nested = titled(bare_chart(ck::kSunburst, {V{3, 2, 4, 1}}, {"x", "y", "z", "w"}));
  // The outer level has one entry per leaf: x and y fall under East (3 + 2), z and w under West (4
  // + 1).
  nested.category_levels = {{"East", "East", "West", "West"}};
  out.emplace_back("sunburst", nested);
  out.emplace_back("region-map", titled(bare_chart(ck::kRegionMap, {V{3, 9, 5}}, {"North", "South", "West"})));
  return out;
}

TEST(ChartGoldens, DisplayListsOfEachFamily) {
  // Only the variable's presence counts, so even CHART_GOLDENS_UPDATE=0 rewrites the files.
  const bool update = std::getenv("CHART_GOLDENS_UPDATE") != nullptr;
  for (const auto& [name, chart] : families()) {
    const std::string got = draw(chart, 400, 300).display_list();
    const std::filesystem::path file = std::filesystem::path(CHART_GOLDENS_DIR) / (name + ".txt");
    if (update) {
      std::filesystem::create_directories(file.parent_path());
      // Binary mode here and in the read below keeps line ends untouched, so the texts compare
      // byte for byte.
      std::ofstream(file, std::ios::binary) << got;
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    // A missing file ends the whole test here, while a mismatch below lets the remaining families
    // still be compared.
    ASSERT_TRUE(in) << file << " is missing; run with CHART_GOLDENS_UPDATE=1 and review it";
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(got, want.str()) << name;
  }
}

}  // namespace
}  // namespace quarvelin::render
