// Developer tool calls logged in the project's MCP tool-call conversation, and the developer
// routes of a developer build (refusing while the switch is off).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api/replies.h"
#include "base/fs.h"
#include "dev/dev_routes.h"
#include "dev/dev_switch.h"
#include "dev/dev_tool_run.h"
#include "tests/app/hub_fixture.h"
#include "projects/conversations.h"

namespace pelnor::dev {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

// Runs the tools against a store with one project and looks at the log from two sides: the events
// a window receives and the conversation on disk.
class DevToolLog : public testing_hub::HubFixture {
 protected:
  void SetUp() override {
    home_.env().set("HALVESTROM_SILENT_BOOT", "1");
    start();
    watcher_ = make_window("watcher");
    fs::create_directories(root_ / "src");
    // These 6 bytes return later as the size in the folder listing.
    std::ofstream(root_ / "src" / "a.txt") << "hello\n";
    (*store_.lock())->index.workspaces = {{"w1", "Proj", root_.string(), 0, {}, {}}};
    // From here on root_ is a known project folder. The calls below depend on it, both to be
    // allowed and to be logged.
    ASSERT_TRUE(store_.save((*store_.lock())->index));
    dev_tools_switch_set(true);
  }
  void TearDown() override {
    // The switch is set through a free function and outlasts the fixture, so it is turned off
    // again before the next test.
    dev_tools_switch_set(false);
    HubFixture::TearDown();
  }
  // Goes straight to the tool runner with this fixture's store, past the routes and their check of
  // the switch.
  Json call(std::string tool, Json args) {
    Json request{{"tool", std::move(tool)}, {"args", std::move(args)}};
    return runtime_.async().block_on(dev_tool_run(app(), runtime_.async(), std::move(request), store_));
  }
  // Filters the watcher window's events, oldest first, so back() is the latest logged call.
  std::vector<Json> logged() const {
    std::vector<Json> out;
    for (const auto& [event, payload] : script().event_log("watcher"))
      if (event == "mcp-log-appended") out.push_back(payload);
    return out;
  }
  Json stored_log(const std::string& conversation_id) const {
    // A conversation that cannot be read gives null, while one without a log gives an empty array,
    // so a test can tell the two apart.
    auto doc = projects::conversation_read_json(*projects::conversation_path(conversation_id));
    return doc ? doc->value("mcp_log", Json::array()) : Json();
  }

  projects::WorkspaceStore store_{clock_};
  fs::path root_ = fs::canonical(home_.home()) / "proj";
  std::optional<platform::Window> watcher_;
};

TEST_F(DevToolLog, CallsInsideAProjectAreLoggedWithTheirFileRelative) {
  const Json reply = call("read_file", Json{{"path", (root_ / "src" / "a.txt").string()}});
  // The duration can be compared exactly because the fixture's clock stands still during the call.
  EXPECT_EQ(reply, (Json{{"ok", true}, {"text", "1| hello"}, {"duration_ms", 0}}));
  const auto events = logged();
  ASSERT_EQ(events.size(), 1u);
  const Json& entry = events[0].at("entry");
  // file is relative to the project root, but args keeps the full path as it was sent. args is the
  // JSON written out as text, not a nested object.
  EXPECT_EQ(entry, (Json{{"at_ms", clock_.unix_ms()},
                         {"tool", "read_file"},
                         {"file", "src/a.txt"},
                         {"args", R"({"path":")" + (root_ / "src" / "a.txt").string() + R"("})"},
                         {"ok", true},
                         {"result", "1| hello"},
                         {"image", false},
                         {"duration_ms", 0}}));
  const std::string conversation_id = events[0].at("conversation_id");
  // The window and the stored conversation must hold the same entry, field for field.
  EXPECT_EQ(stored_log(conversation_id), Json::array({entry}));

  // A failed tool is logged too, with ok false; cwd stands in for a missing path.
  const Json failed = call("run_shell", Json{{"cwd", root_.string()}});
  EXPECT_EQ(failed.at("error"), "command is required.");
  EXPECT_EQ(logged().back().at("entry").at("ok"), false);
  // When the path is the project root itself there is no relative part, so the full path is
  // logged.
  EXPECT_EQ(logged().back().at("entry").at("file"), root_.string());
  EXPECT_EQ(logged().back().at("entry").at("result"), "command is required.");
}

TEST_F(DevToolLog, LongArgumentsAreCutAndCallsOutsideProjectsAreNotLogged) {
  // Far above the 2000 bytes kept of the arguments. content is written before path, so path falls
  // past the cut, and the file field has to come from the arguments before they are shortened.
  const std::string content(5000, 'c');
  const Json wrote = call("write_file", Json{{"path", (root_ / "new" / "b.txt").string()}, {"content", content}});
  EXPECT_EQ(wrote.at("ok"), true) << wrote.dump();
  const Json entry = logged().back().at("entry");
  EXPECT_EQ(entry.at("file"), "new/b.txt");
  const std::string args = entry.at("args");
  EXPECT_EQ(args.size(), 2000u);
  EXPECT_TRUE(args.starts_with(R"({"content":"ccc)"));

  const std::size_t before = logged().size();
  // The home is the parent of the project, so it contains the project without being inside it.
  const fs::path outside = fs::canonical(home_.home());
  const Json refused = call("list_dir", Json{{"path", outside.string()}});
  EXPECT_EQ(refused.at("error"),
            outside.string() + " is outside Hub's workspaces. The dev tools only work inside a workspace folder.");
  // A path that is not text cannot be placed in any project, so this failure leaves no entry.
  EXPECT_EQ(call("read_file", Json{{"path", 5}}).at("error"), "path is required.");
  EXPECT_EQ(call("delete_all", Json{{"path", root_.string()}}).at("error"), "Unknown tool: delete_all");
  EXPECT_EQ(call("", Json::object()).at("error"), "Unknown tool: ");
  EXPECT_EQ(logged().size(), before + 1);  // only the unknown tool named a path inside the project
}

TEST_F(DevToolLog, RoutesRefuseWhileTheSwitchIsOffAndAnswerWhenOn) {
  api::HandlerTable table;
  bind_dev_handlers(table, runtime_.async());
  const auto run = [&](std::string_view handler, Json body) {
    // Only the app and the body are filled in; the other parts of the call stay empty. at throws
    // if the handler was not bound under that name.
    api::ApiCall call{app(), nullptr, nullptr, std::move(body), {}, {}, {}};
    return runtime_.async().block_on(table.at(std::string(handler))(std::move(call)));
  };
  const Json tool_body{{"tool", "list_dir"}, {"args", {{"path", root_.string()}}}};
  const api::Reply listed = run("handle_mcp_dev_tool", tool_body);
  EXPECT_EQ(listed.status, 200);
  EXPECT_EQ(listed.body, R"js({"duration_ms":0,"ok":true,"text":"src/\n  a.txt (6 bytes)"})js");
  const api::Reply unknown = run("handle_mcp_dev_invoke", Json{{"command", "List_workspaces"}});
  // A command that fails is still a 200 reply: the failure is in ok and error. The error is itself
  // JSON carried as a string, which is why its text is checked by its two ends.
  EXPECT_EQ(unknown.status, 200);
  const Json unknown_reply = *base::json::parse(unknown.body);
  EXPECT_EQ(unknown_reply.at("ok"), false);
  const std::string error = unknown_reply.at("error");
  EXPECT_TRUE(error.starts_with(R"({"commands":["list_workspaces","add_workspace",)")) << error;
  EXPECT_TRUE(error.ends_with(R"("answer_project_change"],"error":"List_workspaces is not a dev command."})")) << error;

  // The same request that worked above is now refused with plain text, so the switch is read per
  // call and not when the handlers are bound.
  dev_tools_switch_set(false);
  const std::size_t before = logged().size();
  const api::Reply refused = run("handle_mcp_dev_tool", tool_body);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body, "dev tools are dev-only; launch with HALVESTROM_DEV_TOOLS=1");
  EXPECT_EQ(refused.header("content-type"), api::kTextPlain);
  EXPECT_EQ(run("handle_mcp_dev_invoke", Json{{"command", "list_workspaces"}}).body,
            "dev commands are dev-only; launch with HALVESTROM_DEV_TOOLS=1");
  // Refusal comes before any logging, even though the path lies inside the project.
  EXPECT_EQ(logged().size(), before);
}

}  // namespace
}  // namespace pelnor::dev
