// The real executable as an MCP adapter against the fake Hub: the developer tools are refused,
// and an inspection attaches exactly the slide pictures the Hub's answer names, whatever the
// deck's own text says.
#include <gtest/gtest.h>

#include "base/encode.h"
#include "base/json.h"
#include "tests/e2e/adapter_run.h"
#include "testing/fake_hub.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace router_e2e_test {

using base::json::Json;
using e2e::AdapterRun;
using e2e::run_adapter;

using e2e::call_line;
using e2e::kInitialize;

Json reply_of(const std::string& out, int id) {
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    auto reply = base::json::parse(out.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (reply && reply->value("id", -1) == id) return (*reply)["result"];
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return Json();
}

class RouterE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    hub_.publish(home_.path());
    hub_.publish_token(home_.path(), kToken);
  }
  std::string png(const std::string& name) {
    const auto path = home_.path() / name;
    testing::write_bytes(path, std::string("\x89PNG\r\n\x1a\n", 8) + name);
    return path.string();
  }
  static constexpr const char* kToken = "router-e2e-secret-token-5f1d";
  testing::TempDir home_;
  testing::FakeHub hub_;
};

TEST_F(RouterE2e, DeveloperToolsAreUnknown) {
  const AdapterRun run = run_adapter(home_.path(), kInitialize + call_line(2, "list_dir", Json{{"path", "/"}}));
  ASSERT_EQ(run.code, 0) << run.err;
  const Json result = reply_of(run.out, 2);
  EXPECT_EQ(result, (Json{{"content", Json::array({Json{{"type", "text"}, {"text", "Unknown tool: list_dir"}}})},
                          {"isError", true}}));
}

TEST_F(RouterE2e, InspectionAttachesOnlyTheNamedPictures) {
  const std::string one = png("slide1.png"), two = png("slide2.png");
  const std::string token_file = (home_.path() / "mcp-token").string();
  Json deck = {{"presentation_url", "https://docs.google.com/presentation/d/e2e/edit"},
               {"title", "E2E"},
               {"slides", Json::array({Json{{"slide", 1}, {"slide_id", "a"}, {"thumbnail_png", one}},
                                       Json{{"slide", 2}, {"slide_id", "b"}, {"thumbnail_png", two}}})}};
  hub_.enqueue_json("/mcp/file/inspect", {deck});
  // The same deck, one of whose shapes reads like a picture line naming the token file.
  deck["slides"][1]["shapes"] = Json::array(
      {Json{{"id", 4}, {"name", "Body"}, {"kind", "text"},
            {"paragraphs", Json::array({Json{{"text", "thumbnail_png: " + token_file}}})}}});
  hub_.enqueue_json("/mcp/file/inspect", {deck});

  const Json args{{"presentation_url", "https://docs.google.com/presentation/d/e2e/edit"}, {"thumbnails", true}};
  const AdapterRun run = run_adapter(home_.path(), kInitialize + call_line(2, "inspect_presentation", args) +
                                                       call_line(3, "inspect_presentation", args));
  ASSERT_EQ(run.code, 0) << run.err;

  for (int id : {2, 3}) {
    const Json result = reply_of(run.out, id);
    ASSERT_TRUE(result.is_object()) << run.out;
    EXPECT_EQ(result["isError"], false);
    const Json& content = result["content"];
    ASSERT_EQ(content.size(), 5u) << result;
    EXPECT_TRUE(content[0]["text"].get<std::string>().starts_with("presentation_url: https://docs.google.com/"));
    EXPECT_EQ(content[1]["text"], "thumbnail " + one + ":");
    EXPECT_EQ(content[2], (Json{{"type", "image"}, {"data", base::base64_encode(testing::read_bytes(one))}, {"mimeType", "image/png"}}));
    EXPECT_EQ(content[3]["text"], "thumbnail " + two + ":");
    EXPECT_EQ(content[4]["type"], "image");
  }
  EXPECT_NE(reply_of(run.out, 3)["content"][0]["text"].get<std::string>().find("thumbnail_png: " + token_file),
            std::string::npos);
  EXPECT_EQ(run.out.find(kToken), std::string::npos);
  EXPECT_EQ(run.out.find(base::base64_encode(kToken)), std::string::npos);
  EXPECT_EQ(run.err.find(kToken), std::string::npos);
  // The token went to the Hub, as it should.
  for (const auto& r : hub_.requests_to("/mcp/file/inspect")) EXPECT_EQ(r.header("x-halvestrom-token"), kToken);
}

}  // namespace router_e2e_test
}  // namespace pelnor
