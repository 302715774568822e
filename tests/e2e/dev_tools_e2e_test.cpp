// The developer tools through the real executable. The product build carries none of them: its
// binary holds no tool description and every developer route refuses, even with
// HALVESTROM_DEV_TOOLS=1. A developer build (PELNOR_DEV_TOOLS) with that variable serves
// /mcp/dev/tool and /mcp/dev/invoke; those cases run only there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "base/fs.h"
#include "base/json.h"
#include "hub_process.h"
#include "testing/fake_account_service.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;

#ifdef PELNOR_DEV_TOOLS
// A constant instead of #ifdef around the tests: both kinds of test compile in both builds, and
// the ones that do not apply are skipped at run time.
constexpr bool kDevBuild = true;
#else
constexpr bool kDevBuild = false;
#endif

// Runs the Hub signed in to a fake account service. The Hub sits in an optional because start_hub
// fills it, once the service's answers and the environment are ready.
class DevToolsE2e : public ::testing::Test {
 protected:
  void start_hub() {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    e2e::Env env = e2e::signed_in_env(home_.path(), fake_.base_url());
    // Set in both builds, so that a refusal in the product shows that the variable alone does not
    // open the routes.
    env["HALVESTROM_DEV_TOOLS"] = "1";
    auto api = e2e::start_hub(hub_, env, home_.path(), logs_.path() / "hub-stderr.txt");
    // The start may fail before there is a Hub, so the optional is checked before its error text
    // is read.
    ASSERT_TRUE(api) << (hub_ ? hub_->stderr_text() : "");
    api_ = *api;
  }

  testing::TempDir home_, logs_;
  testing::FakeAccountService fake_;
  std::optional<e2e::HubRun> hub_;
  e2e::LocalApi api_;
};

// Uses no fixture, since the binary is only read as a file and no Hub is started.
TEST(DevToolsProductE2e, TheProductBinaryHoldsNoDeveloperTool) {
  if (kDevBuild) GTEST_SKIP() << "a developer build carries the tools";
  // Read in one go and searched with the C library: the binary is hundreds of MB.
  const auto read = base::read_file(PELNOR_BINARY, std::uint64_t{1} << 34);
  ASSERT_TRUE(read) << read.error();
  const std::string& binary = *read;
  // Guards the search below, which would pass on an almost empty file without proving a thing.
  ASSERT_GT(binary.size(), 1000000u);
  // These must stay equal to the start of the texts in the developer build: a text reworded there
  // is no longer found here, and its check passes whatever the binary holds.
  for (const char* text :
       {"Dev toolset. List a folder's files", "Dev toolset. Read a text file as numbered lines",
        "Dev toolset. Search text files under a folder", "Dev toolset. Write a whole file",
        "Dev toolset. Replace an exact piece of text", "Dev toolset. Run a shell command in a folder",
        " is not a dev command.", "The dev toolset is off."}) {
    // memmem is given both lengths, so the zero bytes in a binary do not end the search early.
    EXPECT_EQ(::memmem(binary.data(), binary.size(), text, std::strlen(text)), nullptr) << text;
  }
}

TEST_F(DevToolsE2e, EveryDeveloperRouteRefusesInTheProduct) {
  if (kDevBuild) GTEST_SKIP() << "a developer build serves two of the routes";
  ASSERT_NO_FATAL_FAILURE(start_hub());
  struct Case {
    std::string method, target, body, text;
  };
  // Both methods of eval_result are listed, since each has to refuse. The texts hold only the part
  // that differs; the loop adds the common ending.
  const Case cases[] = {
      {"POST", "/mcp/eval", R"({"window_label":"main","script":"1"})", "eval is dev-only"},
      {"POST", "/mcp/screenshot", "{}", "screenshot is dev-only"},
      {"GET", "/mcp/eval_result", "", "eval_result is dev-only"},
      {"POST", "/mcp/eval_result", "[1]", "eval_result is dev-only"},
      {"GET", "/mcp/dev/hub_session", "", "hub_session is dev-only"},
      {"POST", "/mcp/dev/tool", R"({"tool":"list_dir","args":{"path":"/"}})", "dev tools are dev-only"},
      {"POST", "/mcp/dev/invoke", R"({"command":"list_workspaces"})", "dev commands are dev-only"},
  };
  for (const Case& c : cases) {
    // An empty body means that the request is sent without one, whereas "{}" is sent as a real
    // body.
    const e2e::HttpAnswer answer =
        c.body.empty() ? api_.call(c.method, c.target) : api_.call(c.method, c.target, std::string_view(c.body));
    EXPECT_EQ(answer.status, 403) << c.target;
    // For the first case the whole answer is "eval is dev-only; launch with
    // HALVESTROM_DEV_TOOLS=1", though the variable is set for this Hub.
    EXPECT_EQ(answer.body, c.text + "; launch with HALVESTROM_DEV_TOOLS=1") << c.target;
    EXPECT_EQ(answer.header("content-type"), "text/plain; charset=utf-8") << c.target;
  }
  EXPECT_EQ(hub_->stop(), 0) << hub_->stderr_text();
}

// Run by the developer build's own label (dev-build).
class DevBuildE2e : public DevToolsE2e {};

TEST_F(DevBuildE2e, DeveloperBuildServesToolsAndCommands) {
  if (!kDevBuild) GTEST_SKIP() << "only a developer build serves the developer routes";
  ASSERT_NO_FATAL_FAILURE(start_hub());
  // The replies are compared with this path as text, so links in the temporary folder's path are
  // resolved beforehand.
  const fs::path project = fs::canonical(home_.path()) / "project";
  fs::create_directories(project / "src");
  testing::write_bytes(project / "src" / "a.txt", "hello\n");
  // Attached before any tool runs, so that the page is there to receive the log event checked
  // below.
  auto page = e2e::attach_page(home_.path() / "shell-driver.sock", {"", ""}, 15s);
  ASSERT_TRUE(page) << hub_->stderr_text();

  // The view points into the temporary string from dump(), which lives until the end of the full
  // expression, and so through the whole call.
  const auto invoke = [&](Json body) { return api_.call("POST", "/mcp/dev/invoke", std::string_view(body.dump())); };
  const e2e::HttpAnswer added = invoke(Json{{"command", "add_workspace"}, {"args", {{"root", project.string()}}}});
  ASSERT_EQ(added.status, 200) << added.body;
  const Json added_reply = Json::parse(added.body);
  ASSERT_EQ(added_reply.at("ok"), true) << added.body;
  const e2e::HttpAnswer listed = invoke(Json{{"command", "list_workspaces"}});
  const Json listed_reply = Json::parse(listed.body);
  ASSERT_EQ(listed_reply.at("ok"), true) << listed.body;
  // Exactly one: the home folder is new, so the workspace just added is the only one.
  ASSERT_EQ(listed_reply.at("value").at("workspaces").size(), 1u);
  EXPECT_EQ(listed_reply.at("value").at("workspaces")[0].at("root"), project.string());

  const Json tool{{"tool", "list_dir"}, {"args", {{"path", project.string()}}}};
  const e2e::HttpAnswer dir = api_.call("POST", "/mcp/dev/tool", std::string_view(tool.dump()));
  ASSERT_EQ(dir.status, 200) << dir.body;
  const Json dir_reply = Json::parse(dir.body);
  EXPECT_EQ(dir_reply.at("ok"), true);
  // Folders end in a slash and their content is indented by two spaces. The size is that of
  // "hello" and its newline, 5 + 1 = 6 bytes.
  EXPECT_EQ(dir_reply.at("text"), "src/\n  a.txt (6 bytes)");
  const auto logged = page->wait_for_event("mcp-log-appended", 10s);
  ASSERT_TRUE(logged);
  // Searches the raw text because the place counts: at_ms has to be the first key of the entry,
  // which looking up keys in the parsed payload would not show.
  EXPECT_TRUE(logged->text.find(R"("entry":{"at_ms":)") != std::string::npos) << logged->text;
  EXPECT_EQ(logged->payload.at("entry").at("file"), project.string());
  // This route refuses in a developer build as well, even with the variable set.
  EXPECT_EQ(api_.call("GET", "/mcp/dev/hub_session").status, 403);
  page.reset();
  EXPECT_EQ(hub_->stop(), 0) << hub_->stderr_text();
}

}  // namespace
}  // namespace pelnor
