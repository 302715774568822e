// The window registry: adding and forgetting a window's records, their lock texts, the events
// sent to every page, and the title rule of the chart window list.
#include <gtest/gtest.h>

#include "base/test/fake_clock.h"
#include "testing/shell/fake_page.h"
#include "tests/app/hub_fixture.h"
#include "windows/app_state.h"
#include "windows/bridge_state.h"

namespace pelnor::windows {
namespace {

using base::json::Json;

std::string error_of(const base::Status& s) { return s ? std::string("(ok)") : s.error(); }

// A window with every record the registry keeps, as a page and an assistant leave them.
void fill(AppState& state, const std::string& label) {
  ASSERT_TRUE(window_registry_add(state, label, Json{{"initialCd", nullptr}}).has_value());
  (**state.mcp_chart_data.lock())[label] = Json{{"k", 1}};
  (**state.mcp_ready_counts.lock())[label] = 2;
  (*state.mcp_windows.lock())->insert(label);
  hidden_chart_windows().lock_ignoring_poison()->insert(label);
}

TEST(WindowRegistry, ForgettingRemovesEveryRecordAndMarksTheResultCancelled) {
  AppState state;
  fill(state, "chart-a");
  fill(state, "chart-b");
  ASSERT_TRUE(window_registry_forget(state, "chart-a").has_value());
  EXPECT_FALSE(state.boot_payloads.lock_ignoring_poison()->contains("chart-a"));
  EXPECT_FALSE(state.window_states.lock_ignoring_poison()->contains("chart-a"));
  EXPECT_FALSE(state.mcp_ready.lock_ignoring_poison()->contains("chart-a"));
  EXPECT_FALSE(state.mcp_ready_counts.lock_ignoring_poison()->contains("chart-a"));
  EXPECT_FALSE(state.mcp_chart_data.lock_ignoring_poison()->contains("chart-a"));
  EXPECT_FALSE(state.mcp_windows.lock_ignoring_poison()->contains("chart-a"));
  EXPECT_FALSE(hidden_chart_windows().lock_ignoring_poison()->contains("chart-a"));
  EXPECT_TRUE(state.mcp_results.lock_ignoring_poison()->at("chart-a").cancelled);
  // The other window keeps everything.
  EXPECT_TRUE(state.boot_payloads.lock_ignoring_poison()->contains("chart-b"));
  EXPECT_TRUE(hidden_chart_windows().lock_ignoring_poison()->contains("chart-b"));
  hidden_chart_windows().lock_ignoring_poison()->erase("chart-b");

  // A window never registered gains only a cancelled result.
  ASSERT_TRUE(window_registry_forget(state, "main").has_value());
  const WindowSaveResult main = state.mcp_results.lock_ignoring_poison()->at("main");
  EXPECT_FALSE(main.path || main.error);
  EXPECT_TRUE(main.cancelled);
}

TEST(WindowRegistry, ASavedResultOutlivesItsWindow) {
  struct Case {
    const char* name;
    std::optional<WindowSaveResult> before;
    std::optional<std::string> path_after;
  };
  const Case cases[] = {
      {"saved", WindowSaveResult{std::nullopt, "/tmp/report.png", false}, "/tmp/report.png"},
      {"created, never saved", WindowSaveResult{}, std::nullopt},
      {"already cancelled", WindowSaveResult{std::nullopt, std::nullopt, true}, std::nullopt},
      {"no result", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    AppState state;
    if (c.before) (**state.mcp_results.lock())["chart-a"] = *c.before;
    ASSERT_TRUE(window_registry_forget(state, "chart-a").has_value()) << c.name;
    const WindowSaveResult after = state.mcp_results.lock_ignoring_poison()->at("chart-a");
    EXPECT_EQ(after.path, c.path_after) << c.name;
    EXPECT_EQ(after.cancelled, !c.path_after) << c.name;
  }
}

TEST(WindowRegistry, RegisteringAgainStartsTheWindowOver) {
  AppState state;
  ASSERT_TRUE(window_registry_add(state, "chart-a", Json{{"initialCd", 1}}).has_value());
  (**state.window_states.lock())["chart-a"] = WindowState{"/tmp/a.png", true};
  (**state.mcp_ready.lock())["chart-a"] = true;
  ASSERT_TRUE(window_registry_add(state, "chart-a", Json{{"initialCd", 2}}).has_value());
  EXPECT_EQ(state.boot_payloads.lock_ignoring_poison()->at("chart-a"), Json({{"initialCd", 2}}));
  const WindowState ws = state.window_states.lock_ignoring_poison()->at("chart-a");
  EXPECT_FALSE(ws.file_path.has_value());
  EXPECT_FALSE(ws.dirty);
  EXPECT_FALSE(state.mcp_ready.lock_ignoring_poison()->at("chart-a"));
}

TEST(WindowRegistry, WaitersOfAClosingWindowAreAnsweredOrClosed) {
  AppState state;
  auto save = std::make_shared<base::ReplySlot<WindowSaveResult>>();
  auto close_save = std::make_shared<base::ReplySlot<bool>>();
  (**state.pending_mcp_requests.lock())["chart-a"] = save;
  (**state.pending_close_saves.lock())["chart-a"] = close_save;
  ASSERT_TRUE(window_registry_forget(state, "chart-a").has_value());
  // The assistant's waiter hears "cancelled" at once instead of running into its time-out.
  auto answer = save->try_take();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->cancelled);
  EXPECT_FALSE(answer->path.has_value());
  // The close prompt's channel closes without an answer.
  EXPECT_TRUE(close_save->is_cancelled());
  EXPECT_FALSE(close_save->try_take().has_value());
  EXPECT_TRUE(state.pending_mcp_requests.lock_ignoring_poison()->empty());
  EXPECT_TRUE(state.pending_close_saves.lock_ignoring_poison()->empty());
}

TEST(WindowRegistry, EachPoisonedLockGivesItsTextOrIsSkipped) {
  using Poison = void (*)(AppState&);
  struct Case {
    const char* field;
    Poison poison;
    const char* add_error;     // "(ok)" when adding does not use the field
    const char* forget_error;  // "(ok)" when forgetting skips it
  };
  const Case cases[] = {
      {"boot_payloads", [](AppState& s) { s.boot_payloads.poison(); }, "failed to lock boot payload map",
       "failed to lock boot payloads"},
      {"window_states", [](AppState& s) { s.window_states.poison(); }, "failed to lock window states",
       "failed to lock window states"},
      {"mcp_ready", [](AppState& s) { s.mcp_ready.poison(); }, "failed to lock mcp ready map",
       "failed to lock mcp ready map"},
      {"mcp_chart_data", [](AppState& s) { s.mcp_chart_data.poison(); }, "(ok)", "failed to lock mcp chart data"},
      {"mcp_ready_counts", [](AppState& s) { s.mcp_ready_counts.poison(); }, "(ok)", "(ok)"},
      {"mcp_windows", [](AppState& s) { s.mcp_windows.poison(); }, "(ok)", "(ok)"},
      {"pending_close_saves", [](AppState& s) { s.pending_close_saves.poison(); }, "(ok)",
       "failed to lock pending close saves"},
      {"pending_mcp_requests", [](AppState& s) { s.pending_mcp_requests.poison(); }, "(ok)",
       "failed to lock pending mcp requests"},
      {"mcp_results", [](AppState& s) { s.mcp_results.poison(); }, "(ok)", "(ok)"},
  };
  for (const Case& c : cases) {
    AppState state;
    c.poison(state);
    EXPECT_EQ(error_of(window_registry_add(state, "chart-a", Json::object())), c.add_error) << c.field;
    EXPECT_EQ(error_of(window_registry_forget(state, "chart-a")), c.forget_error) << c.field;
  }

  // Adding keeps the steps done before the failed lock; forgetting stops at the first report.
  AppState state;
  ASSERT_TRUE(window_registry_add(state, "chart-a", Json::object()).has_value());
  (**state.mcp_results.lock())["chart-a"] = WindowSaveResult{};
  state.boot_payloads.poison();
  EXPECT_EQ(error_of(window_registry_forget(state, "chart-a")), "failed to lock boot payloads");
  EXPECT_FALSE(state.mcp_ready.lock_ignoring_poison()->contains("chart-a"));
  EXPECT_TRUE(state.window_states.lock_ignoring_poison()->contains("chart-a"));
  EXPECT_FALSE(state.mcp_results.lock_ignoring_poison()->at("chart-a").cancelled);
  AppState half;
  half.mcp_ready.poison();
  EXPECT_EQ(error_of(window_registry_add(half, "chart-b", Json::object())), "failed to lock mcp ready map");
  EXPECT_TRUE(half.boot_payloads.lock_ignoring_poison()->contains("chart-b"));
  EXPECT_TRUE(half.window_states.lock_ignoring_poison()->contains("chart-b"));
}

TEST(WindowRegistry, TheBridgeRecordStartsWithItsIdentity) {
  base::FakeClock clock;
  const BridgeState bridge = bridge_state_new(clock);
  EXPECT_EQ(bridge.hub_epoch.size(), 36u);
  EXPECT_EQ(bridge.started_ms, 1'700'000'000'000);
  EXPECT_EQ(bridge_state_new(clock).hub_epoch == bridge.hub_epoch, false);
  clock.set_unix_ms(-5);
  EXPECT_EQ(bridge_state_new(clock).started_ms, 0);
  AppState state;
  EXPECT_EQ(state.bridge.hub_epoch.size(), 36u);
  EXPECT_TRUE(state.bridge.bridge_token.lock_ignoring_poison()->empty());
}

TEST(ChartTitle, DocumentPartOfAWindowTitle) {
  const std::pair<const char*, const char*> cases[] = {
      {"\u2022 Sales \u2013 Pelnor", "Sales"},
      {"  \u2022   Sales.png \u2013 Pelnor (eval)  ", "Sales.png"},
      {"Untitled \u2013 Pelnor", "Untitled chart"},
      {"UNTITLED", "Untitled chart"},
      {"", "Untitled chart"},
      {"\u2022 ", "Untitled chart"},
      {"a \u2013 b \u2013 c", "a"},
      {"Q1-Q2 - plan", "Q1-Q2 - plan"},  // a hyphen is no separator
      {"Untitled draft", "Untitled draft"},
  };
  for (const auto& [title, expected] : cases) EXPECT_EQ(chart_title_from_window_title(title), expected) << title;
}

class WindowRegistryHub : public testing_hub::HubFixture {};

TEST_F(WindowRegistryHub, EventNamesAreCheckedBeforeAnythingIsSent) {
  start();
  make_window("chart-a");
  auto page = testing::FakePage::attach_label(app(), "chart-a");
  EXPECT_FALSE(app_emit_json(app(), "bad name", Json(1)).has_value());
  EXPECT_FALSE(app_emit_json(app(), "bad.name", Json(1)).has_value());
  EXPECT_TRUE(app_emit_json(app(), "halvestrom:popover-payload", Json{{"k", 1}}).has_value());
  settle();
  EXPECT_TRUE(page->events_named("bad name").empty());
  EXPECT_TRUE(page->events_named("bad.name").empty());
  const auto events = page->events_named("halvestrom:popover-payload");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, Json({{"k", 1}}));
}

}  // namespace
}  // namespace pelnor::windows
