// The window list, the chart state, client sightings and the developer routes.
#include "handlers_fixture.h"
#include "windows/app_state.h"

namespace pelnor::api::handlers {
namespace {

class ChartHandlersState : public ChartHandlers {};

TEST_F(ChartHandlersState, WindowListLeavesOutPopoversRenderersAndThePresenter) {
  // The case of a label counts: "chart-a" is expected as a chart, "Chart-b" as a plain window.
  for (const char* label : {"chart-a", "Chart-b", "popover-menu-1", "chart-file-1", "presenter"}) make_window(label);
  // Still listed. Its file_path is null because no save result is stored under its label, unlike
  // for chart-a.
  make_window("chart-hidden", false);
  (**state()->mcp_results.lock())["chart-a"] = windows::WindowSaveResult{std::nullopt, "/p/a.png", false};
  const Json list = json_of(get("/mcp/windows")).at("windows");
  // Keyed by label so that the checks do not depend on the order in which the windows are
  // reported.
  std::map<std::string, Json> by_label;
  for (const Json& entry : list) by_label[entry.at("window_label")] = entry;
  EXPECT_FALSE(by_label.contains("popover-menu-1"));
  EXPECT_FALSE(by_label.contains("chart-file-1"));
  EXPECT_FALSE(by_label.contains("presenter"));
  EXPECT_EQ(by_label.at("chart-a").at("kind"), "chart");
  EXPECT_EQ(by_label.at("chart-a").at("file_path"), "/p/a.png");
  EXPECT_EQ(by_label.at("Chart-b").at("kind"), "window");
  EXPECT_EQ(by_label.at("chart-hidden").at("file_path"), Json(nullptr));
  EXPECT_TRUE(by_label.at("chart-hidden").at("title").is_string());
}

TEST_F(ChartHandlersState, ChartStateFollowsTheRecordsAndThePicture) {
  const std::string picture = chart_png("c.png", R"({"v":1})");
  const Json opened = json_of(post("/mcp/edit_async", Json{{"file_path", picture}}.dump()));
  const std::string label = opened.at("window_label");
  const std::string query = "/mcp/get?window_label=" + label;
  // Compared as text, which also fixes the order of the keys and the explicit null for json_path.
  EXPECT_EQ(get(query).body,
            R"({"status":"saved","window_label":")" + label + R"(","json_path":null,"png_path":")" + picture +
                R"(","chart_data":{"v":1}})");
  // The page reports unsaved changes; the picture is replaced on disk.
  (**state()->window_states.lock())[label].dirty = true;
  // Same path, new contents. The answer must now hold 2, so the data is taken from the picture as
  // it is at the time of the request, not as it was when the chart was opened.
  chart_png("c.png", R"({"v":2})");
  const Json changed = json_of(get(query));
  EXPECT_EQ(changed.at("status"), "unsaved");
  EXPECT_EQ(changed.at("chart_data"), (Json{{"v", 2}}));
  std::filesystem::remove(picture);
  // With the picture gone the request fails; it does not fall back on the data read before.
  const Answer deleted = get(query);
  EXPECT_EQ(deleted.status, 500);
  EXPECT_TRUE(deleted.body.starts_with("failed to read png file: ")) << deleted.body;

  // A window closed without a saved picture; a label nothing knows; a path alone.
  make_window("chart-unsaved");
  ASSERT_TRUE(app().window("chart-unsaved")->destroy().has_value());
  settle();
  EXPECT_EQ(json_of(get("/mcp/get?window_label=chart-unsaved")).at("status"), "cancelled");
  // A well-formed ce: label that nothing knows is no error: it gets an unsaved state with null
  // paths and null data. The malformed gslides: label at the end is refused with 400 instead.
  EXPECT_EQ(get("/mcp/get?window_label=ce:s1").body,
            R"({"status":"unsaved","window_label":"ce:s1","json_path":null,"png_path":null,"chart_data":null})");
  const std::string other = chart_png("d.png", R"({"w":3})");
  // With a path alone the data still comes from the picture, and window_label is null.
  EXPECT_EQ(get("/mcp/get?path=" + other).body,
            R"({"status":"saved","window_label":null,"json_path":null,"png_path":")" + other + R"(","chart_data":{"w":3}})");
  const Answer none = get("/mcp/get");
  EXPECT_EQ(none.status, 400);
  EXPECT_EQ(none.body, "path is required");
  EXPECT_EQ(get("/mcp/get?window_label=gslides:bad").status, 400);
}

TEST_F(ChartHandlersState, ClientSightingsRecordKnownClientsOnce) {
  auto page = chart_page("chart-listener");
  struct Case {
    const char* body;
    std::optional<const char*> id;
  };
  // The cases run in order against one shared set of seen clients. The first name is trimmed and
  // brought to the id "claude-code"; in the third the name is a number, so the id has to come from
  // the ancestors path.
  const Case cases[] = {
      {R"({"clientName":"  Claude Code  "})", "claude-code"},
      {R"({"clientName":"claude-code"})", "claude-code"},
      {R"({"clientName":7,"ancestors":"/usr/local/bin/claude"})", "claude-code"},
      {R"({"clientName":"zed"})", std::nullopt},
      {R"([1,2])", std::nullopt},
      {R"(3)", std::nullopt},
  };
  // Counts sightings, not clients: three of the six bodies name a known client, so three events
  // are expected while the set below holds one id.
  std::size_t events = 0;
  for (const Case& c : cases) {
    // Unknown clients and bodies that are not objects are answered ok as well; they just leave no
    // record and send no event.
    EXPECT_EQ(post("/mcp/client_seen", c.body).body, R"({"ok":true})") << c.body;
    if (c.id) ++events;
  }
  EXPECT_EQ(*state()->mcp_client_status.lock_ignoring_poison(), (std::set<std::string>{"claude-code"}));
  settle();
  const auto sent = page->events_named("mcp-connections-changed");
  EXPECT_EQ(sent.size(), events);
  // EXPECT_EQ does not end the test, and front() on an empty vector is undefined, so the payload
  // is looked at only when something was sent.
  if (!sent.empty()) {
    EXPECT_EQ(sent.front().payload, Json(nullptr));
  }
}

TEST_F(ChartHandlersState, DeveloperRoutesRefuseEvenWithTheSwitchOn) {
  home_.env().set("HALVESTROM_DEV_TOOLS", "1");
  // The text differs from route to route, so it is checked along with the status. Even with the
  // variable set to 1, 403 is the answer.
  const std::pair<std::string, std::string> routes[] = {
      {"/mcp/eval", "eval is dev-only; launch with HALVESTROM_DEV_TOOLS=1"},
      {"/mcp/screenshot", "screenshot is dev-only; launch with HALVESTROM_DEV_TOOLS=1"},
      {"/mcp/dev/tool", "dev tools are dev-only; launch with HALVESTROM_DEV_TOOLS=1"},
      {"/mcp/dev/invoke", "dev commands are dev-only; launch with HALVESTROM_DEV_TOOLS=1"},
      {"/mcp/eval_result", "eval_result is dev-only; launch with HALVESTROM_DEV_TOOLS=1"},
  };
  for (const auto& [path, text] : routes) {
    const Answer a = post(path, R"({"window_label":"chart-x","script":"1"})");
    EXPECT_EQ(a.status, 403) << path;
    EXPECT_EQ(a.body, text);
  }
  EXPECT_EQ(get("/mcp/dev/hub_session").body, "hub_session is dev-only; launch with HALVESTROM_DEV_TOOLS=1");
  EXPECT_EQ(get("/mcp/eval_result").status, 403);
}

}  // namespace
}  // namespace pelnor::api::handlers
