#include "desktop/app_menu.h"

#include <array>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/app_config.h"
#include "app/app_paths.h"
#include "windows/app_state.h"
#include "documents/chart_png.h"
#include "windows/chart_windows.h"
#include "desktop/context_menu.h"
#include "slides/document_preview.h"
#include "app/hub_runtime.h"
#include "desktop/hub_status.h"
#include "desktop/window_events.h"

namespace pelnor {

namespace {

// The two arguments are JSON string literals: the menu action and the edit command.
constexpr std::string_view kMenuActionScript =
    "(function(action, edit) {"
    " var el = document.activeElement;"
    " var editable = !!el && (el.isContentEditable || el.tagName === 'TEXTAREA' ||"
    " (el.tagName === 'INPUT' && /^(text|search|url|email|tel|password|number)$/.test(el.type)));"
    " if (edit !== '' && editable) { document.execCommand(edit); return; }"
    " if (typeof window.__halvestromMenuAction === 'function') { window.__halvestromMenuAction(action); }"
    " })(@ACTION@, @EDIT@);";

// A menu id and the action it stands for.
struct IdAction {
  std::string_view id;
  std::string_view action;
};
constexpr std::array kHubCommandIds = {
    IdAction{"hub_docs", "docs"},          IdAction{"hub_new_chat", "new-chat"},
    IdAction{"tray_new_chat", "new-chat"}, IdAction{"hub_open_file", "open-file"},
    IdAction{"tray_settings", "settings"}, IdAction{"hub_new_project", "new-project"},
    IdAction{"check_for_updates", "check-updates"},
};

constexpr std::array kMenuActionIds = {
    IdAction{"zoom_in", "menu:zoom-in"},       IdAction{"zoom_out", "menu:zoom-out"},
    IdAction{"zoom_reset", "menu:zoom-reset"}, IdAction{"undo_action", "menu:undo"},
    IdAction{"redo_action", "menu:redo"},      IdAction{"save_chart", "menu:save"},
    IdAction{"save_chart_as", "menu:save-as"}, IdAction{"toggle_spreadsheet", "menu:toggle-spreadsheet"},
};

void info_dialog(const platform::AppHandle& app, std::string title, std::string text) {
  platform::MessageDialog dialog;
  dialog.title = std::move(title);
  dialog.text = std::move(text);
  dialog.level = platform::MessageLevel::Info;
  dialog.buttons = platform::MessageButtons::Ok;
  if (auto owner = ordinary_window_first(app)) dialog.parent = owner->label();
  hub_runtime().spawn([app, dialog] { (void)app.message_dialog_blocking(dialog); });
}

void open_hub(const platform::AppHandle& app) {
  hub_status_refresh(app);
  (void)control_panel_open(app, true);
}

// The AI connections panel: a persistent popover of kind "connections", made once and reused.
void ai_connections_open(const platform::AppHandle& app) {
  hub_status_refresh(app);
  PopoverSettings settings;
  settings.title = "AI connections \u2013 " + product_display_name();
  settings.width = 520;
  settings.height = 560;
  auto panel = popover_window_create(app, "connections", settings);
  if (!panel) return;
  auto state = app_state(app);
  if (auto guard = state->popover_payloads.lock()) (**guard)[panel->label] = platform::Json{{"kind", "connections"}};
  if (auto guard = state->persistent_popovers.lock()) (*guard)->insert(panel->label);
  if (!panel->created) {
    if (auto w = app.window(panel->label)) {
      (void)w->show();
      (void)w->set_focus();
    }
  }
}

// The preview's failure is shown in a box the handler waits for, as for its file dialog.
void pptx_preview_open(const platform::AppHandle& app) {
  auto error = document_preview_pick_and_open(app);
  if (!error) return;
  platform::MessageDialog box;
  box.title = std::string(kProductName);
  box.text = std::move(*error);
  box.level = platform::MessageLevel::Info;
  box.buttons = platform::MessageButtons::Ok;
  (void)app.message_dialog_blocking(std::move(box));
}

}  // namespace

std::string menu_action_script(std::string_view action) {
  const std::string edit = action == "menu:undo" ? "undo" : action == "menu:redo" ? "redo" : "";
  std::string script(kMenuActionScript);
  const std::string action_literal = platform::Json(std::string(action)).dump();
  const std::string edit_literal = platform::Json(edit).dump();
  script.replace(script.find("@ACTION@"), 8, action_literal);
  script.replace(script.find("@EDIT@"), 6, edit_literal);
  return script;
}

std::optional<platform::Window> menu_action_target(const platform::AppHandle& app) {
  for (const platform::Window& w : app.windows()) {
    auto st = w.state();
    if (st && st->focused) return w;
  }
  return ordinary_window_first(app);
}

void menu_action_dispatch(const platform::AppHandle& app, std::string_view action) {
  if (auto target = menu_action_target(app)) (void)target->eval(menu_action_script(action));
}

void window_close_focused(const platform::AppHandle& app) {
  if (auto target = menu_action_target(app)) (void)target->close();
}

std::string rfc3339_utc(std::int64_t unix_seconds, std::uint32_t nanos) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out(buf);
  if (nanos != 0) {
    char frac[16];
    std::snprintf(frac, sizeof frac, "%09u", nanos);
    std::string digits(frac);
    if (nanos % 1'000'000 == 0)
      digits.resize(3);
    else if (nanos % 1'000 == 0)
      digits.resize(6);
    out += "." + digits;
  }
  return out + "+00:00";
}

platform::Json chart_boot_payload_new(platform::Json chart_data, bool use_chart_defaults) {
  const std::int64_t ms = hub_runtime().clock().unix_ms();
  const std::int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  const auto nanos = static_cast<std::uint32_t>((ms - secs * 1000) * 1'000'000);
  platform::Json payload = platform::Json::object();
  payload["initialCd"] = std::move(chart_data);
  payload["initialFilePath"] = nullptr;
  payload["documentCreatedAt"] = rfc3339_utc(secs, nanos);
  payload["useChartDefaults"] = use_chart_defaults;
  return payload;
}

base::Result<std::string> chart_window_open(const platform::AppHandle& app, platform::Json boot_payload) {
  const std::string label = "chart-" + new_uuid();
  auto state = app_state(app);
  if (auto guard = state->boot_payloads.lock()) (**guard)[label] = std::move(boot_payload);
  platform::WindowConfig config;
  config.label = label;
  config.url = "index.html";
  config.title = std::string(kProductName);
  config.visible = true;
  config.focused = true;
  auto created = app.create_window(std::move(config));
  if (!created) {
    if (auto guard = state->boot_payloads.lock()) (*guard)->erase(label);
    return base::fail("failed to create popup window: " + created.error());
  }
  (void)created->show();
  (void)created->set_focus();
  hub_status_refresh(app);
  return label;
}

std::optional<std::string> chart_open_file_dialog(const platform::AppHandle& app) {
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::OpenFile;
  dialog.filters = {{"Halvestrom PNG", {"png"}}};
  auto picked = app.file_dialog_blocking(std::move(dialog));
  if (!picked || picked->empty()) return std::nullopt;
  const std::string& path = picked->front();
  auto chart = chart_png_read_file(path);
  if (!chart) return chart.error();
  if (!*chart) return std::nullopt;  // a picture without chart data opens nothing
  platform::Json payload = chart_boot_payload_new(std::move(**chart), false);
  payload.erase("useChartDefaults");
  payload["initialFilePath"] = path;
  if (auto opened = chart_window_open(app, std::move(payload)); !opened) return opened.error();
  return std::nullopt;
}

std::string mcp_locate_app_binary() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("pelnor") : path.string();
}

std::string agent_connection_help_text(std::string_view binary) {
  return "Run this in Terminal to check whether an agent can reach Hub (does not launch Hub):\n\n" +
         std::string(binary) +
         " --mcp-status\n\n"
         "Alias: --mcp-doctor. Reports the binary path, the Hub bridge, open charts, and client config snippets.\n"
         "To launch Hub, open Pelnor from Applications (or let pelnor --mcp auto-launch on first tool call).";
}

void menu_event_handler(const platform::AppHandle& app, const platform::MenuEvent& event) {
  const std::string& id = event.id;
  if (is_context_menu_id(id)) return context_menu_emit_click(app, id);
  for (const IdAction& m : kMenuActionIds) {
    if (id == m.id) return menu_action_dispatch(app, m.action);
  }
  for (const IdAction& h : kHubCommandIds) {
    if (id == h.id) return hub_command_send(app, std::string(h.action));
  }
  if (id == "theme_dark" || id == "theme_light" || id == "theme_system")
    return hub_command_send(app, "theme", id.substr(6));
  if (id == "tray_open_hub" || id == "tray_settings_panel") return open_hub(app);
  if (id == "new_chart") {
    hub_status_refresh(app);
    (void)chart_window_open(app, chart_boot_payload_new(nullptr, true));
    return;
  }
  if (id == "open_chart") {
    hub_status_refresh(app);
    (void)chart_open_file_dialog(app);
    return;
  }
  if (id == "close_window") return window_close_focused(app);
  if (id == "tray_ai_connections") return ai_connections_open(app);
  if (id == "quit_app") return quit_request(app);
  if (id == "run_mcp_doctor") return info_dialog(app, "Agent connection", agent_connection_help_text(mcp_locate_app_binary()));
  if (id == "tray_pptx_preview") return pptx_preview_open(app);
  if (id == "install_cli_symlink")
    return info_dialog(app, "Command-line tool",
                       "Could not install symlink:\nCLI symlink helper is only available on macOS/Linux.");
}

}  // namespace pelnor
