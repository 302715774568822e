// Drawings of the built-in chart page: pixel probes of a few charts (never byte-exact), the
// model chart each chart type becomes, and the chart picture that carries its document.
#include "pages/chart_drawing.h"

#include <gtest/gtest.h>

#include <span>

#include "base/image.h"
#include "documents/chart_png.h"
#include "pages/chart_document.h"

namespace pelnor::pages {
namespace {

namespace ck = quarvelin::model::chart_kind;

Json chart(std::string type, std::string extra = "{}") {
  Json doc = nullptr;
  Json spec = Json::parse(R"({"categories":["A","B","C"],"series":[{"name":"S1","values":[1,3,2]},
    {"name":"S2","values":[2,1,4]},{"name":"S3","values":[5,2,3]}]})");
  spec["type"] = std::move(type);
  spec.update(Json::parse(extra));
  EXPECT_TRUE(chart_document_apply(doc, "create", spec).ok);
  return doc;
}

struct Rgb {
  int r, g, b;
};
// Pixels within `tolerance` of the colour in a drawing.
std::size_t count_near(const Drawing& d, Rgb c, int tolerance = 12) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < d.rgba.size(); i += 4) {
    if (std::abs(d.rgba[i] - c.r) <= tolerance && std::abs(d.rgba[i + 1] - c.g) <= tolerance &&
        std::abs(d.rgba[i + 2] - c.b) <= tolerance && d.rgba[i + 3] > 200)
      ++n;
  }
  return n;
}

TEST(ChartPageDrawing, EveryChartTypeBecomesAModelChart) {
  const std::vector<std::pair<std::string, quarvelin::model::ChartKind>> kinds = {
      {"clusteredBar", ck::kClusteredColumn}, {"stackedBar", ck::kStackedColumn},
      {"stackedBar100", ck::kPercentStackedColumn}, {"line", ck::kLine}, {"stackedArea", ck::kArea},
      {"stackedArea100", ck::kArea}, {"pie", ck::kPie}, {"donut", ck::kDoughnut}, {"scatter", ck::kScatter},
      {"bubble", ck::kBubble}, {"waterfall", ck::kWaterfall}, {"mekko", ck::kPercentStackedColumn},
      {"barMekko", ck::kStackedColumn}, {"combo", ck::kCombo}};
  for (const auto& [type, kind] : kinds) {
    const ModelChart built = chart_model_of(chart(type));
    EXPECT_EQ(built.chart.kind, kind) << type;
    EXPECT_EQ(built.note.has_value(), type == "waterfall") << type;
    auto drawn = chart_draw(chart(type), {});
    EXPECT_TRUE(drawn.has_value()) << type << ": " << drawn.error();
  }
}

TEST(ChartPageDrawing, TypesThatMapTheirSeriesDifferently) {
  // Scatter: one series, x from the first metric, y from the second.
  const ModelChart scatter = chart_model_of(chart("bubble"));
  ASSERT_EQ(scatter.chart.series.size(), 1u);
  EXPECT_EQ(scatter.chart.series[0].x_values[1], 3.0);
  EXPECT_EQ(scatter.chart.series[0].values[1], 1.0);
  EXPECT_EQ(scatter.chart.series[0].bubble_sizes[1], 2.0);
  // A waterfall runs one series, of the sums.
  const ModelChart waterfall = chart_model_of(chart("waterfall"));
  ASSERT_EQ(waterfall.chart.series.size(), 1u);
  EXPECT_EQ(waterfall.chart.series[0].values[0], 8.0);
  // Mekko columns are as wide as their totals; a bar mekko takes its widths from series[0]
  // and stacks the others. Scatter and bubble points carry their names as labels.
  EXPECT_EQ(chart_model_of(chart("mekko")).chart.category_widths, (std::vector<double>{8, 6, 9}));
  const ModelChart bar_mekko = chart_model_of(chart("barMekko"));
  EXPECT_EQ(bar_mekko.chart.series.size(), 2u);
  EXPECT_EQ(bar_mekko.chart.category_widths, (std::vector<double>{1, 3, 2}));
  EXPECT_EQ(scatter.chart.series[0].label_texts[2], "C");
  EXPECT_TRUE(scatter.chart.data_labels);
  // Combo draws the last series as a line on the right axis.
  const ModelChart combo = chart_model_of(chart("combo", R"({})"));
  ASSERT_EQ(combo.chart.series.size(), 3u);
  EXPECT_EQ(combo.chart.series[2].kind, ck::kLine);
  EXPECT_EQ(combo.chart.series[0].kind, ck::kStackedColumn);
  // setup_chart_type: which combo series are lines and on the right axis, the hole of a donut.
  Json combo_doc = chart("combo");
  ASSERT_TRUE(chart_document_apply(combo_doc, "setup_chart_type",
                                   Json::parse(R"({"combo":{"seriesTypes":[{"index":0,"type":"line"},
                                     {"name":"S3","type":"bar"}],"barLayout":"clustered","rightAxisSeries":["S1"]}})"))
                  .ok);
  const ModelChart set_up = chart_model_of(combo_doc);
  EXPECT_EQ(set_up.chart.series[0].kind, ck::kLine);
  EXPECT_TRUE(set_up.chart.series[0].secondary);
  EXPECT_EQ(set_up.chart.series[2].kind, ck::kClusteredColumn);
  Json donut = chart("donut");
  ASSERT_TRUE(chart_document_apply(donut, "setup_chart_type", Json::parse(R"({"pie":{"holeSize":0.3}})")).ok);
  EXPECT_DOUBLE_EQ(chart_model_of(donut).chart.hole_size, 0.3);
  // Stacked areas are drawn as running totals, the tallest first, each in its own colour; 100 %
  // stacked ones from shares.
  const ModelChart shares = chart_model_of(chart("stackedArea100"));
  ASSERT_EQ(shares.chart.series.size(), 3u);
  EXPECT_EQ(shares.chart.series[0].name, "S3");
  EXPECT_DOUBLE_EQ(*shares.chart.series[0].values[0], 100.0);
  EXPECT_DOUBLE_EQ(*shares.chart.series[2].values[0], 100.0 / 8.0);
  EXPECT_NE(shares.chart.series[0].fill, shares.chart.series[2].fill);
  EXPECT_EQ(shares.chart.primary_number_format, "0\"%\"");
  // A value-axis format of the chart's own is kept, on the axis of percent.
  Json formatted = chart("stackedArea100");
  ASSERT_TRUE(chart_document_apply(formatted, "format_numbers", Json::parse(R"({"target":"yAxis","decimals":1,"postfix":" pct"})")).ok);
  EXPECT_EQ(chart_model_of(formatted).chart.primary_number_format, "0.0\" pct\"");
  // A horizontal layout turns columns into bars.
  Json doc = chart("clusteredBar");
  ASSERT_TRUE(chart_document_apply(doc, "set_layout", Json{{"orientation", "horizontal"}}).ok);
  EXPECT_EQ(chart_model_of(doc).chart.kind, ck::kClusteredBar);
}

TEST(ChartPageDrawing, SeriesColoursAndHiddenSeriesShowInThePixels) {
  Json doc = chart("clusteredBar");
  ASSERT_TRUE(chart_document_apply(doc, "style_series",
                                   Json::parse(R"({"series":[{"name":"S1","color":"#ff0000"},
                                     {"name":"S2","color":"#0000ff"}]})"))
                  .ok);
  auto drawn = chart_draw(doc, {});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  EXPECT_EQ(drawn->width, kDefaultCanvasWidth);
  const std::size_t red = count_near(*drawn, {255, 0, 0});
  const std::size_t blue = count_near(*drawn, {0, 0, 255});
  EXPECT_GT(red, 1000u);
  EXPECT_GT(blue, 1000u);
  // S2 is taller than S1 in total (7 against 6), so it covers more pixels.
  EXPECT_GT(blue, red);
  ASSERT_TRUE(chart_document_apply(doc, "style_series", Json::parse(R"({"series":[{"name":"S1","visible":false}]})")).ok);
  auto hidden = chart_draw(doc, {});
  ASSERT_TRUE(hidden.has_value());
  EXPECT_LT(count_near(*hidden, {255, 0, 0}), 50u);
}

TEST(ChartPageDrawing, PieSlicesTakeThePaletteAndTheBackgroundFollowsTheRequest) {
  Json doc = chart("pie", R"({"colors":["#ff0000","#00ff00","#0000ff"]})");
  auto drawn = chart_draw(doc, {.scale = 2, .background = "transparent"});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  EXPECT_EQ(drawn->width, 2 * kDefaultCanvasWidth);
  EXPECT_EQ(drawn->canvas_width, kDefaultCanvasWidth);
  EXPECT_EQ(drawn->rgba[3], 0) << "the corner is transparent";
  // The palette colours the slices of the one series: all three colours are drawn.
  EXPECT_GT(count_near(*drawn, {255, 0, 0}), 1000u);
  EXPECT_GT(count_near(*drawn, {0, 255, 0}), 1000u);
  EXPECT_GT(count_near(*drawn, {0, 0, 255}), 1000u);
  auto white = chart_draw(doc, {.width = 300, .height = 200});
  ASSERT_TRUE(white.has_value());
  EXPECT_EQ(white->width, 300u);
  EXPECT_EQ((std::array<int, 4>{white->rgba[0], white->rgba[1], white->rgba[2], white->rgba[3]}),
            (std::array<int, 4>{255, 255, 255, 255}));
}

TEST(ChartPageDrawing, TooLargeADrawingIsRefused) {
  auto drawn = chart_draw(chart("line"), {.scale = 8, .width = 4000, .height = 3000});
  ASSERT_FALSE(drawn.has_value());
  EXPECT_EQ(drawn.error(), "the drawing of 32000 x 24000 pixels is too large");
}

TEST(ChartPageDrawing, ThePictureCarriesItsDocumentAndDecodes) {
  const Json doc = chart("waterfall", R"({"title":"Bridge"})");
  auto drawn = chart_draw(doc, {});
  ASSERT_TRUE(drawn.has_value());
  auto png = chart_picture_png(*drawn, doc);
  ASSERT_TRUE(png.has_value()) << png.error();
  auto carried = documents::png_chart_data(*png);
  ASSERT_TRUE(carried.has_value()) << carried.error();
  ASSERT_TRUE(carried->has_value());
  EXPECT_EQ(**carried, doc);
  auto image = base::decode_png(std::span(reinterpret_cast<const std::uint8_t*>(png->data()), png->size()));
  ASSERT_TRUE(image.has_value()) << image.error();
  EXPECT_EQ(image->width, drawn->width);
  EXPECT_EQ(image->rgba, drawn->rgba);
}

TEST(ChartPageDrawing, CssColours) {
  EXPECT_EQ(css_color_rgba("#f00"), 0xFF0000FFu);
  EXPECT_EQ(css_color_rgba(" #00FF00 "), 0xFF00FF00u);
  EXPECT_EQ(css_color_rgba("#0000ff80"), 0x80FF0000u);
  EXPECT_EQ(css_color_rgba("transparent"), 0u);
  EXPECT_FALSE(css_color_rgba("rebeccapurple").has_value());
  EXPECT_FALSE(css_color_rgba("#12345").has_value());
}

}  // namespace
}  // namespace pelnor::pages
