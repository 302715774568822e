#include "windows/chart_windows.h"

#include "windows/app_state.h"
#include "commands/table.h"
#include "desktop/hub_status.h"

namespace pelnor {

base::Status chart_window_force_close(const platform::AppHandle& app, std::string_view label) {
  auto window = app.window(label);
  if (!window) return base::fail("window not found: " + std::string(label));
  if (auto state = app.try_state<AppState>()) {
    auto guard = state->force_close_windows.lock();
    if (!guard) return base::fail("failed to lock force close windows");
    (*guard)->insert(std::string(label));
  }
  if (auto destroyed = window->destroy(); !destroyed) return base::fail("failed to destroy window: " + destroyed.error());
  return {};
}

base::Status chart_window_forget(const platform::AppHandle& app, std::string_view label) {
  std::string errors;
  const std::string key(label);
  auto erase = [&](auto& guarded, std::string_view name) {
    auto guard = guarded.lock();
    if (!guard) {
      if (!errors.empty()) errors += "; ";
      errors += "failed to lock " + std::string(name);
      return;
    }
    (*guard)->erase(key);
  };
  if (auto state = app.try_state<AppState>()) {
    erase(state->boot_payloads, "boot payloads");
    erase(state->window_states, "window states");
    erase(state->mcp_ready, "mcp ready");
    erase(state->mcp_ready_counts, "mcp ready counts");
    erase(state->mcp_chart_data, "mcp chart data");
    erase(state->mcp_results, "mcp results");
    erase(state->mcp_windows, "mcp windows");
  }
  if (auto lifecycle = app.try_state<LifecycleState>()) {
    std::shared_ptr<base::ReplySlot<bool>> slot;
    if (auto guard = lifecycle->pending_close_saves.lock()) {
      if (auto it = (*guard)->find(key); it != (*guard)->end()) {
        slot = std::move(it->second);
        (*guard)->erase(it);
      }
    } else {
      errors += errors.empty() ? "" : "; ";
      errors += "failed to lock pending close saves";
    }
    if (slot) slot->cancel();
  }
  if (!errors.empty()) return base::fail(errors);
  return {};
}

namespace {

std::string_view popover_kind_normalize(std::string_view kind) {
  if (kind == "control-panel" || kind == "spreadsheet" || kind == "connections") return kind;
  return "menu";
}

std::string_view popover_page(std::string_view kind) {
  if (kind == "control-panel") return "control-panel.html";
  if (kind == "spreadsheet") return "spreadsheet.html";
  if (kind == "connections") return "connections.html";
  return "popover.html";
}

}  // namespace

base::Result<PopoverWindow> popover_window_create(const platform::AppHandle& app, std::string_view requested_kind,
                                                  const PopoverSettings& settings) {
  auto state = app.try_state<AppState>();
  if (!state) return base::fail("popover ensure lock poisoned!");
  const std::string kind(popover_kind_normalize(requested_kind));
  {
    auto guard = state->popover_windows.lock();
    if (!guard) return base::fail("popover ensure lock poisoned!");
    if (auto it = (*guard)->find(kind); it != (*guard)->end()) {
      if (app.window(it->second)) return PopoverWindow{it->second, false};
      (*guard)->erase(it);  // its window is gone
    }
  }
  // The window is made outside the lock: creating it runs the shell's handlers.
  platform::WindowConfig config;
  config.label = "popover-" + kind + "-" + new_uuid();
  config.url = std::string(popover_page(kind));
  config.title = settings.title;
  config.size = {settings.width, settings.height};
  auto created = app.create_window(config);
  if (!created) return base::fail("failed to create popover window: " + created.error());
  auto guard = state->popover_windows.lock();
  if (!guard) return base::fail("popover ensure lock poisoned!");
  (**guard)[kind] = config.label;
  return PopoverWindow{config.label, true};
}

bool popover_is_persistent(const platform::AppHandle& app, std::string_view label) {
  auto state = app.try_state<AppState>();
  if (!state) return false;
  auto guard = state->persistent_popovers.lock();
  return guard && (*guard)->contains(std::string(label));
}

std::vector<std::string> popovers_anchored_to(const platform::AppHandle& app, std::string_view parent) {
  std::vector<std::string> out;
  auto state = app.try_state<AppState>();
  if (!state) return out;
  auto guard = state->popover_anchors.lock();
  if (!guard) return out;
  for (const auto& [label, anchor] : **guard) {
    if (anchor.parent == parent) out.push_back(label);
  }
  return out;
}

namespace commands {

void register_chart_window_commands(CommandTable& table) {
  table.add("patch_window_state", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto window = BASE_TRY(call.window());
    auto file_path = BASE_TRY(call.args().optional_text("filePath"));
    auto dirty = BASE_TRY(call.args().boolean("isDirty"));
    auto state = BASE_TRY(call.state<AppState>());
    auto guard = BASE_TRY(state->window_states.lock());
    (*guard)[window.label()] = WindowState{std::move(file_path), dirty};
    return Answer(Json(nullptr));
  });
  table.add("report_close_save_result", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto window = BASE_TRY(call.window());
    const bool saved = BASE_TRY(call.args().boolean("saved"));
    auto lifecycle = BASE_TRY(call.state<LifecycleState>());
    std::shared_ptr<base::ReplySlot<bool>> slot;
    {
      auto guard = lifecycle->pending_close_saves.lock();
      if (!guard) return base::fail("failed to lock pending close saves");
      if (auto it = (*guard)->find(window.label()); it != (*guard)->end()) {
        slot = std::move(it->second);
        (*guard)->erase(it);
      }
    }
    if (slot) (void)slot->set(saved);
    if (saved) (void)chart_window_force_close(call.app(), window.label());
    return Answer(Json(nullptr));
  });
}

}  // namespace commands

}  // namespace pelnor
