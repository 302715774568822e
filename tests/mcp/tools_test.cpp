// The Hub's in-process tool calls and the ancestor names.
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>

#include "mcp/tools/ancestors.h"
#include "mcp/tools/hub_calls.h"
#include "mcp/tools/router.h"
#include "testing/fake_hub.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor::mcp::tools {
namespace {

using base::json::Json;

// Tests how tool results are reduced to text, how a chart picture is built and fetched through a
// fake Hub, and how the parent processes of this one are named. text_of builds the results for the
// first part and takes the error flag as Json, so that a flag of the wrong type can be tried. The
// picture tests depend on the answers that SetUp prepares, above all a single queued window, and
// on a switch that decides whether the export leaves a file. The process tests point the lookup at
// a folder of made-up stat files, a setting that outlives a test and is therefore put back after
// each one.
Json text_of(std::initializer_list<const char*> texts, Json is_error) {
  Json content = Json::array();
  for (const char* t : texts) content.push_back(Json{{"type", "text"}, {"text", t}});
  return Json{{"content", content}, {"isError", is_error}};
}

TEST(HubToolCalls, ResultReduction) {
  Json mixed = text_of({"one", "two"}, true);
  // The picture goes in front of the texts, so the reduction has to skip it rather than stop
  // there, and no empty line may appear in its place.
  mixed["content"].insert(mixed["content"].begin(), Json{{"type", "image"}, {"data", "AAAA"}, {"mimeType", "image/png"}});
  EXPECT_EQ(hub_tool_result_of(mixed).text, "one\ntwo");
  EXPECT_TRUE(hub_tool_result_of(mixed).is_error);
  // Here the flag is the string "true", which does not count as an error. Were the parameter of
  // text_of a bool, the pointer would turn into true and the row would test something else.
  EXPECT_FALSE(hub_tool_result_of(text_of({"x"}, "true")).is_error);
  EXPECT_FALSE(hub_tool_result_of(Json{{"content", "x"}}).is_error);
  EXPECT_EQ(hub_tool_result_of(Json{{"content", "x"}}).text, "");
}

// The chart picture of the Hub's chat, built by the real tools against the fake Hub: the
// export writes "PNGDATA" where it is asked to.
class HubToolCallsPng : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
    home_.env().unset("HALVESTROM_ENV");
    home_.env().unset("HALVESTROM_HUB_ENV");
    hub_.publish(home_.home());
    hub_.answer("/mcp/chart_templates/resolve", 200, R"({"ok":true})");
    // Only one window is queued. The first call that gets as far as creating a chart uses it up,
    // and the next one fails, which the failure test relies on.
    hub_.enqueue_json("/mcp/create_async", {Json{{"window_label", "chart-7"}}});
    // Answers the export path alone and leaves other requests to the fake Hub. It reads
    // write_file_ at each request, so a test can change the switch after SetUp. The reply says ok
    // either way, even when no file was written.
    hub_.server().add_handler([this](const testing::FakeAccountService::Request& r)
                                  -> std::optional<testing::FakeAccountService::Reply> {
      if (r.path != "/mcp/export_png" || !r.json) return std::nullopt;
      const std::string path = (*r.json)["file_path"].get<std::string>();
      if (write_file_) testing::write_bytes(path, "PNGDATA");
      return testing::FakeAccountService::Reply(200, Json{{"ok", true}, {"png_path", path}}.dump());
    });
  }
  base::Result<std::string> make(Json chart) { return rt_.block_on(mcp_create_and_export_chart_png(rt_, std::move(chart))); }
  // The smallest chart the tool's schema accepts, plus the given members.
  static Json pie(Json extra = Json::object()) {
    Json chart{{"type", "pie"}, {"categories", {"A", "B"}}, {"series", Json::array({Json{{"name", "S"}, {"values", {1, 2}}}})}};
    chart.update(extra);
    return chart;
  }

  testing::TempHome home_;
  testing::FakeHub hub_;
  base::Runtime rt_;
  bool write_file_ = true;
};

TEST_F(HubToolCallsPng, BuildsReadsDeletesAndCloses) {
  const std::string mine = (home_.home() / "mine.png").string();
  // The chat asks for a surface, a visible window and a path of its own. The checks below expect
  // the window hidden and the export sent to a temporary file instead.
  auto png = make(pie({{"surface", "ce"}, {"show", true}, {"file_path", mine}}));
  ASSERT_TRUE(png) << png.error();
  // The base64 form of the seven bytes PNGDATA: PNG gives UE5H, DAT gives REFU and the last A
  // gives QQ==.
  EXPECT_EQ(*png, "UE5HREFUQQ==");
  // Built in a Hub window out of sight, whatever the chat asked for.
  EXPECT_EQ(hub_.bodies_to("/mcp/create_async"), (std::vector<Json>{Json{{"show", false}}}));
  const std::vector<Json> exports = hub_.bodies_to("/mcp/export_png");
  ASSERT_EQ(exports.size(), 1u);
  const std::string temp = exports[0]["file_path"];
  EXPECT_NE(temp, mine);
  EXPECT_TRUE(std::filesystem::path(temp).filename().string().starts_with("halvestrom-chat-"));
  // Prefix and extension make 20 characters, so the full name must have 20 + 36 = 56.
  EXPECT_EQ(std::filesystem::path(temp).filename().string().size(), std::string("halvestrom-chat-.png").size() + 36);
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_FALSE(std::filesystem::exists(mine));
  EXPECT_EQ(hub_.bodies_to("/mcp/close"), (std::vector<Json>{Json{{"window_label", "chart-7"}}}));
}

TEST_F(HubToolCallsPng, FailuresAndTheirCleanUp) {
  EXPECT_EQ(make(Json::array()).error(), "chart: an object with type, categories and series");
  EXPECT_EQ(make(Json("pie")).error(), "chart: an object with type, categories and series");
  // A chart that is no object is turned down before any request, so the queued window is still
  // there for the next call.
  EXPECT_EQ(hub_.count("/mcp/create_async"), 0u);

  // The export now reports success without leaving a file, so the failure comes up only on
  // reading. The window was open by then and must still be closed, hence the count of one.
  write_file_ = false;
  auto unread = make(pie());
  ASSERT_FALSE(unread);
  EXPECT_TRUE(unread.error().starts_with("The chart was built but its picture could not be read: ")) << unread.error();
  EXPECT_EQ(hub_.count("/mcp/close"), 1u);

  // The Hub opens no window: the tool's own text, and nothing to close.
  write_file_ = true;
  auto failed = make(pie());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("HTTP 404 ")) << failed.error();
  EXPECT_EQ(hub_.count("/mcp/close"), 1u);
}

class ClientAncestors : public ::testing::Test {
 protected:
  // The folder set by a test applies to the whole process. Left in place, it would make the test
  // of the real table read made-up entries.
  void TearDown() override { mcp_set_proc_root_for_tests("/proc"); }
  // A process table of stat lines by pid, in a fresh folder each time.
  std::string table(const std::map<std::string, std::string>& stats) {
    // The counter gives each table a new folder, so that an entry such as 101 from an earlier row
    // cannot linger where a row needs it to be missing.
    const auto root = dir_.path() / std::to_string(tables_++);
    for (const auto& [pid, line] : stats) {
      std::filesystem::create_directories(root / pid);
      // The stream is a temporary that closes at the end of the statement, so the line is on disk
      // before the walk reads it.
      std::ofstream(root / pid / "stat") << line;
    }
    return root.string();
  }
  testing::TempDir dir_;
  int tables_ = 0;
  std::string self_ = std::to_string(::getpid());
};

TEST_F(ClientAncestors, WalksUpThroughTheProcessTable) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> stats;
    std::string names;
  };
  // A chain of 20 processes, this one and 101 to 119, of which only the first eight may be named:
  // adapter and p101 to p107.
  std::map<std::string, std::string> deep;
  deep[self_] = self_ + " (adapter) S 101 1 1";
  for (int pid = 101; pid < 120; ++pid)
    deep[std::to_string(pid)] = fmt::format("{} (p{}) S {} 1 1", pid, pid, pid + 1);
  // A process is named only if its own parent can be followed: init with parent 0, loop with
  // itself as parent and b with -5 all stay out. 4294967296 is 2^32, one more than 32 bits hold,
  // so not even the first name appears. The name runs from the first opening to the last closing
  // parenthesis, which gives "x) (y", and runs of blanks inside it shrink to one.
  const Case cases[] = {
      {"two levels then the top",
       {{self_, self_ + " (pelnor) S 101 1 1 0\n"}, {"101", "101 (my   host  app) S 102 1"}, {"102", "102 (init) S 0 0"}},
       "pelnor my host app"},
      {"depth is capped at eight", deep, "adapter p101 p102 p103 p104 p105 p106 p107"},
      {"a parent equal to itself ends the walk", {{self_, self_ + " (a) S 101"}, {"101", "101 (loop) S 101"}}, "a"},
      {"garbage ends the walk", {{self_, self_ + " (a) S 101"}, {"101", "101 (b) S -5"}}, "a"},
      {"too large for 32 bits", {{self_, self_ + " (a) S 4294967296"}}, ""},
      {"a process that is gone ends the walk", {{self_, self_ + " (a) S 101"}}, "a"},
      {"a name holding parentheses", {{self_, self_ + " (x) (y) S 101"}, {"101", "101 () S 0"}}, "x) (y"},
      {"a line without its fields", {{self_, self_ + " (a)"}}, ""},
  };
  for (const auto& c : cases) {
    mcp_set_proc_root_for_tests(table(c.stats));
    EXPECT_EQ(mcp_client_parent_process(), c.names) << c.what;
  }
  mcp_set_proc_root_for_tests((dir_.path() / "missing").string());
  EXPECT_EQ(mcp_client_parent_process(), "");
}

TEST_F(ClientAncestors, TheRealTableNamesThisProcessFirst) {
  std::string comm;
  std::getline(std::ifstream("/proc/self/comm"), comm);
  const std::string names = mcp_client_parent_process();
  // The blank after the name asks for at least one more name, so the process that started the test
  // must itself have a parent that can be followed.
  EXPECT_TRUE(names.starts_with(comm + " ")) << names;
}

}  // namespace
}  // namespace pelnor::mcp::tools
