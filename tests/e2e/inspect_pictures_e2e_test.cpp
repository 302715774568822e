// A public deck inspected with its slide pictures through the real adapter and the real Hub: the
// answer of the default ten pictures keeps under the size of every other default answer, and
// still carries all ten, each large enough to read.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/encode.h"
#include "base/json.h"
#include "hub_process.h"
#include "tests/e2e/adapter_run.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace inspect_pictures_e2e_test {

namespace fs = std::filesystem;
using base::json::Json;

using e2e::call_line;
using e2e::kInitialize;

// The line of the adapter's output that answers `id`, as written.
std::string reply_line(const std::string& out, int id) {
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    auto reply = base::json::parse(line);
    if (reply && reply->is_object() && reply->value("id", -1) == id) return line;
    start = end + 1;
  }
  return {};
}

std::uint32_t png_width(const std::string& png) {
  if (png.size() < 24) return 0;
  std::uint32_t w = 0;
  for (int i = 16; i < 20; ++i) w = (w << 8) | static_cast<std::uint8_t>(png[i]);
  return w;
}

TEST(FileTargetE2eInspection, TheDefaultPicturesOfAPublicDeckAnswerUnderOneMegabyte) {
  const auto corpus = testing::shared_corpus_dir();
  const char* kDeck = "pptx-public/2411-Performance_Up.pptx";  // 48 slides
  if (!corpus || !fs::exists(*corpus / kDeck)) {
    GTEST_SKIP() << "the shared corpus (../shared/corpus/pptx-public) is not here";
  }
  testing::TempDir home, logs;
  const fs::path deck = home.path() / "Performance.pptx";
  fs::copy_file(*corpus / kDeck, deck);
  std::optional<e2e::HubRun> hub;
  const auto api = e2e::start_hub(hub, e2e::signed_in_env(home.path(), "http://127.0.0.1:9"), home.path(),
                                  logs.path() / "hub.txt");
  ASSERT_TRUE(api) << (hub ? hub->stderr_text() : "");

  const e2e::AdapterRun run = e2e::run_adapter(
      home.path(), kInitialize + call_line(2, "inspect_presentation", Json{{"file_path", deck.string()}, {"thumbnails", true}}));
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string line = reply_line(run.out, 2);
  ASSERT_FALSE(line.empty()) << run.out.substr(0, 2000) << run.err;
  const Json result = base::json::parse(line).value()["result"];
  ASSERT_EQ(result["isError"], false) << result;
  EXPECT_LT(line.size(), 1'000'000u);
  std::size_t pictures = 0;
  for (const Json& part : result["content"]) {
    if (part["type"] != "image") continue;
    ++pictures;
    const auto png = base::base64_decode(part["data"].get<std::string>());
    ASSERT_TRUE(png.has_value());
    EXPECT_GE(png_width(*png), 480u) << "picture " << pictures;
  }
  EXPECT_EQ(pictures, 10u) << result["content"][0]["text"];
}

}  // namespace inspect_pictures_e2e_test
}  // namespace pelnor
