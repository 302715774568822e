// A value axis's fixed tick interval: refused where it cannot be drawn, with one suggested that
// the axis's format can show, and said again when new data leaves it too dense to draw.
#include <gtest/gtest.h>

#include "pages/chart_document.h"
#include "pages/chart_drawing.h"

namespace pelnor::pages {
namespace {

using base::json::Json;

Json line_of(const char* values) {
  Json doc = nullptr;
  EXPECT_TRUE(chart_document_apply(doc, "create",
                                   Json::parse(std::string(R"({"type":"line","categories":["A","B","C"],
                                     "series":[{"name":"S","values":)") + values + "}]}"))
                  .ok);
  return doc;
}

TEST(ChartAxisIntervals, ARefusedIntervalSuggestsOneTheFormatCanShow) {
  struct Case {
    const char* values;
    const char* format;  // format_numbers on the y axis first; nullptr: none
    const char* suggested;
  };
  const Case cases[] = {
      {"[0.1,0.18,0.24]", R"({"target":"yAxis","format":"0%"})", "give 0.01 or more"},
      {"[0.1,0.18,0.24]", R"({"target":"yAxis","format":"0.0%"})", "give 0.005 or more"},
      {"[0.1,0.18,0.24]", nullptr, "give 0.005 or more"},
      {"[0,400000,1000000]", R"({"target":"yAxis","decimals":0})", "give 50000 or more"},
  };
  for (const Case& c : cases) {
    Json doc = line_of(c.values);
    if (c.format) {
      ASSERT_TRUE(chart_document_apply(doc, "format_numbers", Json::parse(c.format)).ok);
    }
    const OpOutcome refused = chart_document_apply(doc, "configure_axes", Json{{"yAxisTickInterval", 0.0001}});
    ASSERT_FALSE(refused.ok) << c.values;
    EXPECT_NE(refused.error.find(c.suggested), std::string::npos) << refused.error;
  }
  // What it suggests is drawn, each tick its own text.
  Json doc = line_of("[0.1,0.18,0.24]");
  ASSERT_TRUE(chart_document_apply(doc, "format_numbers", Json::parse(R"({"target":"yAxis","format":"0%"})")).ok);
  const OpOutcome taken = chart_document_apply(doc, "configure_axes", Json{{"yAxisTickInterval", 0.01}});
  ASSERT_TRUE(taken.ok) << taken.error;
  EXPECT_FALSE(taken.details.contains("not_applied")) << taken.details.dump();
}

TEST(ChartAxisIntervals, AnIntervalOfZeroOrBelowIsRefused) {
  for (const double interval : {-5.0, 0.0}) {
    Json doc = line_of("[1,5,9]");
    for (const Json& args : {Json{{"yAxisTickInterval", interval}},
                             Json{{"axes", {{{"target", "primaryRange"}, {"tickInterval", interval}}}}}}) {
      const OpOutcome refused = chart_document_apply(doc, "configure_axes", args);
      EXPECT_FALSE(refused.ok) << args.dump();
      EXPECT_NE(refused.error.find("tickInterval must be above 0"), std::string::npos) << refused.error;
    }
    EXPECT_FALSE(doc.contains("axes")) << doc["axes"].dump();
  }
}

TEST(ChartAxisIntervals, NewDataThatMakesAFixedIntervalTooDenseIsSaid) {
  Json doc = line_of("[1,5,9]");
  ASSERT_TRUE(chart_document_apply(doc, "configure_axes", Json{{"yAxisTickInterval", 1}}).ok);
  const Json more = Json::parse(R"({"categories":["A","B","C"],"series":[{"name":"S","values":[100,500,900]}]})");
  const OpOutcome edited = chart_document_apply(doc, "edit", more);
  ASSERT_TRUE(edited.ok) << edited.error << " " << edited.details.dump();
  ASSERT_EQ(edited.details.value("not_applied", 0), 1) << edited.details.dump();
  const std::string said = edited.details["warnings"][0];
  EXPECT_NE(said.find("tickInterval of 1 (configure_axes) gives"), std::string::npos) << said;
  EXPECT_NE(said.find("drawn every 100"), std::string::npos) << said;
  EXPECT_EQ(doc["axes"]["left"]["tickInterval"], 1) << "the interval is kept for data it fits";
  // Drawn at the step it says, ticked to the top, not ticked every 1 up to 50 alone.
  auto drawing = chart_draw(doc, {});
  ASSERT_TRUE(drawing.has_value());
  const auto* axis = drawing->layout.value_axis(quarvelin::render::ChartAxisId::value);
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->major_unit, 100);
  // Data it fits says nothing.
  const OpOutcome back = chart_document_apply(doc, "edit", Json::parse(R"({"categories":["A","B","C"],"series":[{"name":"S","values":[1,5,9]}]})"));
  EXPECT_FALSE(back.details.contains("not_applied")) << back.details.dump();
}

}  // namespace
}  // namespace pelnor::pages
