// Extended chart parts: layouts, hidden and Pareto series, the data table and
// its dimensions, layout properties, and the point lists of a level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "slide-editor/pptx/chart_lists.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"

namespace quarvelin::pptx {
namespace chartex_parts_test {

namespace kind = model::chart_kind;
using Texts = std::vector<std::string>;
using Numbers = std::vector<std::optional<double>>;

std::optional<model::Chart> read(const std::string& xml) {
  return chartex_read_part_bytes(std::span(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
}

const std::string kData =
    "<cx:data id=\"0\"><cx:strDim type=\"cat\"><cx:lvl ptCount=\"2\"><cx:pt idx=\"0\">a</cx:pt><cx:pt idx=\"1\">b</cx:pt>"
    "</cx:lvl></cx:strDim><cx:numDim type=\"val\"><cx:lvl ptCount=\"2\" formatCode=\"0.0\"><cx:pt idx=\"0\">1</cx:pt>"
    "<cx:pt idx=\"1\">2</cx:pt></cx:lvl></cx:numDim></cx:data>";

std::string part(const std::string& series, const std::string& data = kData, const std::string& chart_extra = "") {
  return "<cx:chartSpace xmlns:cx=\"urn:cx\"><cx:chartData>" + data + "</cx:chartData><cx:chart>" + chart_extra +
         "<cx:plotArea><cx:plotAreaRegion>" + series + "</cx:plotAreaRegion></cx:plotArea></cx:chart></cx:chartSpace>";
}

std::string series(const std::string& layout, const std::string& inner = "", const std::string& attrs = "") {
  return "<cx:series" + (layout.empty() ? "" : " layoutId=\"" + layout + "\"") + attrs + ">" + inner + "</cx:series>";
}

TEST(ChartexParts, LayoutsParetoAndHiddenSeries) {
  struct Case {
    std::string series;
    std::optional<model::ChartKind> kind;
    size_t series_count;
  };
  const Case cases[] = {
      {series("clusteredColumn") + series("paretoLine"), kind::kPareto, 1},
      {series("paretoLine") + series("clusteredColumn"), kind::kPareto, 1},
      {series("paretoLine"), kind::kPareto, 0},
      {series("boxWhisker"), kind::kBoxWhisker, 1},
      {series("waterfall"), kind::kWaterfall, 1},
      {series("funnel"), kind::kFunnel, 1},
      {series("treemap"), kind::kTreemap, 1},
      {series("sunburst"), kind::kSunburst, 1},
      {series("regionMap"), kind::kRegionMap, 1},
      {series("funnel") + series("bogus", "", " hidden=\"1\""), std::nullopt, 0},
      {series("funnel") + series(""), std::nullopt, 0},
      {series("funnel", "", " hidden=\"1\"") + series("treemap", "", " hidden=\"true\""), std::nullopt, 0},
      {series("funnel", "", " hidden=\"1\"") + series("treemap"), kind::kTreemap, 1},
      {series("funnel", "<cx:dataId val=\"7\"/>"), std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const auto chart = read(part(c.series));
    ASSERT_EQ(chart.has_value(), c.kind.has_value()) << c.series;
    if (!chart) continue;
    EXPECT_EQ(chart->kind, *c.kind) << c.series;
    EXPECT_EQ(chart->series.size(), c.series_count) << c.series;
  }
  const auto histogram = read(part(series("clusteredColumn")));
  EXPECT_TRUE(histogram->major_gridlines);
  EXPECT_FALSE(histogram->vary_colors);
  const auto treemap = read(part(series("treemap")));
  EXPECT_FALSE(treemap->major_gridlines);
  EXPECT_TRUE(treemap->vary_colors);
  // No data at all: a visible series has nothing to name.
  EXPECT_FALSE(read(part(series("funnel"), "")));
  // Not an extended part.
  EXPECT_FALSE(read("<cx:chartSpace><cx:chart/></cx:chartSpace>"));
  EXPECT_FALSE(read("<cx:chartSpace><cx:chartData/><cx:chart><cx:plotArea/></cx:chart></cx:chartSpace>"));
}

TEST(ChartexParts, SeriesDataTitleLegendAndLayout) {
  const auto chart = read(part(
      series("waterfall",
             "<cx:tx><cx:txData><cx:f>A1</cx:f><cx:v>Cash</cx:v></cx:txData></cx:tx><cx:dataLabels hidden=\"0\"/>"
             "<cx:layoutPr><cx:subtotals><cx:idx val=\"1\"/><cx:idx val=\"-3\"/></cx:subtotals>"
             "<cx:statistics quartileMethod=\"inclusive\"/><cx:binning><cx:binCount val=\"0\"/>"
             "<cx:binSize val=\" 2\"/></cx:binning></cx:layoutPr>") +
          series("waterfall", "<cx:dataId val=\"1\"/><cx:dataLabels hidden=\"1\"/><cx:layoutPr><cx:statistics "
                              "quartileMethod=\"exclusive\"/></cx:layoutPr>"),
      kData + "<cx:data id=\"1\"><cx:numDim type=\"size\"><cx:lvl><cx:pt idx=\"0\">5</cx:pt></cx:lvl></cx:numDim>"
              "<cx:strDim type=\"cat\"><cx:lvl><cx:pt idx=\"0\">z</cx:pt></cx:lvl></cx:strDim></cx:data>",
      "<cx:title><cx:tx><cx:txData><cx:v></cx:v></cx:txData></cx:tx></cx:title><cx:legend/>"));
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->title, "Chart Title");
  EXPECT_EQ(chart->legend_position, "t");
  EXPECT_EQ(chart->categories, (Texts{"a", "b"}));
  ASSERT_EQ(chart->series.size(), 2u);
  EXPECT_EQ(chart->series[0].name, "Cash");
  EXPECT_EQ(chart->series[0].values, (Numbers{1, 2}));
  EXPECT_EQ(chart->series[0].label_number_format, "0.0");
  EXPECT_EQ(chart->series[0].show_labels, model::kShowLabelsShown);
  EXPECT_EQ(chart->series[0].kind, kind::kNone);
  EXPECT_EQ(chart->series[1].values, (Numbers{5}));
  EXPECT_FALSE(chart->series[1].label_number_format);
  EXPECT_EQ(chart->series[1].show_labels, model::kShowLabelsHidden);
  EXPECT_TRUE(chart->data_labels);
  EXPECT_EQ(chart->subtotal_points, (std::vector<uint64_t>{1, 0}));
  EXPECT_FALSE(chart->quartile_inclusive);  // the later series overwrote it
  EXPECT_FALSE(chart->bin_count);
  EXPECT_FALSE(chart->bin_size);  // binSize values are not trimmed
  EXPECT_FALSE(read(part(series("funnel")))->title);

  struct BinCase {
    std::string binning;
    std::optional<uint32_t> count;
    std::optional<double> size;
  };
  const BinCase bins[] = {
      {"<cx:binCount val=\"-3\"/><cx:binSize val=\"0\"/>", std::nullopt, std::nullopt},
      {"<cx:binCount val=\"12\"/><cx:binSize val=\"-1\"/>", 12u, std::nullopt},
      {"<cx:binCount val=\"9999999999\"/><cx:binSize val=\"2.5\"/>", 4294967295u, 2.5},
      {"<cx:binSize val=\"inf\"/>", std::nullopt, std::nullopt},
  };
  for (const BinCase& b : bins) {
    const auto c = read(part(series("clusteredColumn", "<cx:layoutPr><cx:binning>" + b.binning + "</cx:binning></cx:layoutPr>")));
    EXPECT_EQ(c->bin_count, b.count) << b.binning;
    EXPECT_EQ(c->bin_size, b.size) << b.binning;
  }
}

TEST(ChartexParts, DataDimensions) {
  auto data = [](const std::string& xml) { return chartex_read_data_dims(*pptx_xml_parse(xml)); };
  // val wins over size; size over colorVal; otherwise the first in document order.
  struct DimCase {
    std::string dims;
    Numbers values;
  };
  auto num = [](const std::string& type, const std::string& v) {
    return "<cx:numDim type=\"" + type + "\"><cx:lvl><cx:pt idx=\"0\">" + v + "</cx:pt></cx:lvl></cx:numDim>";
  };
  const DimCase dims[] = {
      {num("size", "2") + num("val", "1"), Numbers{1}},
      {num("colorVal", "3") + num("size", "2"), Numbers{2}},
      {num("y", "5") + num("x", "4"), Numbers{5}},
      {num("y", "5") + num("x", "4") + num("y", "6"), Numbers{6}},
  };
  for (const DimCase& d : dims) {
    const auto chart = read(part(series("funnel"), "<cx:data>" + d.dims + "</cx:data>"));
    ASSERT_TRUE(chart) << d.dims;
    EXPECT_EQ(chart->series[0].values, d.values) << d.dims;
  }
  // Categories: a cat strDim wins whatever its place; a numDim of type cat gives texts.
  const std::string other = "<cx:strDim type=\"colorStr\"><cx:lvl><cx:pt idx=\"0\">o</cx:pt></cx:lvl></cx:strDim>";
  const std::string cat = "<cx:strDim type=\"cat\"><cx:lvl><cx:pt idx=\"0\">c</cx:pt></cx:lvl>"
                          "<cx:lvl><cx:pt idx=\"0\">outer</cx:pt></cx:lvl></cx:strDim>";
  EXPECT_EQ(data("<cx:data>" + other + cat + "</cx:data>").categories, Texts{"c"});
  EXPECT_EQ(data("<cx:data>" + cat + other + "</cx:data>").categories, Texts{"c"});
  EXPECT_EQ(data("<cx:data>" + cat + "</cx:data>").category_levels, std::vector<Texts>{Texts{"outer"}});
  const ChartexData num_cat = data("<cx:data><cx:numDim type=\"cat\"><cx:lvl><cx:pt idx=\"0\">2020</cx:pt></cx:lvl>"
                                   "</cx:numDim><cx:numDim><cx:f/></cx:numDim></cx:data>");
  EXPECT_EQ(num_cat.categories, Texts{"2020"});
  EXPECT_TRUE(num_cat.numeric.empty());
  // Two data elements with id "0" (one by default): the second wins.
  const auto replaced = read(part(series("funnel"), kData + "<cx:data>" + num("val", "9") + "</cx:data>"));
  EXPECT_EQ(replaced->series[0].values, Numbers{9});
  EXPECT_TRUE(replaced->categories.empty());
}

TEST(ChartexParts, LevelPointsAndNumbers) {
  auto points = [](const std::string& xml) { return chart_read_str_points(*pptx_xml_parse(xml)); };
  EXPECT_EQ(points("<lvl ptCount=\"3\"><pt idx=\"0\">a</pt><pt idx=\"2\"><v>c</v></pt></lvl>"), (Texts{"a", "", "c"}));
  EXPECT_EQ(points("<lvl><pt idx=\"1\">b</pt><pt>x</pt><pt idx=\"-4\">y</pt><pt idx=\"1\">B</pt></lvl>"), (Texts{"y", "B"}));
  EXPECT_EQ(points("<lvl ptCount=\"-2\"/>"), Texts{});
  EXPECT_EQ(points("<lvl ptCount=\"x\"><pt idx=\"150000\">far</pt></lvl>"), Texts{});
  const Texts big = points("<lvl ptCount=\"500000\"><pt idx=\"99999\">end</pt></lvl>");
  ASSERT_EQ(big.size(), kChartexMaxPoints);
  EXPECT_EQ(big.back(), "end");
  const Texts texts{" 12.5 ", "1e400", "NaN", "abc", "", "-0"};
  EXPECT_EQ(collect_parsed_numbers(texts), (Numbers{12.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt, -0.0}));
  // A middle point missing: absent as a number.
  const auto chart = read(part(series("funnel"), "<cx:data><cx:numDim type=\"val\"><cx:lvl ptCount=\"3\"><cx:pt idx=\"0\">1"
                                                  "</cx:pt><cx:pt idx=\"2\">3</cx:pt></cx:lvl></cx:numDim></cx:data>"));
  EXPECT_EQ(chart->series[0].values, (Numbers{1, std::nullopt, 3}));
}

}  // namespace chartex_parts_test
}  // namespace quarvelin::pptx
