// Helpers shared with the template, PPTX and Google code: digests as hex, thumbnail lines, tag
// lists, part names and chart picture candidates.
#include <gtest/gtest.h>

#include <fstream>

#include "base/crypto.h"
#include "base/encode.h"
#include "documents/package_helpers.h"
#include "mcp/tools/thumbnail_lines.h"
#include "testing/temp_home.h"
#include "tests/app/chart_png_fixture.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;

TEST(SharedHelpers, HexFormOfBytes) {
  EXPECT_EQ(base::hex_encode(std::string("\x00\xff\x10", 3)), "00ff10");
  EXPECT_EQ(base::hex_encode(""), "");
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

}  // namespace
}  // namespace pelnor
