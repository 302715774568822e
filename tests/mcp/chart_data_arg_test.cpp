// Chart data given inline or by a chart data file or chart picture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "base/json.h"
#include "mcp/tools/chart_data_arg.h"
#include "testing/files.h"
#include "testing/temp_home.h"
#include "tests/app/chart_png_fixture.h"

namespace pelnor::mcp::tools {
namespace {

using base::json::Json;

// SetUp writes one small file for each way a chart_data_path can turn out, and the tests read them
// back through the tool function. The file names matter as much as the contents, because the
// extension decides whether a file is read as a picture or as JSON.
class ChartDataArg : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& d = dir_.path();
    const std::string doc = R"({"type":"pie","categories":["a"]})";
    pelnor::testing::write_bytes(d / "chart.png", testing_hub::png_with(testing_hub::png_chunk("prIv", testing_hub::codec1_payload(doc))));
    // The same chunk here holds plain JSON text instead of an encoded payload, and both forms must
    // be readable. The capital extension also shows that the test for a picture ignores case.
    pelnor::testing::write_bytes(d / "LEGACY.PNG", testing_hub::png_with(testing_hub::png_chunk("prIv", "[1,2]")));
    pelnor::testing::write_bytes(d / "plain.png", testing_hub::png_with(""));
    pelnor::testing::write_bytes(d / "broken.png", "not a picture");
    // This JSON file has ".png" in the middle of its name, so it is read correctly only if the
    // last extension alone counts.
    pelnor::testing::write_bytes(d / "chart.png.json", doc);
    pelnor::testing::write_bytes(d / ".png", doc);
    pelnor::testing::write_bytes(d / "wrapped.json", R"({"chart_data": {"type": "line"}, "other": 1})");
    pelnor::testing::write_bytes(d / "wrapped-number.json", R"({"chart_data": 3})");
    pelnor::testing::write_bytes(d / "array.json", "[1]");
    pelnor::testing::write_bytes(d / "trailing.json", "{} x");
    // The byte 0xE9 is a letter in Latin-1. In UTF-8 it opens a three-byte sequence, and the quote
    // mark after it can't continue one, so the file must be refused as text before it is parsed.
    pelnor::testing::write_bytes(d / "latin1.json", "{\"a\": \"\xE9\"}");
  }

  // The outcome as text: the document, "none", or the message after "!".
  std::string read(const Json& arguments) {
    // The result has two layers: an error or a value, and within the value an optional that is
    // empty when no chart data was given. Hence the error is checked first and the document is
    // reached by dereferencing twice.
    const auto r = tool_read_chart_data_arg(arguments);
    if (!r) return "!" + r.error();
    return *r ? base::json::write(**r) : "none";
  }
  // The blanks around the path are deliberate. Every file case thereby also checks that the path
  // is trimmed, since the expected messages quote it without them.
  std::string read_path(const std::string& name) {
    return read(Json{{"chart_data_path", "  " + (dir_.path() / name).string() + " "}});
  }
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  pelnor::testing::TempDir dir_;
};

// Inline data is looked at first, and any value but null settles the outcome. An array there is an
// error even though the path beside it names a good picture, so there is no falling back to the
// file. A null counts as absent and lets the path be used, while a blank or numeric path counts as
// not given.
TEST_F(ChartDataArg, InlineDataWinsAndBlankPathsCountAsAbsent) {
  EXPECT_EQ(read(Json::parse(R"({"chart_data": {"type": "bar"}, "chart_data_path": "/nowhere.json"})")),
            R"({"type":"bar"})");
  EXPECT_EQ(read(Json{{"chart_data", Json::array()}, {"chart_data_path", path("chart.png")}}),
            "!chart_data must be a chartData object.");
  EXPECT_EQ(read(Json{{"chart_data", nullptr}, {"chart_data_path", path("wrapped.json")}}), R"({"type":"line"})");
  EXPECT_EQ(read(Json::parse(R"({"chart_data_path": "   "})")), "none");
  EXPECT_EQ(read(Json::parse(R"({"chart_data_path": 5})")), "none");
  EXPECT_EQ(read(Json::object()), "none");
}

// The two readers can be told apart by their messages: a failed JSON read says "could not read",
// while a failed picture read gives the path and then the picture error. JSON files must hold an
// object, and a "chart_data" wrapper is taken off first.
TEST_F(ChartDataArg, PicturesAndFiles) {
  EXPECT_EQ(read_path("chart.png"), R"({"categories":["a"],"type":"pie"})");
  EXPECT_EQ(read_path("LEGACY.PNG"), "[1,2]");  // a picture's data is taken as it is
  EXPECT_EQ(read_path("plain.png"), "!chart_data_path " + path("plain.png") + " is a PNG without Halvestrom chart data.");
  EXPECT_EQ(read_path("broken.png"), "!chart_data_path " + path("broken.png") + ": invalid png signature");
  EXPECT_EQ(read_path("missing.png"),
            "!chart_data_path " + path("missing.png") + ": failed to read png file: No such file or directory");
  EXPECT_EQ(read_path("chart.png.json"), R"({"categories":["a"],"type":"pie"})");
  EXPECT_EQ(read_path(".png"), R"({"categories":["a"],"type":"pie"})");  // a leading dot alone is no extension
  EXPECT_EQ(read_path("wrapped.json"), R"({"type":"line"})");
  EXPECT_EQ(read_path("wrapped-number.json"),
            "!chart_data_path " + path("wrapped-number.json") + " does not hold a chartData object.");
  EXPECT_EQ(read_path("array.json"), "!chart_data_path " + path("array.json") + " does not hold a chartData object.");
  // The text is "{} x": the object ends at column 2, and the stray letter at column 4 is where the
  // parser reports it.
  EXPECT_EQ(read_path("trailing.json"),
            "!chart_data_path " + path("trailing.json") + " is not valid JSON: trailing characters at line 1 column 4");
  EXPECT_EQ(read_path("latin1.json"), "!could not read chart_data_path " + path("latin1.json") + ": not valid UTF-8");
  EXPECT_EQ(read_path("missing.json"),
            "!could not read chart_data_path " + path("missing.json") + ": No such file or directory");
  // Joining an empty name to the directory leaves a trailing slash, so this path names the
  // directory itself, and reading it fails with the system's own message.
  EXPECT_EQ(read_path(""), "!could not read chart_data_path " + dir_.path().string() + "/: Is a directory");
  // A FIFO or a device is said to be no regular file, and nothing waits on it.
  ASSERT_EQ(::mkfifo(path("fifo.json").c_str(), 0600), 0);
  // The picture reader needs a FIFO of its own because it is a separate path with its own message.
  // A plain blocking open of a FIFO for reading waits until some writer appears, so a missing
  // check would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(path("fifo.png").c_str(), 0600), 0);
  EXPECT_EQ(read_path("fifo.json"), "!could not read chart_data_path " + path("fifo.json") + ": not a regular file");
  EXPECT_EQ(read_path("fifo.png"),
            "!chart_data_path " + path("fifo.png") + ": failed to read png file: not a regular file");
  // The device yields bytes without end and has no useful file size, so a size limit taken from
  // the file's metadata wouldn't stop the read. The check on the kind of file has to.
  EXPECT_EQ(read(Json{{"chart_data_path", "/dev/zero"}}), "!could not read chart_data_path /dev/zero: not a regular file");
}

TEST_F(ChartDataArg, LargeFilesAreRefused) {
  const std::string big = path("big.json");
  pelnor::testing::write_bytes(big, "");
  // Resizing sets the length without writing the content, so the test needn't produce the data.
  // The file is a single byte over the limit, which fixes the boundary, and the refusal is about
  // its size, not its contents.
  std::filesystem::resize_file(big, kMaxChartDataFile + 1);
  EXPECT_EQ(read_path("big.json"), "!could not read chart_data_path " + big + ": larger than 64 MiB");
}

}  // namespace
}  // namespace pelnor::mcp::tools
