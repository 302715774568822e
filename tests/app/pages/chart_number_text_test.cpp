// Numbers on the built-in chart page: format_numbers' fields and toolbar patterns written at
// several magnitudes, the patterns refused, and the texts the drawing shows on data labels,
// value-axis ticks and totals.
#include "pages/chart_number_text.h"

#include <gtest/gtest.h>

#include <set>
#include <span>

#include "pages/chart_checks.h"
#include "pages/chart_document.h"
#include "pages/chart_drawing.h"
#include "pages/chart_marks.h"
#include "pages/chart_record.h"

namespace pelnor::pages {
namespace {

namespace render = quarvelin::render;

// A format's fields or pattern, a value, and the text it writes the value as.
struct FormatCase {
  const char* format;
  double value;
  const char* text;
};

// Each case written as it says; with `read_back`, its text read again as (about) its value.
void expect_written(std::span<const FormatCase> cases, bool read_back) {
  for (const FormatCase& c : cases) {
    const ChartNumberFormat format = chart_number_format_of(Json::parse(c.format));
    const std::string text = chart_number_text(format, c.value);
    EXPECT_EQ(text, c.text) << c.format;
    if (!read_back) continue;
    const auto read = chart_number_read(format, text);
    ASSERT_TRUE(read.has_value()) << c.format;
    EXPECT_NEAR(*read / c.value, 1, 0.05) << c.format << " read back from " << text;
  }
}

TEST(ChartNumberText, FieldsAndPatternsWriteTheNumberTheySay) {
  const FormatCase cases[] = {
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
      {R"({"format":"0.0b"})", 3.21e9, "3.2b"},
      // fields stored beside a pattern set their own parts over it
      {R"({"format":"0.00","prefix":"$","decimals":0})", 12.345, "$12"},
      {R"({"format":"#,##0.0","thousandSeparator":"."})", 1234567, "1.234.567,0"},
      {R"({"format":"#,##0.0","decimalSeparator":","})", 1234567, "1.234.567,0"},
      {R"({"format":"$0.0M","scale":"none"})", 1234567, "$1234567.0"},
      // a stored pattern a call would now refuse draws as it drew, not in the default format
      {R"({"format":"0.0 'kg"})", 37, "37.0 'kg"},
      {R"({"format":"0.0E"})", 37, "37.0E"},
  };
  expect_written(cases, false);
}

TEST(ChartNumberText, SpreadsheetPatternsReadAsSpreadsheetsWriteThem) {
  const FormatCase cases[] = {
      // commas right after the number divide by 1,000 each
      {R"({"format":"#,##0.0,, \"M\""})", 1234567, "1.2 M"},
      {R"({"format":"#,##0,"})", 1234567, "1,235"},
      {R"({"format":"$#,##0,,\"M\""})", 1234567, "$1M"},
      {R"({"format":"0.0,,"})", -2500000, "-2.5"},
      // the scale a field names replaces the commas' and their letter
      {R"({"format":"#,##0.0,, \"M\"","scale":"K"})", 1234567, "1,234.6K"},
      // sections by sign: positive;negative;zero, an empty one writing nothing
      {R"({"format":"0.0;(0.0);\"–\""})", 52.5, "52.5"},
      {R"({"format":"0.0;(0.0);\"–\""})", -52.5, "(52.5)"},
      {R"({"format":"0.0;(0.0);\"–\""})", 0, "–"},
      {R"({"format":"0,0.00;;"})", 37, "37.00"},
      {R"({"format":"0,0.00;;"})", -37, ""},
      {R"({"format":"0,0.00;;"})", 0, ""},
      {R"({"format":"$0.0;-$0"})", -52.5, "-$53"},
      {R"j({"format":"0.0;(0.0)","prefix":"$","decimals":2})j", -52.5, "($52.50)"},
      // colour tokens left out, a currency token written as its symbol
      {R"({"format":"[Red]0.0"})", -52.5, "-52.5"},
      {R"j({"format":"0.0;[Red](0.0)"})j", -52.5, "(52.5)"},
      {R"({"format":"[$€-407]#,##0.00"})", 1234.5, "€1,234.50"},
      // an accounting pattern's room for a bracket is a blank, its fill left out
      {R"j({"format":"#,##0_);(#,##0)"})j", 1234, "1,234 "},
      {R"j({"format":"#,##0_);(#,##0)"})j", -1234, "(1,234)"},
      {R"({"format":"* #,##0"})", 1234, "1,234"},
      // commas between digits group however many digits they show
      {R"({"format":"0,0,0"})", 1234567, "1,234,567"},
  };
  expect_written(cases, false);
  // The numbers of a negative or zero section read back as their values (check_chart's reader).
  const ChartNumberFormat bracketed = chart_number_format_of(Json{{"format", "$#,##0.0;($#,##0.0);\"nil\""}});
  EXPECT_EQ(chart_number_read(bracketed, "($1,234.5)"), -1234.5);
  EXPECT_EQ(chart_number_read(bracketed, "nil"), 0.0);
  EXPECT_EQ(chart_number_read(bracketed, "$1,234.5"), 1234.5);
}

TEST(ChartNumberText, PatternsThePageCannotDrawAreRefusedSayingWhy) {
  const std::pair<const char*, const char*> refused[] = {
      {"abc", "no digit"},
      {"0.0 to 0.0", "more than one number"},
      {"(0.0)", "brackets"},
      {"0.0a", "scale by itself"},
      {"0,000.00.0", "decimal mark"},
      {"0.00000000000", "more than 10 decimals"},
      // a quote that opens a text it does not close, a backslash with nothing after it
      {"0.0 'kg", "single quote before \"kg\" is not closed"},
      {"0.0 \"kg", "double quote before \"kg\" is not closed"},
      {"0.0\\", "ends in a backslash"},
      // characters a pattern cannot mean
      {"0.0E", "not an exponent"},
      {"0.0E+", "not an exponent"},
      {"0.0%%", "more than once"},
      {"0.0 5'", "more than one decimal mark"},
      {"00.00.00", "more than one decimal mark"},
      {"[>100]0.0", "[>100] is not read"},
      {"0.0;0.0k", "negative section"},
      {"0;0;0;0;0", "at most"},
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

TEST(ChartNumberText, PatternLiteralsUnitsScalesAndExponents) {
  const FormatCase cases[] = {
      // quoted and backslashed text stands for itself, digits and letters included
      {R"({"format":"0.0 'kg'"})", 37, "37.0 kg"},
      {R"({"format":"0.0 \"t\""})", 37, "37.0 t"},
      {R"({"format":"0.0\\k\\g"})", 37, "37.0kg"},
      {R"({"format":"0.0 \"FY24\""})", 3, "3.0 FY24"},
      {R"({"format":"\"Q3 - \"$0"})", 5, "Q3 - $5"},
      {R"({"format":"0'000.0"})", 1234.5, "1'234.5"},
      {R"({"format":"0.0'"})", 5.5, "5.5'"},
      // a letter after a blank is a unit, not a scale
      {R"({"format":"0 m"})", 37, "37 m"},
      {R"({"format":"0.0 m/s"})", 37, "37.0 m/s"},
      {R"({"format":"0 m²"})", 37, "37 m²"},
      {R"({"format":"0.0m"})", 2.45e6, "2.5m"},
      {R"({"format":"0 kg"})", 37, "37 kg"},
      {R"({"format":"0.0 k"})", 37, "37.0 k"},
      {R"({"format":"0.0 MW"})", 37, "37.0 MW"},
      // an upper-case K, M or B after a blank scales, written as it stands
      {R"({"format":"$0.0 M"})", 1.24e6, "$1.2 M"},
      {R"({"format":"0.0 K"})", 1240, "1.2 K"},
      {R"({"format":"0.0 B"})", 1.24e9, "1.2 B"},
      {R"({"format":"0.0 M"})", 1.24e6, "1.2 M"},
      // scientific patterns
      {R"({"format":"0.00E+00"})", 1240000, "1.24E+06"},
      {R"({"format":"0.0E+0"})", 0.00042, "4.2E-4"},
      {R"({"format":"0.00E+00"})", -9.999e9, "-1.00E+10"},
      // a scale beside a pattern divides, unless the pattern has a scale of its own
      {R"({"format":"0.0","scale":"M"})", 2450000, "2.5M"},
      {R"({"format":"$0.0k","scale":"M"})", 2450000, "$2.5M"},
  };
  expect_written(cases, true);
  // Without a format: grouped from ten thousand, short scientific past digits alone.
  const ChartNumberFormat plain = chart_default_number_format();
  EXPECT_EQ(chart_number_text(plain, 1250000), "1,250,000");
  EXPECT_EQ(chart_number_text(plain, 1250), "1250");
  EXPECT_EQ(chart_number_text(plain, 3.2e12), "3.2E+12");
  EXPECT_EQ(chart_number_text(plain, -0.00004), "-4E-05");
  // A prefix with a dash and digits is not read as a sign or as the number.
  ChartNumberFormat quarter;
  quarter.prefix = "Q3 - $";
  EXPECT_EQ(chart_number_read(quarter, "Q3 - $5"), 5.0);
  EXPECT_EQ(chart_number_read(quarter, "-Q3 - $5"), -5.0);
  ChartNumberFormat year;
  year.postfix = " (2024)";
  EXPECT_EQ(chart_number_read(year, "12.5 (2024)"), 12.5);
}

// The drawing of a chart of `type` over categories A.. with one series of `values` (several
// series: a JSON array of rows), after `ops` (each {op, args}).
struct Drawn {
  Json doc;
  Drawing drawing;
  std::vector<OpOutcome> outcomes;
};
Drawn drawn_after(const std::string& type, const std::string& series, const std::vector<std::pair<std::string, std::string>>& ops) {
  Drawn out;
  Json rows = Json::parse(series);
  std::size_t n = rows[0]["values"].size();
  Json categories = Json::array();
  for (std::size_t i = 0; i < n; ++i) categories.push_back(std::string(1, static_cast<char>('A' + i)));
  const OpOutcome made = chart_document_apply(out.doc, "create", Json{{"type", type}, {"categories", categories}, {"series", rows}});
  EXPECT_TRUE(made.ok) << made.error;
  for (const auto& [op, args] : ops) {
    out.outcomes.push_back(chart_document_apply(out.doc, op, Json::parse(args)));
    EXPECT_TRUE(out.outcomes.back().ok) << op << ": " << out.outcomes.back().error;
  }
  auto d = chart_draw(out.doc, {});
  EXPECT_TRUE(d.has_value());
  if (d) out.drawing = std::move(*d);
  return out;
}

// Two calls on one surface: a pattern clears the fields not given beside it, fields clear the
// pattern, and each call replaces only the fields it names.
TEST(ChartNumberText, FormatsGivenInTurnsMergeByOneRule) {
  struct Turns {
    const char* first;
    const char* second;
    const char* label;  // of 1,234,567
  };
  const Turns cases[] = {
      {R"({"prefix":"$","scale":"M","decimals":2})", R"({"format":"#,##0"})", "1,234,567"},
      {R"({"scale":"K"})", R"({"format":"0.0"})", "1234567.0"},
      {R"({"prefix":"$","scale":"M","decimals":2})", R"({"format":"0.0","scale":"K"})", "1234.6K"},
      {R"({"format":"$0.0M"})", R"({"decimals":0})", "$1M"},
      {R"({"format":"0.0"})", R"({"scale":"M"})", "1.2M"},
      {R"({"format":"$#,##0.0"})", R"({"scale":"M"})", "$1.2M"},
      {R"({"format":"#,##0.0"})", R"({"thousandSeparator":".","decimalSeparator":","})", "1.234.567,0"},
      {R"j({"format":"0.0;(0.0)"})j", R"({"prefix":"$"})", "$1234567.0"},
      {R"({"prefix":"$","decimals":1})", R"({"scale":"M"})", "$1.2M"},
      {R"({"prefix":"$","scale":"M","decimals":2})", R"({"decimals":0})", "$1M"},
  };
  for (const Turns& c : cases) {
    Json first = Json::parse(c.first), second = Json::parse(c.second);
    first["target"] = second["target"] = "all";
    const Drawn d = drawn_after("line", R"([{"name":"S","values":[1234567,2500000,980000]}])",
                                {{"set_chart_furniture", R"({"dataLabels":true})"},
                                 {"format_numbers", first.dump()},
                                 {"format_numbers", second.dump()}});
    const auto labels = texts_of(d.drawing, render::ChartBoxKind::data_label);
    ASSERT_EQ(labels.size(), 3u) << c.first << " then " << c.second;
    EXPECT_EQ(labels[0], c.label) << c.first << " then " << c.second;
    // The ticks take the same format as the labels.
    const ChartNumberFormat axis = chart_axis_number_format(chart_record_of(d.doc), false);
    const ChartNumberFormat label = chart_number_format_of(d.doc["numberFormats"]["dataLabels"]);
    EXPECT_EQ(chart_number_text(axis, 1234567), chart_number_text(label, 1234567)) << c.first << " then " << c.second;
  }
}

TEST(ChartNumberText, FieldsBesideAPatternInOneCallReplaceItsParts) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"format":"#,##0","prefix":"$"})", "$1,234,567"},
      {R"({"format":"$0.0M","decimals":2})", "$1.23M"},
      {R"({"format":"0.0","postfix":" units"})", "1234567.0 units"},
      {R"({"format":"#,##0.0","thousandSeparator":".","decimalSeparator":","})", "1.234.567,0"},
      {R"({"format":"$0.0M","postfix":" USD"})", "$1.2M USD"},
      {R"({"format":"€0.0k","scale":"M","prefix":"£"})", "£1.2M"},
  };
  for (const auto& [args, label] : cases) {
    Json call = Json::parse(args);
    call["target"] = "all";
    const Drawn d = drawn_after("line", R"([{"name":"S","values":[1234567,2500000,980000]}])",
                                {{"set_chart_furniture", R"({"dataLabels":true})"}, {"format_numbers", call.dump()}});
    const auto labels = texts_of(d.drawing, render::ChartBoxKind::data_label);
    ASSERT_EQ(labels.size(), 3u) << args;
    EXPECT_EQ(labels[0], label) << args;
    EXPECT_FALSE(d.outcomes.back().details.contains("not_applied")) << args << " " << d.outcomes.back().details.dump();
  }
  // A field a later call names after a pattern it cannot go with is refused, the pattern kept.
  Json doc = nullptr;
  ASSERT_TRUE(chart_document_apply(doc, "create", Json::parse(R"({"type":"line","categories":["A"],
    "series":[{"name":"S","values":[0.5]}]})")).ok);
  ASSERT_TRUE(chart_document_apply(doc, "format_numbers", Json{{"format", "0.0%"}}).ok);
  const OpOutcome refused = chart_document_apply(doc, "format_numbers", Json{{"scale", "K"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("\"0.0%\""), std::string::npos) << refused.error;
  EXPECT_FALSE(doc["numberFormats"]["yAxis"].contains("scale")) << doc["numberFormats"].dump();
  // Separators named in turns that would end alike.
  ASSERT_TRUE(chart_document_apply(doc, "format_numbers", Json{{"thousandSeparator", "."}}).ok);
  const OpOutcome alike = chart_document_apply(doc, "format_numbers", Json{{"decimalSeparator", "."}});
  EXPECT_FALSE(alike.ok);
  EXPECT_NE(alike.error.find("would both be"), std::string::npos) << alike.error;
}

// A % pattern's sign belongs to its hundredfold: a postfix beside or after it follows the sign,
// a prefix goes before the number, and a later pattern without % replaces both.
TEST(ChartNumberText, APercentPatternKeepsItsSignBesideOtherFields) {
  struct Turns {
    std::vector<const char*> calls;
    std::vector<std::string> labels;  // of 0.123, 0.045 and -0.021
  };
  const Turns cases[] = {
      {{R"({"format":"0.0%","postfix":" YoY"})"}, {"12.3% YoY", "4.5% YoY", "-2.1% YoY"}},
      {{R"({"format":"0%"})", R"({"postfix":" pts"})"}, {"12% pts", "5% pts", "-2% pts"}},
      {{R"({"format":"0.0%","prefix":"Δ "})"}, {"Δ 12.3%", "Δ 4.5%", "-Δ 2.1%"}},
      {{R"({"format":"0.0 %"})", R"({"postfix":" YoY","decimals":0})"}, {"12 % YoY", "5 % YoY", "-2 % YoY"}},
      {{R"({"format":"0.0% \"YoY\""})", R"({"postfix":" pts"})"}, {"12.3% pts", "4.5% pts", "-2.1% pts"}},
      {{R"({"format":"%0"})", R"({"prefix":"~"})"}, {"~%12", "~%5", "-~%2"}},
      {{R"j({"format":"0.0%;(0.0%)"})j", R"({"postfix":" YoY"})"}, {"12.3% YoY", "4.5% YoY", "(2.1% YoY)"}},
      {{R"({"format":"0.0%","postfix":" YoY"})", R"({"format":"0.00"})"}, {"0.12", "0.05", "-0.02"}},
  };
  for (const Turns& c : cases) {
    std::vector<std::pair<std::string, std::string>> ops = {{"set_chart_furniture", R"({"dataLabels":true})"}};
    std::string name;
    for (const char* call : c.calls) {
      Json args = Json::parse(call);
      args["target"] = "all";
      ops.emplace_back("format_numbers", args.dump());
      name += std::string(call) + " ";
    }
    const Drawn d = drawn_after("line", R"([{"name":"S","values":[0.123,0.045,-0.021]}])", ops);
    EXPECT_EQ(texts_of(d.drawing, render::ChartBoxKind::data_label), c.labels) << name;
    // The ticks keep the sign wherever the labels do, and the reply claims no more than is drawn.
    const bool percent = c.labels[0].find('%') != std::string::npos;
    for (const std::string& tick : texts_of(d.drawing, render::ChartBoxKind::tick_label))
      EXPECT_EQ(tick.find('%') != std::string::npos, percent) << name << tick;
    EXPECT_FALSE(d.outcomes.back().details.contains("not_applied")) << name << d.outcomes.back().details.dump();
    EXPECT_EQ(chart_check_report(d.doc, d.drawing)["counts"]["misread"], 0) << name;
  }
  // A share axis draws its shares with the sign, and says the text around them is not drawn.
  for (const char* field : {R"({"target":"all","postfix":" of mix"})", R"({"target":"all","prefix":"$"})"}) {
    const Drawn d = drawn_after("stackedBar100", R"([{"name":"S","values":[30,20,60]},{"name":"T","values":[70,80,40]}])",
                                {{"format_numbers", R"({"target":"all","format":"0.0%"})"}, {"format_numbers", field}});
    const auto ticks = texts_of(d.drawing, render::ChartBoxKind::tick_label);
    ASSERT_GE(ticks.size(), 3u) << field;
    EXPECT_EQ(ticks.front(), "0.0%") << field;
    EXPECT_EQ(ticks.back(), "100.0%") << field;
    EXPECT_NE(d.outcomes.back().details.dump().find("holds shares"), std::string::npos)
        << field << d.outcomes.back().details.dump();
  }
}

// A blank as wide as a digit, where a spreadsheet's ? stands for an absent one.
constexpr std::string_view kBlank = "\u2007";

TEST(ChartNumberText, DigitPlacesAndGeneralReadAsSpreadsheetsWriteThem) {
  const auto blanks = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += kBlank;
    return out;
  };
  const std::pair<const char*, double> places[] = {{"0.0??", 1.3},   {"0.0??", 1.2345}, {"#,##0.???", 1234.5},
                                                   {"??0.0", 5.25},  {"??0.0", -5.25},  {"0.0?? \"kg\"", 37}};
  const std::string written[] = {"1.3" + blanks(2), "1.235", "1,234.5" + blanks(2),
                                 blanks(2) + "5.3", "-" + blanks(2) + "5.3", "37.0" + blanks(2) + " kg"};
  for (std::size_t i = 0; i < std::size(places); ++i) {
    const auto& [pattern, value] = places[i];
    const auto read = chart_number_pattern(pattern);
    ASSERT_TRUE(read.has_value()) << pattern << ": " << read.error();
    EXPECT_EQ(chart_number_text(*read, value), written[i]) << pattern;
    EXPECT_NEAR(chart_number_read(*read, written[i]).value_or(0), value, 0.05) << pattern;
  }
  // The decimals a field names replace the pattern's places, blanks and all.
  EXPECT_EQ(chart_number_text(chart_number_format_of(Json{{"format", "0.0??"}, {"decimals", 1}}), 1.3), "1.3");
  // "General" as spreadsheets write it: no groups, up to eleven significant digits, scientific
  // beyond; in every section, under a scale, and beside every field, with text around it as a
  // pattern's.
  const FormatCase general[] = {
      {R"({"format":"General"})", 1234567, "1234567"},
      {R"({"format":"General"})", 0.021, "0.021"},
      {R"({"format":"General"})", 1.23456789012e13, "1.2345678901E+13"},
      {R"({"format":"General"})", 12345678901.5, "12345678902"},
      {R"({"format":"General"})", 99999999999.7, "1E+11"},
      {R"({"format":"General"})", 123456.789012345, "123456.78901"},
      {R"({"format":"General"})", 0.00001234, "1.234E-05"},
      {R"({"format":"general"})", -0.5, "-0.5"},
      {R"({"format":"General\" kg\""})", 37, "37 kg"},
      {R"({"format":"General","prefix":"$"})", 1250, "$1250"},
      {R"({"format":"General","thousandSeparator":","})", 1234567, "1,234,567"},
      {R"({"format":"General","decimals":2})", 1234567, "1234567.00"},
      {R"({"format":"General","scale":"K"})", 1234567, "1234.567K"},
      {R"j({"format":"General;(General)"})j", -1250, "(1250)"},
      {R"j({"format":"General;(General)","scale":"M"})j", -52.5, "(5.25E-05M)"},
      {R"j({"format":"General;(General)","scale":"K"})j", -1234567, "(1234.567K)"},
      {R"j({"format":"0.0;(General)"})j", -123456.789012345, "(123456.78901)"},
      {R"j({"format":"0.0;(General)"})j", -2.5e13, "(2.5E+13)"},
      {R"j({"format":"General;(0.0)"})j", -2.5e13, "(25000000000000.0)"},
  };
  expect_written(general, true);
  // The format of a surface that has none still groups its thousands, as the value axis does.
  EXPECT_EQ(chart_number_text(chart_default_number_format(), 1234567), "1,234,567");
  // On the chart, labels and the reply as the format says.
  const Drawn spread = drawn_after("line", R"([{"name":"S","values":[1234567,0.021,1.23456789012e13]}])",
                                   {{"set_chart_furniture", R"({"dataLabels":true})"},
                                    {"format_numbers", R"({"target":"all","format":"General"})"}});
  EXPECT_EQ(texts_of(spread.drawing, render::ChartBoxKind::data_label),
            (std::vector<std::string>{"1234567", "0.021", "1.2345678901E+13"}));
  const Drawn scaled = drawn_after("clusteredBar", R"([{"name":"S","values":[-52.5,12.25]}])",
                                   {{"set_chart_furniture", R"({"dataLabels":true})"},
                                    {"format_numbers", R"j({"target":"all","format":"General;(General)"})j"},
                                    {"format_numbers", R"({"target":"all","scale":"M"})"}});
  EXPECT_EQ(texts_of(scaled.drawing, render::ChartBoxKind::data_label),
            (std::vector<std::string>{"(5.25E-05M)", "1.225E-05M"}));
  // On the chart: no pattern character is drawn as text.
  const Drawn d = drawn_after("line", R"([{"name":"S","values":[1.3,2.25,0.5]}])",
                              {{"set_chart_furniture", R"({"dataLabels":true})"},
                               {"format_numbers", R"({"target":"all","format":"0.0??"})"}});
  const auto labels = texts_of(d.drawing, render::ChartBoxKind::data_label);
  EXPECT_EQ(labels, (std::vector<std::string>{"1.3" + blanks(2), "2.25" + blanks(1), "0.5" + blanks(2)}));
  for (const std::string& tick : texts_of(d.drawing, render::ChartBoxKind::tick_label))
    EXPECT_EQ(tick.find('?'), std::string::npos) << tick;
  EXPECT_EQ(chart_check_report(d.doc, d.drawing)["counts"]["misread"], 0);
  // Fractions and a text's @ are refused naming the character, never drawn as written.
  for (const auto& [pattern, why] : {std::pair{"# ?/?", "fraction"}, {"# ?\?/??", "fraction"}, {"?/8", "fraction"},
                                     {"0.0 @", "@"}, {"@", "@"}}) {
    const auto read = chart_number_pattern(pattern);
    ASSERT_FALSE(read.has_value()) << pattern;
    EXPECT_NE(read.error().find(why), std::string::npos) << read.error();
  }
  // A text section (the fourth) writes no number and is left be.
  EXPECT_TRUE(chart_number_pattern("0.0;-0.0;0;@").has_value());
}

TEST(ChartNumberText, RepliesSayNumbersWithoutTheNoiseOfTheirSums) {
  EXPECT_EQ(chart_value_said(120 + 14.2 + 14.2), "148.4");
  EXPECT_EQ(chart_value_said(1 / 1e-5), "100000");
  EXPECT_EQ(chart_value_said(0.1 + 0.2), "0.3");
  EXPECT_EQ(chart_value_said(-2.5e-9), "-0.0000000025");
  EXPECT_EQ(chart_value_said(123456789012345.0), "123456789012345");
  EXPECT_EQ(chart_value_said(-0.0), "0");
}

TEST(ChartNumberText, AShareAxisReadsZeroToAHundredPercentUnderEveryFormat) {
  const std::string rows = R"([{"name":"S","values":[30,20,60]},{"name":"T","values":[70,80,40]}])";
  for (const char* type : {"stackedBar100", "stackedArea100", "mekko"}) {
    for (const char* format : {R"({"target":"yAxis","format":"0%"})", R"({"target":"all","format":"0.0%"})",
                               R"({"target":"all","prefix":"$","scale":"M","decimals":1})",
                               R"({"target":"yAxis","postfix":" units"})"}) {
      const Drawn d = drawn_after(type, rows, {{"format_numbers", format}});
      const auto ticks = texts_of(d.drawing, render::ChartBoxKind::tick_label);
      ASSERT_GE(ticks.size(), 3u) << type << " " << format;
      const bool decimals = std::string(format).find("0.0%") != std::string::npos ||
                            std::string(format).find("decimals") != std::string::npos;
      EXPECT_EQ(ticks.front(), decimals ? "0.0%" : "0%") << type << " " << format;
      EXPECT_EQ(ticks.back(), decimals ? "100.0%" : "100%") << type << " " << format;
      // What shares cannot show is said, not drawn.
      const bool said = d.outcomes[0].details.dump().find("holds shares") != std::string::npos;
      EXPECT_EQ(said, std::string(format).find("%") == std::string::npos) << type << " " << format;
    }
  }
}

TEST(ChartNumberText, AWaterfallTotalIsItsRunningTotalWhateverItsCellHolds) {
  for (const char* cell : {"0", "500", "138", "null"}) {
    const Drawn d = drawn_after("waterfall", std::string(R"([{"name":"S","values":[120,14,22,-18,)") + cell + "]}]",
                                {{"setup_chart_type", R"({"waterfall":{"totals":[{"columnIndex":4,"isTotal":true}]}})"},
                                 {"set_chart_furniture", R"({"dataLabels":true})"}});
    const auto labels = texts_of(d.drawing, render::ChartBoxKind::data_label);
    ASSERT_EQ(labels.size(), 5u) << cell;
    EXPECT_EQ(labels[4], "138") << cell;
    for (const auto& b : d.drawing.layout.boxes) {
      if (b.kind == render::ChartBoxKind::bar && b.point == 4u) {
        EXPECT_DOUBLE_EQ(b.value.value_or(0), 138) << cell;
      }
    }
    // A cell that holds another number is named, in the reply and by check_chart.
    const std::optional<std::string> note = chart_model_of(d.doc).note;
    const bool differs = std::string(cell) == "0" || std::string(cell) == "500";
    ASSERT_EQ(note.has_value(), differs) << cell;
    if (differs) {
      EXPECT_NE(note->find(std::string("\"E\" holds ") + cell + ", drawn at 138"), std::string::npos) << *note;
      EXPECT_EQ(chart_check_report(d.doc, d.drawing)["drawnAs"], *note);
    }
  }
}

// A bridge recipe's totals are its last column and the subtotals it names, never a driver that
// happens to equal the running total.
TEST(ChartNumberText, ABridgeRecipeTotalsOnlyTheColumnsItsLayoutDeclares) {
  struct Bridge {
    const char* recipe;
    std::vector<std::string> categories;
    std::vector<double> values;
    std::vector<std::size_t> totals;
    std::string last_label;
    std::optional<std::string> note;  // a part of it
  };
  const Bridge cases[] = {
      {"headcount-bridge", {"Jan", "Hires", "Leavers", "Dec"}, {20, 20, -5, 35}, {3}, "35", std::nullopt},
      {"revenue-bridge", {"FY24", "Price", "Volume", "FY25"}, {100, 100, -20, 180}, {3}, "180", std::nullopt},
      {"pl-cascade",
       {"Revenue", "Cost of sales", "Gross profit", "Selling & marketing", "G&A", "R&D", "EBITDA", "D&A", "EBIT"},
       {640, -371, 309, -96, -45, -38, 90, -7, 83},
       {2, 6, 8},
       "83",
       "\"Gross profit\" holds 309, drawn at 269"},
      {"pl-bridge", {"FY24", "Price", "Cost", "FY25"}, {148.4, 14.2, -7.1, 0}, {3}, "155.5",
       "\"FY25\" holds 0, drawn at 155.5"},
  };
  for (const Bridge& c : cases) {
    Json doc = nullptr;
    const OpOutcome made = chart_document_apply(
        doc, "create",
        Json{{"recipe", c.recipe}, {"categories", c.categories}, {"series", {{{"name", "V"}, {"values", c.values}}}}});
    ASSERT_TRUE(made.ok) << made.error;
    std::vector<std::size_t> totals;
    for (const Json& t : doc["setup"]["waterfall"]["totals"]) totals.push_back(t["columnIndex"].get<std::size_t>());
    EXPECT_EQ(totals, c.totals) << c.recipe;
    ASSERT_TRUE(chart_document_apply(doc, "set_chart_furniture", Json{{"dataLabels", true}}).ok);
    auto d = chart_draw(doc, {});
    ASSERT_TRUE(d.has_value());
    const auto labels = texts_of(*d, render::ChartBoxKind::data_label);
    ASSERT_EQ(labels.size(), c.values.size()) << c.recipe;
    EXPECT_EQ(labels.back(), c.last_label) << c.recipe;
    const std::optional<std::string> note = chart_model_of(doc).note;
    ASSERT_EQ(note.has_value(), c.note.has_value()) << c.recipe << ": " << note.value_or("");
    if (note) {
      EXPECT_NE(note->find(*c.note), std::string::npos) << *note;
    }
  }
}

TEST(ChartNumberText, AnnotationsWriteTheirNumbersInTheFormatOfTheirAxis) {
  const auto label_of = [](const Drawn& d) {
    const ModelChart built = chart_model_of(d.doc);
    const DrawnChart shown{built, d.drawing.layout};
    return annotation_label(d.doc, d.doc["annotations"][0], &shown);
  };
  const Drawn rate = drawn_after("line", R"([{"name":"S","values":[0.01,0.03,0.04]}])",
                                 {{"format_numbers", R"({"target":"yAxis","format":"0%"})"},
                                  {"manage_annotations", R"({"action":"add","kind":"horizontalLine","value":0.17})"}});
  EXPECT_EQ(label_of(rate), "17%");
  const Drawn money = drawn_after("clusteredBar", R"([{"name":"S","values":[1.2e6,3.4e6,2e6]}])",
                                  {{"format_numbers", R"({"target":"yAxis","format":"$0.0M"})"},
                                   {"manage_annotations", R"({"action":"add","kind":"horizontalLine","value":2.45e6})"},
                                   {"manage_annotations", R"({"action":"add","kind":"differenceArrow","startCategory":"A","endCategory":"B"})"}});
  EXPECT_EQ(label_of(money), "$2.5M");
  const ModelChart built = chart_model_of(money.doc);
  const DrawnChart shown{built, money.drawing.layout};
  EXPECT_EQ(annotation_label(money.doc, money.doc["annotations"][1], &shown), "+$2.2M (+183.3%)");
  // No format: grouped as the ticks are.
  const Drawn plain = drawn_after("line", R"([{"name":"S","values":[1.2e6,3.4e6,2e6]}])",
                                  {{"manage_annotations", R"({"action":"add","kind":"horizontalLine","value":2450000})"}});
  EXPECT_EQ(label_of(plain), "2,450,000");
  // On a 100 % chart the bracket's difference is in the axis's percent.
  const Drawn shares = drawn_after("stackedBar100", R"([{"name":"S","values":[30,60]},{"name":"T","values":[70,40]}])",
                                   {{"manage_annotations", R"({"action":"add","kind":"differenceArrow","startCategory":"A","endCategory":"B","seriesName":"S"})"}});
  EXPECT_EQ(label_of(shares).substr(0, 4), "+30%");
}

TEST(ChartNumberText, AskedDecimalsWidenTheTicksUntilTheyReadApart) {
  for (const char* format : {R"({"target":"yAxis","decimals":0})", R"({"target":"yAxis","decimals":1,"scale":"K"})",
                             R"({"target":"yAxis","format":"0%"})"}) {
    const bool thousands = std::string(format).find("\"K\"") != std::string::npos;
    const bool percent = std::string(format).find('%') != std::string::npos;
    const std::string values = thousands ? "[300,500,650]" : percent ? "[0.003,0.005,0.0065]" : "[0.3,0.5,0.65]";
    const Drawn d = drawn_after("line", R"([{"name":"S","values":)" + values + "}]", {{"format_numbers", format}});
    const auto ticks = texts_of(d.drawing, render::ChartBoxKind::tick_label);
    ASSERT_GE(ticks.size(), 2u) << format;
    EXPECT_EQ(std::set<std::string>(ticks.begin(), ticks.end()).size(), ticks.size())
        << format << ": " << testing::PrintToString(ticks);
    EXPECT_EQ(chart_check_report(d.doc, d.drawing)["counts"]["misread"], 0) << format;
  }
  // A tick interval of the chart's own is kept, and the reply says the ticks read alike.
  const Drawn fixed = drawn_after("line", R"([{"name":"S","values":[0.3,0.5,0.65]}])",
                                  {{"configure_axes", R"({"yAxisTickInterval":0.1})"},
                                   {"format_numbers", R"({"target":"yAxis","decimals":0})"}});
  EXPECT_EQ(fixed.outcomes[1].details.value("not_applied", 0), 1) << fixed.outcomes[1].details.dump();
  EXPECT_NE(fixed.outcomes[1].details.dump().find("read alike"), std::string::npos);
  // A later call that names another part and leaves the ticks alike says so too.
  const Drawn scaled = drawn_after("line", R"([{"name":"S","values":[0.021,0.3,0.5]}])",
                                   {{"format_numbers", R"({"target":"yAxis","decimals":2})"},
                                    {"format_numbers", R"({"target":"all","scale":"K"})"}});
  EXPECT_NE(scaled.outcomes[1].details.dump().find("read alike"), std::string::npos) << scaled.outcomes[1].details.dump();
  // The same by configure_axes' numberFormat, the axis's own road to its format.
  const Drawn by_axes = drawn_after("line", R"([{"name":"S","values":[12,40,25]}])",
                                    {{"configure_axes", R"({"target":"primaryRange","numberFormat":{"decimals":2}})"},
                                     {"configure_axes", R"({"target":"primaryRange","numberFormat":{"scale":"M"}})"}});
  EXPECT_NE(by_axes.outcomes[1].details.dump().find("read alike"), std::string::npos) << by_axes.outcomes[1].details.dump();
  // A scale alone takes as many decimals as each tick needs, however small the values.
  const Drawn billions = drawn_after("line", R"([{"name":"S","values":[0.021,0.3,0.5]}])",
                                     {{"format_numbers", R"({"target":"all","scale":"B"})"}});
  const auto ticks = texts_of(billions.drawing, render::ChartBoxKind::tick_label);
  ASSERT_GE(ticks.size(), 3u);
  EXPECT_EQ(std::set<std::string>(ticks.begin(), ticks.end()).size(), ticks.size()) << testing::PrintToString(ticks);
  EXPECT_EQ(chart_check_report(billions.doc, billions.drawing)["counts"]["misread"], 0) << testing::PrintToString(ticks);
}

TEST(ChartNumberText, AnAxisGroupsAllItsTicksOrNone) {
  const Drawn d = drawn_after("clusteredBar", R"([{"name":"S","values":[4000,8000,11000]}])", {});
  const auto ticks = texts_of(d.drawing, render::ChartBoxKind::tick_label);
  ASSERT_GE(ticks.size(), 3u);
  for (const std::string& tick : ticks)
    if (tick.size() >= 4) {
      EXPECT_NE(tick.find(','), std::string::npos) << testing::PrintToString(ticks);
    }
  // The axis's format, given by configure_axes, takes only the parts it names.
  const Drawn axis = drawn_after("line", R"([{"name":"S","values":[1.5e6,2.5e6]}])",
                                 {{"format_numbers", R"({"target":"yAxis","prefix":"$","scale":"M"})"},
                                  {"configure_axes", R"({"target":"primaryRange","numberFormat":{"decimals":1}})"}});
  const auto scaled = texts_of(axis.drawing, render::ChartBoxKind::tick_label);
  ASSERT_FALSE(scaled.empty());
  EXPECT_EQ(scaled.back().front(), '$') << testing::PrintToString(scaled);
  EXPECT_TRUE(scaled.back().ends_with(".0M")) << testing::PrintToString(scaled);
}

// "applied" only where all of it is drawn, and all of it where the reply says so.
TEST(ChartNumberText, FormatNumbersRepliesSayWhatIsDrawn) {
  const auto reply = [](const std::string& type, const std::string& args) {
    Json doc = nullptr;
    EXPECT_TRUE(chart_document_apply(doc, "create", Json::parse(R"({"type":")" + type + R"(","categories":["A","B"],
      "series":[{"name":"S","values":[1.5e6,2.5e6]}]})")).ok);
    return chart_document_apply(doc, "format_numbers", Json::parse(args));
  };
  // Target "all" formats what a line or a pie draws, and says nothing more.
  for (const char* type : {"line", "pie", "stackedBar"})
    EXPECT_FALSE(reply(type, R"({"target":"all","decimals":1})").details.contains("not_applied")) << type;
  EXPECT_EQ(reply("pie", R"({"target":"yAxis","decimals":1})").details.value("not_applied", 0), 1);
  // A scale beside a pattern replaces the pattern's own; a pairing that cannot be drawn is
  // refused naming it, never stored as "applied".
  EXPECT_FALSE(reply("line", R"({"target":"yAxis","format":"0.0k","scale":"M"})").details.contains("not_applied"));
  EXPECT_FALSE(reply("line", R"({"target":"yAxis","format":"0.0","scale":"M"})").details.contains("not_applied"));
  for (const auto& [args, why] : {std::pair{R"({"format":"0.0%","scale":"M"})", "scale M cannot go with"},
                                  {R"({"format":"0.00E+00","thousandSeparator":","})", "thousandSeparator"},
                                  {R"({"link":"dataLabels","decimals":1})", "decimals cannot go with link"}}) {
    const OpOutcome refused = reply("line", args);
    EXPECT_FALSE(refused.ok) << args;
    EXPECT_NE(refused.error.find(why), std::string::npos) << refused.error;
  }
  // The toolbar's lengths: a pattern of 29 characters, a prefix or postfix of 8.
  EXPECT_TRUE(reply("line", R"({"format":"0.0 'abcdefghijklmnopqrstuvw'"})").ok);
  for (const char* args : {R"({"format":"0.0 'abcdefghijklmnopqrstuvwx'"})", R"({"prefix":"123456789"})",
                           R"({"postfix":"abcdefghi"})"}) {
    const OpOutcome refused = reply("line", args);
    EXPECT_FALSE(refused.ok) << args;
    EXPECT_NE(refused.error.find("at most"), std::string::npos) << refused.error;
  }
  EXPECT_TRUE(reply("line", R"({"prefix":"€€€€€€€€"})").ok) << "characters, not bytes";
}

// A reply speaks of an axis only where the chart has one, and of tick intervals the axis can draw.
TEST(ChartNumberText, RepliesSpeakOnlyOfTheAxesAChartDraws) {
  // A pie of small values asked for no decimals: no advice about ticks it does not have.
  for (const char* type : {"pie", "donut"}) {
    const Drawn d = drawn_after(type, R"([{"name":"S","values":[0.3,0.5,0.2]}])",
                                {{"format_numbers", R"({"target":"all","decimals":0})"},
                                 {"format_numbers", R"({"target":"all","format":"0"})"}});
    for (const OpOutcome& o : d.outcomes) EXPECT_FALSE(o.details.contains("not_applied")) << type << o.details.dump();
  }
  // A scatter's x axis is not formatted, and the reply says so.
  const Drawn scatter = drawn_after("scatter", R"([{"name":"X","values":[1,2,3]},{"name":"Y","values":[4,5,6]}])",
                                    {{"format_numbers", R"({"target":"all","prefix":"$"})"}});
  EXPECT_NE(scatter.outcomes[0].details.dump().find("x axis of a scatter chart"), std::string::npos)
      << scatter.outcomes[0].details.dump();

  // Intervals: more ticks than an axis draws are refused, naming one it can; ticks the format
  // writes alike are said.
  const auto axes = [](const char* values, const std::vector<std::pair<std::string, std::string>>& ops) {
    Drawn d = drawn_after("line", std::string(R"([{"name":"S","values":)") + values + "}]", {});
    for (const auto& [op, args] : ops) d.outcomes.push_back(chart_document_apply(d.doc, op, Json::parse(args)));
    return d.outcomes;
  };
  const auto rates = axes("[0.1,0.18,0.25]", {{"format_numbers", R"({"target":"yAxis","format":"0%"})"},
                                              {"configure_axes", R"({"yAxisTickInterval":0.001})"}});
  ASSERT_FALSE(rates[1].ok);
  EXPECT_NE(rates[1].error.find("gives 259 ticks on the primaryRange axis from 0 to 0.258, and an axis draws at most 51; give 0.01 or more"), std::string::npos) << rates[1].error;
  const auto millions = axes("[0,400000,1000000]", {{"configure_axes", R"({"yAxisTickInterval":0.001})"}});
  ASSERT_FALSE(millions[0].ok);
  EXPECT_NE(millions[0].error.find("an axis draws at most 51; give 50000 or more"), std::string::npos) << millions[0].error;
  const auto quarters = axes("[0,0.5,1]", {{"format_numbers", R"({"target":"yAxis","decimals":0})"},
                                           {"configure_axes", R"({"yAxisTickInterval":0.25})"}});
  ASSERT_TRUE(quarters[1].ok);
  EXPECT_EQ(quarters[1].details.value("not_applied", 0), 1) << quarters[1].details.dump();
  EXPECT_NE(quarters[1].details.dump().find("read alike"), std::string::npos);
  EXPECT_FALSE(axes("[0,0.5,1]", {{"configure_axes", R"({"yAxisTickInterval":0.25})"}})[0].details.contains("not_applied"));
}

TEST(ChartNumberText, LabelPercentagesTakeTheLabelsDecimals) {
  const Drawn pie = drawn_after("pie", R"([{"name":"S","values":[37.5,22.5,40]}])",
                                {{"set_chart_furniture", R"({"dataLabels":true,"dataLabelParts":["percentage"]})"},
                                 {"format_numbers", R"({"target":"dataLabels","format":"0.0%"})"}});
  const auto labels = texts_of(pie.drawing, render::ChartBoxKind::data_label);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0], "37.5%");
  EXPECT_EQ(labels[2], "40.0%");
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
