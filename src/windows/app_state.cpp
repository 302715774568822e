#include "windows/app_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/app_paths.h"
#include "base/crypto.h"
#include "base/text.h"

namespace pelnor::windows {

AppState::AppState() = default;

std::shared_ptr<AppState> app_state_new() { return std::make_shared<AppState>(); }

std::shared_ptr<AppState> app_state(const platform::AppHandle& app) {
  auto state = app.try_state<AppState>();
  if (!state) {
    // Registered at start-up before any window or command exists.
    std::fputs("AppState is not managed: the Hub was not assembled\n", stderr);
    std::abort();
  }
  return state;
}

std::string new_uuid() { return base::uuid_v4(); }

bool is_chart_editor_label(std::string_view label) {
  return label.starts_with("chart-") && !is_chart_renderer_label(label) && !is_popover_label(label);
}

base::Guarded<std::set<std::string>>& hidden_chart_windows() {
  static base::Guarded<std::set<std::string>> set{"hidden chart windows"};
  return set;
}

base::Guarded<std::set<std::string>>& hidden_popovers() {
  static base::Guarded<std::set<std::string>> set{"hidden popovers"};
  return set;
}

base::Status window_registry_add(AppState& state, const std::string& label, base::json::Json boot_payload) {
  {
    auto guard = state.boot_payloads.lock();
    if (!guard) return base::fail("failed to lock boot payload map");
    (**guard)[label] = std::move(boot_payload);
  }
  {
    auto guard = state.window_states.lock();
    if (!guard) return base::fail("failed to lock window states");
    (**guard)[label] = WindowState{};
  }
  auto guard = state.mcp_ready.lock();
  if (!guard) return base::fail("failed to lock mcp ready map");
  (**guard)[label] = false;
  return {};
}

base::Status window_registry_add(const platform::AppHandle& app, const std::string& label,
                                 base::json::Json boot_payload) {
  return window_registry_add(*app_state(app), label, std::move(boot_payload));
}

namespace {

// Removes the label's entry; false when the lock failed.
template <class Map>
bool erase_entry(base::Guarded<Map>& guarded, const std::string& label) {
  auto guard = guarded.lock();
  if (!guard) return false;
  (*guard)->erase(label);
  return true;
}

// Ends every request still waiting on the window's page, which can no longer answer: each waiter
// wakes to a closed slot at once rather than at its time limit.
template <class Map>
void cancel_requests_of(base::Guarded<Map>& guarded, const std::string& label) {
  std::vector<typename Map::mapped_type> ended;
  if (auto guard = guarded.lock()) {
    std::erase_if(**guard, [&](auto& entry) {
      if (entry.second.label != label) return false;
      ended.push_back(std::move(entry.second));
      return true;
    });
  }
  for (auto& request : ended)
    if (request.reply) request.reply->cancel();
}

}  // namespace

base::Status window_registry_forget(AppState& state, const std::string& label) {
  hidden_chart_windows().lock_ignoring_poison()->erase(label);
  if (!erase_entry(state.mcp_chart_data, label)) return base::fail("failed to lock mcp chart data");
  if (!erase_entry(state.mcp_ready, label)) return base::fail("failed to lock mcp ready map");
  (void)erase_entry(state.mcp_ready_counts, label);
  // A payload the page never collected is dropped with the window.
  if (!erase_entry(state.boot_payloads, label)) return base::fail("failed to lock boot payloads");
  if (!erase_entry(state.window_states, label)) return base::fail("failed to lock window states");
  (void)erase_entry(state.mcp_windows, label);
  // Dropped unanswered: the close prompt waiting on it sees a closed channel.
  if (auto close_save = BASE_TRY(take_pending(state.pending_close_saves, label, "failed to lock pending close saves")))
    close_save->cancel();
  cancel_requests_of(state.pending_mcp_ops, label);
  cancel_requests_of(state.pending_mcp_exports, label);
  // Answered at once rather than left to time out; a waiter already gone does not matter.
  if (auto waiting = BASE_TRY(take_pending(state.pending_mcp_requests, label, "failed to lock pending mcp requests")))
    (void)waiting->set(WindowSaveResult{std::nullopt, std::nullopt, true});
  if (auto guard = state.mcp_results.lock()) {
    auto it = (*guard)->find(label);
    // A saved result outlives its window, so an assistant asking later still reads "saved".
    if (it == (*guard)->end() || !it->second.path) (**guard)[label] = WindowSaveResult{std::nullopt, std::nullopt, true};
    // For the last windows closed only: a Hub that runs for weeks closes many.
    if (auto closed = state.closed_results.lock()) {
      (*closed)->push_back(label);
      while ((*closed)->size() > AppState::kKeptClosedResults) {
        (*guard)->erase((*closed)->front());
        (*closed)->pop_front();
      }
    }
  }
  return {};
}

base::Status window_registry_forget(const platform::AppHandle& app, const std::string& label) {
  return window_registry_forget(*app_state(app), label);
}

base::Status app_emit_json(const platform::AppHandle& app, std::string_view event, const base::json::Json& payload) {
  return app.emit(event, payload);
}

bool is_popover_label(std::string_view label) { return label.starts_with("popover-"); }
bool is_chart_renderer_label(std::string_view label) { return label.starts_with("chart-file-"); }
bool is_ordinary_window_label(std::string_view label) {
  return !is_popover_label(label) && !is_chart_renderer_label(label) && label != "presenter";
}

}  // namespace pelnor::windows
