// Reading the chart document a chart picture carries.
#include <gtest/gtest.h>

#include <fstream>

#include "documents/chart_png.h"
#include "testing/temp_home.h"
#include "tests/app/chart_png_fixture.h"

using namespace pelnor::documents;

namespace pelnor {
namespace {

using base::json::Json;
using testing_hub::codec1_payload;
using testing_hub::png_chunk;
using testing_hub::png_with;

TEST(ChartPng, ChartDataOfTheFirstPrivChunk) {
  const std::string sig("\x89PNG\r\n\x1a\n", 8);
  struct Case {
    const char* name;
    std::string png;
    const char* result;  // the document's JSON, "none", or the error text
  };
  const Case cases[] = {
      {"codec 1", png_with(png_chunk("prIv", codec1_payload(R"({"a":[1,2]})"))), R"({"a":[1,2]})"},
      {"codec 1 bare number", png_with(png_chunk("prIv", codec1_payload("42 \n"))), "42"},
      {"legacy", png_with(png_chunk("prIv", R"([true] )")), "[true]"},
      {"behind IEND", png_with("") + png_chunk("prIv", "{}"), "{}"},
      {"first wins", png_with(png_chunk("prIv", "\x02") + png_chunk("prIv", "{}")),
       "unknown chart data codec version: 0x02"},
      {"no chunk", png_with(png_chunk("tEXt", "x")), "none"},
      {"signature only", sig + std::string(11, '\0'), "none"},
      {"seven bytes", sig.substr(0, 7), "invalid png signature"},
      {"length wraps", sig + std::string("\xff\xff\xff\xffprIv", 8) + std::string(8, '\0'),
       "png chunk length exceeds file size"},
      {"empty payload", png_with(png_chunk("prIv", "")), "empty chart data payload"},
      {"byte order mark", png_with(png_chunk("prIv", "\xef\xbb\xbf{}")), "unknown chart data codec version: 0xef"},
      {"legacy trailing text", png_with(png_chunk("prIv", "{} x")),
       "failed to parse legacy chart data json: trailing characters at line 1 column 4"},
      {"broken zlib", png_with(png_chunk("prIv", "\x01not zlib")), "failed to inflate chart data: incorrect header check"},
  };
  for (const Case& c : cases) {
    auto data = png_chart_data(c.png);
    const std::string got = !data ? data.error() : !*data ? "none" : (*data)->dump();
    EXPECT_EQ(got, c.result) << c.name;
  }
}

TEST(ChartPng, UnreadableFileNamesTheReason) {
  testing::TempDir dir;
  auto missing = chart_png_read_file(dir.path() / "missing.png");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "failed to read png file: No such file or directory");
  const auto path = dir.path() / "chart.png";
  std::ofstream(path, std::ios::binary) << png_with(png_chunk("prIv", R"({"k":1})"));
  auto read = chart_png_read_file(path);
  ASSERT_TRUE(read.has_value() && read->has_value());
  EXPECT_EQ(**read, Json({{"k", 1}}));
}

}  // namespace
}  // namespace pelnor
