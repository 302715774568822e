// slide_chart_from_spec: a chart specification in, the chart data of its exported picture out,
// against a scripted picture build.
#include <gtest/gtest.h>

#include "base/encode.h"
#include "commands/slide_chart_build_command.h"
#include "documents/chart_png.h"
#include "testing/files.h"
#include "testing/temp_home.h"
#include "tests/app/chart_png_fixture.h"

namespace pelnor::commands {
namespace {

using base::json::Json;

class SlideChartFromSpec : public ::testing::Test {
 protected:
  // A build that records the specifications it gets and answers `picture64` (or fails).
  ChartPictureBuild build(base::Result<std::string> picture64) {
    // The coroutine reads `this` and `picture64` through the lambda object, not through copies of
    // its own, so that object has to stay alive until the task has finished.
    return [this, picture64](Json spec) -> base::Task<base::Result<std::string>> {
      seen_.push_back(std::move(spec));
      co_return picture64;
    };
  }
  // Blocks until the command's task is done, so tests can read the result and `seen_` without
  // further waiting.
  base::Result<Json> run(Json spec, base::Result<std::string> picture64) {
    return rt_.block_on(slide_chart_from_spec(std::move(spec), build(std::move(picture64))));
  }

  base::Runtime rt_;
  std::vector<Json> seen_;
};

// The same picture goes to the command as base64 and to disk as a file. The command must give the
// data that the file reader finds, so both ways of opening a chart agree.
TEST_F(SlideChartFromSpec, AnswersTheChartDataOfThePicture) {
  testing::TempDir dir;
  const std::string chart = R"({"canvas":{"width":800,"height":450},"seriesData":[["","2024"],["A",1]]})";
  const std::string picture = testing_hub::png_with(testing_hub::png_chunk("prIv", testing_hub::codec1_payload(chart)));
  const auto file = dir.path() / "chart.png";
  testing::write_bytes(file, picture);

  const Json spec{{"type", "pie"}, {"categories", {"A"}}, {"series", Json::array()}};
  const base::Result<Json> out = run(spec, base::base64_encode(picture));
  ASSERT_TRUE(out) << out.error();
  // Two checks are needed: the outer value is missing when reading fails, the inner one when the
  // picture carries no chart data.
  const auto opened = documents::chart_png_read_file(file);
  ASSERT_TRUE(opened && *opened);
  EXPECT_EQ(*out, **opened);
  // The specification reaches the build once and unchanged.
  EXPECT_EQ(seen_, std::vector<Json>{spec});
}

TEST_F(SlideChartFromSpec, Failures) {
  const std::string plain = testing_hub::png_with("");
  struct Case {
    const char* name;
    Json spec;
    base::Result<std::string> picture64;
    std::string error;
  };
  const Json pie{{"type", "pie"}};
  // The cases follow the path inward. The first three are refused for not being objects, so their
  // `x` is never decoded; `pie` has a type only and still gets through to the build. Then come an
  // error from the build itself, passed on as it is, a `!` (0x21) at offset 2 of the base64, a
  // wrong signature, a picture without the chunk, and a payload whose first byte, 7, is no known
  // version.
  const Case cases[] = {
      {"array", Json::array({1}), "x", "chart: an object with type, categories and series"},
      {"text", Json("pie"), "x", "chart: an object with type, categories and series"},
      {"null", Json(nullptr), "x", "chart: an object with type, categories and series"},
      {"tool refusal", pie, base::fail("[create_and_export_chart_png] type: \"ring\" is not one of the chart types"),
       "[create_and_export_chart_png] type: \"ring\" is not one of the chart types"},
      {"bad base64", pie, "AB!C", "The chart picture could not be read: invalid character 0x21 at offset 2"},
      {"not a png", pie, base::base64_encode("GIF89a"), "invalid png signature"},
      {"no chunk", pie, base::base64_encode(plain), "The chart picture carries no chart data."},
      {"bad payload", pie,
       base::base64_encode(testing_hub::png_with(testing_hub::png_chunk("prIv", std::string("\x07zz", 3)))),
       "unknown chart data codec version: 0x07"},
  };
  for (const Case& c : cases) {
    const std::size_t builds = seen_.size();
    const base::Result<Json> out = run(c.spec, c.picture64);
    ASSERT_FALSE(out) << c.name;
    EXPECT_EQ(out.error(), c.error) << c.name;
    // `seen_` grows over the whole loop, so the count before the call is the base. An object adds
    // one build, anything else none.
    EXPECT_EQ(seen_.size(), builds + (c.spec.is_object() ? 1 : 0)) << c.name;
  }
}

}  // namespace
}  // namespace pelnor::commands
