// The text readers of Slides API objects: paragraphs with bullets, levels and sizes, whether an
// element holds text, and the BLANK layout.
#include <gtest/gtest.h>

#include "base/json.h"
#include "google/gslides_text.h"

namespace pelnor {
namespace {

using base::json::Json;
using google::GslidesParagraph;

GslidesParagraph plain(std::string text) {
  GslidesParagraph p;
  p.text = std::move(text);
  return p;
}

TEST(GslidesModelText, ParagraphTextsAndBlankTests) {
  auto text = [](std::vector<Json> elements) { return Json{{"textElements", elements}}; };
  const Json marker = {{"paragraphMarker", Json::object()}};
  auto run = [](std::string content) { return Json{{"textRun", {{"content", content}}}}; };

  EXPECT_TRUE(google::gslides_read_text(nullptr).empty());
  const Json one = text({marker, run("Hello\n")});
  EXPECT_EQ(google::gslides_read_text(&one), (std::vector<GslidesParagraph>{plain("Hello")}));
  const Json before = text({run("pre"), marker, Json{{"autoText", {{"content", "7"}}}}, run("\n")});
  EXPECT_EQ(google::gslides_read_text(&before), (std::vector<GslidesParagraph>{plain("pre"), plain("7")}));
  const Json lone = text({marker, run("\n")});
  EXPECT_TRUE(google::gslides_read_text(&lone).empty());
  const Json numeric = text({marker, Json{{"textRun", {{"content", 5}}}, {"autoText", {{"content", "x"}}}}});
  EXPECT_TRUE(google::gslides_read_text(&numeric).empty());

  struct ShapeCase {
    Json element;
    bool has_text;
  };
  const ShapeCase shapes[] = {
      {Json{{"image", Json::object()}}, false},
      {Json{{"shape", {{"text", text({marker, run(" \n"), marker, run("\u00a0\n")})}}}}, false},
      {Json{{"shape", {{"text", text({marker, run("\n"), marker, run(" Note\n")})}}}}, true},
      {Json("shape"), false},
  };
  for (const ShapeCase& c : shapes) EXPECT_EQ(google::gslides_shape_has_text(c.element), c.has_text) << c.element;

  struct LayoutCase {
    Json layout;
    std::optional<std::string> id;
  };
  const LayoutCase layouts[] = {
      {Json{{"objectId", "L1"}, {"layoutProperties", {{"name", "Blank"}}}}, "L1"},
      {Json{{"objectId", "L2"}, {"layoutProperties", {{"name", "BLANK"}}}}, "L2"},
      {Json{{"objectId", "L3"}, {"layoutProperties", {{"name", "BLANK 1"}}}}, std::nullopt},
      {Json{{"objectId", "L4"}}, std::nullopt},
      {Json{{"objectId", 4}, {"layoutProperties", {{"name", "blank"}}}}, std::nullopt},
  };
  for (const LayoutCase& c : layouts) EXPECT_EQ(google::gslides_blank_layout_id(c.layout), c.id) << c.layout;
}

}  // namespace
}  // namespace pelnor
