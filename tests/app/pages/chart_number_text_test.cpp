// Numbers on the built-in chart page: format_numbers' fields and toolbar patterns written at
// several magnitudes, the patterns refused, and the texts the drawing shows on data labels,
// value-axis ticks and totals.
#include "pages/chart_number_text.h"

#include <gtest/gtest.h>

#include <set>

#include "pages/chart_document.h"
#include "pages/chart_drawing.h"

namespace pelnor::pages {
namespace {

namespace render = quarvelin::render;

TEST(ChartNumberText, FieldsAndPatternsWriteTheNumberTheySay) {
  struct Case {
    const char* format;
    double value;
    const char* text;
  };
  const Case cases[] = {
      // scale divides whatever the decimals
      {R"({"prefix":"$","decimals":1,"scale":"B"})", 11.6e9, "$11.6B"},
      {R"({"scale":"M","decimals":1})", 1240000, "1.2M"},
      {R"({"scale":"K","decimals":0})", 1500, "2K"},
      {R"({"scale":"K"})", 999, "0.999K"},
      {R"({"scale":"none","decimals":2})", 1240000, "1240000.00"},
      // without decimals, as many as the value needs (to ten significant digits)
      {R"({"postfix":"%"})", 0.021, "0.021%"},
      {R"({"prefix":"$","postfix":"M"})", 1.24, "$1.24M"},
      {R"({"thousandSeparator":","})", 2.1, "2.1"},
      {R"({"thousandSeparator":","})", 1234567.5, "1,234,567.5"},
      {R"({"prefix":"x"})", 0.1 + 0.2, "x0.3"},
      {R"({"prefix":"x"})", 1e-7, "x0.0000001"},
      {R"({"prefix":"x"})", 123456789012.0, "x123456789012"},
      {R"({"scale":"B"})", 7.5e11, "750B"},
      // separators as given; a "." grouping marks decimals with ","
      {R"({"thousandSeparator":".","decimals":2})", 1234.5, "1.234,50"},
      {R"({"thousandSeparator":" ","decimalSeparator":",","decimals":1})", -9876.54, "-9 876,5"},
      // the sign goes before the prefix; a value rounded to zero has none
      {R"({"prefix":"$","decimals":1})", -1250.27, "-$1250.3"},
      {R"({"decimals":0})", -0.4, "0"},
      // toolbar patterns
      {R"({"format":"0,0.00"})", 1234.5, "1,234.50"},
      {R"({"format":"€0.0k"})", 12345, "€12.3k"},
      {R"({"format":"1.234,56"})", 1234567.891, "1.234.567,89"},
      {R"({"format":"0.0%"})", 0.0346, "3.5%"},
      {R"({"format":"$0.0M"})", 2500000, "$2.5M"},
      {R"({"format":"#,##0"})", 1234.6, "1,235"},
      {R"({"format":"1 234,5 kg"})", 9876.54, "9 876,5 kg"},
      {R"({"format":"0.0 b"})", 3.21e9, "3.2 b"},
      {R"({"format":"0.00","prefix":"$","decimals":0})", 12.345, "12.35"},  // the pattern replaces the fields
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chart_number_text(chart_number_format_of(Json::parse(c.format)), c.value), c.text) << c.format;
  }
}

TEST(ChartNumberText, PatternsThePageCannotDrawAreRefusedSayingWhy) {
  const std::pair<const char*, const char*> refused[] = {
      {"abc", "no digit"},
      {"0.0 to 0.0", "more than one number"},
      {"(0.0)", "brackets"},
      {"0.0a", "scale by itself"},
      {"0,000.00.0", "decimal mark"},
      {"0.00000000000", "more than 10 decimals"},
  };
  for (const auto& [pattern, why] : refused) {
    const auto read = chart_number_pattern(pattern);
    ASSERT_FALSE(read.has_value()) << pattern;
    EXPECT_NE(read.error().find(why), std::string::npos) << read.error();
    Json doc = nullptr;
    ASSERT_TRUE(chart_document_apply(doc, "create", Json::parse(R"({"type":"line","categories":["A"],
      "series":[{"name":"S","values":[1]}]})")).ok);
    const OpOutcome outcome = chart_document_apply(doc, "format_numbers", Json{{"format", pattern}});
    EXPECT_FALSE(outcome.ok) << pattern;
  }
}

// The texts of the drawing's boxes of one kind (value-axis ticks: of the primary axis).
std::vector<std::string> texts_of(const Drawing& d, render::ChartBoxKind kind) {
  std::vector<std::string> out;
  for (const auto& b : d.layout.boxes)
    if (b.kind == kind && !b.text.empty() && (kind != render::ChartBoxKind::tick_label || b.axis == render::ChartAxisId::value))
      out.push_back(b.text);
  return out;
}

Drawing drawn(const std::string& type, const std::string& values, const std::vector<std::string>& formats) {
  Json doc = nullptr;
  EXPECT_TRUE(chart_document_apply(doc, "create", Json::parse(R"({"type":")" + type + R"(","categories":["A","B","C"],
    "series":[{"name":"S","values":)" + values + "}]}"))
                  .ok);
  EXPECT_TRUE(chart_document_apply(doc, "set_chart_furniture", Json{{"dataLabels", true}}).ok);
  for (const std::string& f : formats) {
    const OpOutcome outcome = chart_document_apply(doc, "format_numbers", Json::parse(f));
    EXPECT_TRUE(outcome.ok) << outcome.error;
  }
  auto d = chart_draw(doc, {});
  EXPECT_TRUE(d.has_value());
  return d ? std::move(*d) : Drawing{};
}

TEST(ChartNumberText, LabelsAndTicksAreDrawnAsTheirFormatSays) {
  using Texts = std::vector<std::string>;
  // The tool description's own example, on the in-segment labels of a stack.
  const Drawing billions = drawn("stackedBar", "[11.6e9,8.25e9,3e9]",
                                 {R"({"target":"dataLabels","prefix":"$","decimals":1,"scale":"B"})"});
  EXPECT_EQ(texts_of(billions, render::ChartBoxKind::data_label), (Texts{"$11.6B", "$8.3B", "$3.0B"}));
  // A rate with a postfix keeps its decimals, and no two ticks read alike.
  const Drawing rates = drawn("line", "[0.021,0.034,0.041]", {R"({"target":"all","postfix":"%"})"});
  EXPECT_EQ(texts_of(rates, render::ChartBoxKind::data_label), (Texts{"0.021%", "0.034%", "0.041%"}));
  const Texts ticks = texts_of(rates, render::ChartBoxKind::tick_label);
  ASSERT_GE(ticks.size(), 3u);
  EXPECT_EQ(std::set<std::string>(ticks.begin(), ticks.end()).size(), ticks.size()) << testing::PrintToString(ticks);
  EXPECT_EQ(ticks[1].back(), '%');
  // Toolbar patterns of each kind, on the axis and the labels.
  const Drawing grouped = drawn("line", "[1234.5,20500,9000]", {R"({"target":"all","format":"0,0.00"})"});
  EXPECT_EQ(texts_of(grouped, render::ChartBoxKind::data_label), (Texts{"1,234.50", "20,500.00", "9,000.00"}));
  EXPECT_EQ(texts_of(grouped, render::ChartBoxKind::tick_label).back().find(",") != std::string::npos, true);
  const Drawing euros = drawn("line", "[12345,2500,800]", {R"({"target":"all","format":"€0.0k"})"});
  EXPECT_EQ(texts_of(euros, render::ChartBoxKind::data_label), (Texts{"€12.3k", "€2.5k", "€0.8k"}));
  EXPECT_EQ(texts_of(euros, render::ChartBoxKind::tick_label).front(), "€0.0k");
  const Drawing marks = drawn("line", "[1234567.891,2000.5,3]", {R"({"target":"dataLabels","format":"1.234,56"})"});
  EXPECT_EQ(texts_of(marks, render::ChartBoxKind::data_label), (Texts{"1.234.567,89", "2.000,50", "3,00"}));
  const Drawing shares = drawn("line", "[0.0346,0.5,1]", {R"({"target":"dataLabels","format":"0.0%"})"});
  EXPECT_EQ(texts_of(shares, render::ChartBoxKind::data_label), (Texts{"3.5%", "50.0%", "100.0%"}));
}

TEST(ChartNumberText, TotalsAndLinksDrawTheFormatOfTheSurfaceTheyName) {
  using Texts = std::vector<std::string>;
  // A clustered bar is labelled as totals; its data labels' format sets both.
  const Drawing totals = drawn("clusteredBar", "[1500,2500,800]", {R"({"target":"totals","format":"$0.0k"})"});
  EXPECT_EQ(texts_of(totals, render::ChartBoxKind::data_label), (Texts{"$1.5k", "$2.5k", "$0.8k"}));
  const Drawing both = drawn("clusteredBar", "[1500,2500,800]", {R"({"target":"dataLabels","scale":"K"})"});
  EXPECT_EQ(texts_of(both, render::ChartBoxKind::data_label), (Texts{"1.5K", "2.5K", "0.8K"}));
  // A link follows the axis's format; fields given later take the surface back.
  const Drawing linked = drawn("line", "[1500,2500,800]", {R"({"target":"yAxis","prefix":"£","scale":"K"})",
                                                          R"({"target":"dataLabels","link":"primaryRangeAxis"})"});
  EXPECT_EQ(texts_of(linked, render::ChartBoxKind::data_label), (Texts{"£1.5K", "£2.5K", "£0.8K"}));
  const Drawing unlinked = drawn("line", "[1500,2500,800]", {R"({"target":"yAxis","prefix":"£","scale":"K"})",
                                                            R"({"target":"dataLabels","link":"primaryRangeAxis"})",
                                                            R"({"target":"dataLabels","decimals":0})"});
  EXPECT_EQ(texts_of(unlinked, render::ChartBoxKind::data_label), (Texts{"1500", "2500", "800"}));

  // The reply says a totals format is not drawn only where no totals are drawn.
  const auto warns = [](const std::string& type) {
    Json doc = nullptr;
    EXPECT_TRUE(chart_document_apply(doc, "create", Json::parse(R"({"type":")" + type + R"(","categories":["A"],
      "series":[{"name":"S","values":[1]}]})")).ok);
    return chart_document_apply(doc, "format_numbers", Json::parse(R"({"target":"totals","decimals":1})"))
        .details.dump()
        .find("totals format") != std::string::npos;
  };
  EXPECT_FALSE(warns("clusteredBar"));
  EXPECT_FALSE(warns("combo"));
  EXPECT_TRUE(warns("stackedBar"));
}

}  // namespace
}  // namespace pelnor::pages
