// Helpers shared with the template, PPTX and Google code: digests as hex, thumbnail lines, tag
// lists, part names, chart picture candidates and the Google Slides readers.
#include <gtest/gtest.h>

#include <fstream>

#include "base/crypto.h"
#include "base/encode.h"
#include "documents/package_helpers.h"
#include "google/gslides_text.h"
#include "mcp/tools/thumbnail_lines.h"
#include "testing/temp_home.h"
#include "tests/app/chart_png_fixture.h"

namespace pelnor {
namespace {

using base::json::Json;
namespace fs = std::filesystem;

TEST(SharedHelpers, HexFormsOfBytes) {
  EXPECT_EQ(base::hex_encode(std::string("\x00\xff\x10", 3)), "00ff10");
  EXPECT_EQ(base::hex_encode(""), "");
  const std::string digest(32, '\xab');
  EXPECT_EQ(base::hex_prefix(digest, 8), "abababababababab");
  EXPECT_EQ(base::hex_prefix(digest, 40), base::hex_encode(digest));
  EXPECT_EQ(base::hex_prefix(digest, 40).size(), 64u);
  EXPECT_EQ(base::hex_prefix(digest, 0), "");
  EXPECT_EQ(base::hex_prefix("\x0a\x0b\x0c\x0d\x0e\x0f", 5), "0a0b0c0d0e");
}

TEST(SharedHelpers, ThumbnailLinesAreCollected) {
  struct Case {
    std::string text;
    std::string pieces;
  };
  const Case cases[] = {
      {"Slide 1\n  thumbnail_png: /t/a.png\nend", "\nthumbnail_png: /t/a.png"},
      {"thumbnail_png: a \r\n\u3000thumbnail_png: b", "\nthumbnail_png: a \nthumbnail_png: b"},
      {"see thumbnail_png: x\n", ""},
      {"thumbnail_png:x\nnothing", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(mcp::tools::collect_string_pieces(c.text), c.pieces) << c.text;
}

TEST(SharedHelpers, TagListsAndPartNames) {
  EXPECT_EQ(documents::concat_item_texts({{"A&B", "x\"y"}}), R"(<p:tag name="A&amp;B" val="x&quot;y"/>)");
  EXPECT_EQ(documents::concat_item_texts({{"a", "<1>"}, {"b", "it's"}}),
            R"(<p:tag name="a" val="&lt;1&gt;"/><p:tag name="b" val="it's"/>)");
  EXPECT_EQ(documents::concat_item_texts({}), "");

  struct Case {
    std::string name, stem, extension;
  };
  const Case cases[] = {
      {"slide12.xml", "slide", ".xml"},
      {"/ppt/media/image3.png", "/ppt/media/image", ".png"},
      {"chart.xml.rels", "chart.xml", ".rels"},
      {"12.png", "", ".png"},
      {"item42", "item", ""},
      {"img\u0663.png", "img\u0663", ".png"},  // a non-ASCII digit stops the removal
      {"", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(documents::part_name_split(c.name), (documents::PartNameParts{c.stem, c.extension})) << c.name;
}

TEST(SharedHelpers, ChartPictureCandidatesCarryChartData) {
  testing::TempDir dir;
  const fs::path with = dir.path() / "with.png", without = dir.path() / "without.png";
  std::ofstream(with, std::ios::binary) << testing_hub::png_with(testing_hub::png_chunk("prIv", R"({"k":1})"));
  std::ofstream(without, std::ios::binary) << testing_hub::png_with("");
  EXPECT_EQ(documents::chart_png_candidate(with.string()), with.string());
  EXPECT_EQ(documents::chart_png_candidate(without.string()), std::nullopt);
  EXPECT_EQ(documents::chart_png_candidate(dir.path().string()), std::nullopt);
  EXPECT_EQ(documents::chart_png_candidate((dir.path() / "missing.png").string()), std::nullopt);
}

TEST(SharedHelpers, GoogleSlidesReaders) {
  auto text = [](std::vector<Json> elements) { return Json{{"textElements", elements}}; };
  const Json marker = {{"paragraphMarker", Json::object()}};
  auto run = [](std::string content) { return Json{{"textRun", {{"content", content}}}}; };

  EXPECT_TRUE(google::gslides_text_paragraphs(nullptr).empty());
  const Json one = text({marker, run("Hello\n")});
  EXPECT_EQ(google::gslides_text_paragraphs(&one), (std::vector<google::GslidesParagraph>{{"Hello"}}));
  const Json before = text({run("pre"), marker, Json{{"autoText", {{"content", "7"}}}}, run("\n")});
  EXPECT_EQ(google::gslides_text_paragraphs(&before), (std::vector<google::GslidesParagraph>{{"pre"}, {"7"}}));
  const Json lone = text({marker, run("\n")});
  EXPECT_TRUE(google::gslides_text_paragraphs(&lone).empty());
  const Json numeric = text({marker, Json{{"textRun", {{"content", 5}}}, {"autoText", {{"content", "x"}}}}});
  EXPECT_TRUE(google::gslides_text_paragraphs(&numeric).empty());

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
