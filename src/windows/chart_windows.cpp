#include "windows/chart_windows.h"

#include "app/app_config.h"
#include "app/hub_runtime.h"
#include "app/status_notify.h"
#include "base/time_text.h"
#include "documents/chart_png.h"
#include "windows/app_state.h"

namespace pelnor::windows {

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
  if (auto windows = app.try_state<AppState>()) {
    std::shared_ptr<base::ReplySlot<bool>> slot;
    if (auto guard = windows->pending_close_saves.lock()) {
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

base::Status patch_window_state(AppState& state, const std::string& label, std::optional<std::string> file_path,
                                bool dirty) {
  auto guard = BASE_TRY(state.window_states.lock());
  (*guard)[label] = WindowState{std::move(file_path), dirty};
  return {};
}

base::Status report_close_save_result(const platform::AppHandle& app, AppState& state, const std::string& label,
                                      bool saved) {
  std::shared_ptr<base::ReplySlot<bool>> slot;
  {
    auto guard = state.pending_close_saves.lock();
    if (!guard) return base::fail("failed to lock pending close saves");
    if (auto it = (*guard)->find(label); it != (*guard)->end()) {
      slot = std::move(it->second);
      (*guard)->erase(it);
    }
  }
  if (slot) (void)slot->set(saved);
  if (saved) (void)chart_window_force_close(app, label);
  return {};
}

base::json::Json chart_boot_payload_new(base::json::Json chart_data, bool use_chart_defaults) {
  const std::int64_t ms = app::hub_runtime().clock().unix_ms();
  const std::int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  const auto nanos = static_cast<std::uint32_t>((ms - secs * 1000) * 1'000'000);
  base::json::Json payload = base::json::Json::object();
  payload["initialCd"] = std::move(chart_data);
  payload["initialFilePath"] = nullptr;
  payload["documentCreatedAt"] = base::rfc3339_utc(secs, nanos);
  payload["useChartDefaults"] = use_chart_defaults;
  return payload;
}

base::Result<std::string> chart_window_open(const platform::AppHandle& app, base::json::Json boot_payload) {
  const std::string label = "chart-" + new_uuid();
  auto state = app_state(app);
  if (auto guard = state->boot_payloads.lock()) (**guard)[label] = std::move(boot_payload);
  platform::WindowConfig config;
  config.label = label;
  config.url = "index.html";
  config.title = std::string(app::kProductName);
  config.visible = true;
  config.focused = true;
  auto created = app.create_window(std::move(config));
  if (!created) {
    if (auto guard = state->boot_payloads.lock()) (*guard)->erase(label);
    return base::fail("failed to create popup window: " + created.error());
  }
  (void)created->show();
  (void)created->set_focus();
  app::hub_status_changed(app);
  return label;
}

std::optional<std::string> chart_open_file_dialog(const platform::AppHandle& app) {
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::OpenFile;
  dialog.filters = {{"Halvestrom PNG", {"png"}}};
  auto picked = app.file_dialog_blocking(std::move(dialog));
  if (!picked || picked->empty()) return std::nullopt;
  const std::string& path = picked->front();
  auto chart = documents::chart_png_read_file(path);
  if (!chart) return chart.error();
  if (!*chart) return std::nullopt;  // a picture without chart data opens nothing
  base::json::Json payload = chart_boot_payload_new(std::move(**chart), false);
  payload.erase("useChartDefaults");
  payload["initialFilePath"] = path;
  if (auto opened = chart_window_open(app, std::move(payload)); !opened) return opened.error();
  return std::nullopt;
}

}  // namespace pelnor::windows
