// Reading the chart document a chart picture carries.
#include <gtest/gtest.h>

#include <fstream>

#include "base/image.h"
#include "base/json.h"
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

TEST(ChartPng, RawPayloadAndChunkWalkEdges) {
  const std::string sig("\x89PNG\r\n\x1a\n", 8);
  const std::string good = png_chunk("prIv", R"({"a":1})");
  std::string bad_crc = good;
  bad_crc.back() = static_cast<char>(bad_crc.back() ^ 0x5a);
  struct Case {
    const char* name;
    std::string png;
    const char* payload;  // the raw chunk data, "none", or the error
    const char* chart;    // the document's JSON, "none", or the error
  };
  const Case cases[] = {
      {"payload as it stands", png_with(png_chunk("prIv", "\x01xyz")), "\x01xyz",
       "failed to inflate chart data: incorrect header check"},
      {"empty chunk", png_with(png_chunk("prIv", "")), "", "empty chart data payload"},
      {"no chunk", png_with(""), "none", "none"},
      {"11-byte tail ignored", png_with(good) + std::string(11, '\x7f'), R"({"a":1})", R"({"a":1})"},
      {"12-byte tail read as a header", png_with(good) + std::string(12, '\x7f'), "png chunk length exceeds file size",
       "png chunk length exceeds file size"},
      {"12-byte tail of an empty chunk", png_with(good) + std::string("\0\0\0\0tEXt\0\0\0\0", 12), R"({"a":1})",
       R"({"a":1})"},
      {"bad CRC unnoticed", png_with(bad_crc), R"({"a":1})", R"({"a":1})"},
      {"broken chunk behind a good one", png_with(good) + std::string("\0\0\1\0tEXt", 8) + std::string(8, 'x'),
       "png chunk length exceeds file size", "png chunk length exceeds file size"},
      {"codec 0x00", png_with(png_chunk("prIv", std::string("\0{}", 3))), "", "unknown chart data codec version: 0x00"},
      {"codec 0xab", png_with(png_chunk("prIv", "\xab{}")), "\xab{}", "unknown chart data codec version: 0xab"},
      {"leading space", png_with(png_chunk("prIv", " {}")), " {}", "unknown chart data codec version: 0x20"},
      {"signature only", sig, "none", "none"},
  };
  for (const Case& c : cases) {
    auto raw = png_priv_payload(c.png);
    const std::string got_raw = !raw ? raw.error() : !*raw ? "none" : **raw;
    if (std::string_view(c.name) != "codec 0x00") {
      EXPECT_EQ(got_raw, c.payload) << c.name;
    }
    auto data = png_chart_data(c.png);
    const std::string got = !data ? data.error() : !*data ? "none" : (*data)->dump();
    EXPECT_EQ(got, c.chart) << c.name;
  }
}

TEST(ChartPng, InflationIsBoundedAt64MiB) {
  const std::string big(std::size_t{65} << 20, ' ');
  auto data = png_chart_data(png_with(png_chunk("prIv", codec1_payload("[" + big + "]"))));
  ASSERT_FALSE(data.has_value());
  EXPECT_EQ(data.error(), "failed to inflate chart data: more than 67108864 bytes");
  // A truncated stream fails; bytes after a whole stream are ignored.
  const std::string whole = codec1_payload("[1]");
  EXPECT_FALSE(png_chart_data(png_with(png_chunk("prIv", whole.substr(0, whole.size() - 3)))).has_value());
  EXPECT_EQ(png_chart_data(png_with(png_chunk("prIv", whole + "junk"))).value().value(), Json::array({1}));
}

TEST(ChartPng, TheWrittenLayoutStillDecodesAsAPicture) {
  // A real 2 x 1 picture with the chunk placed as pages write it: right after IHDR, at offset 33.
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 128};
  auto encoded = base::encode_png(2, 1, rgba);
  ASSERT_TRUE(encoded.has_value()) << encoded.error();
  std::string png(encoded->begin(), encoded->end());
  png.insert(33, png_chunk("prIv", codec1_payload(R"({"canvas":{"width":2,"height":1}})")));
  EXPECT_EQ(png.substr(37, 4), "prIv");
  auto decoded = base::decode_png(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->width, 2u);
  EXPECT_EQ(decoded->rgba, rgba);
  EXPECT_EQ(png_chart_data(png).value().value(), Json::parse(R"({"canvas":{"width":2,"height":1}})"));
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
