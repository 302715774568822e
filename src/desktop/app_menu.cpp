/*
 * Turns the id of a clicked native menu item into its effect. The handler tries context-menu ids
 * first, then the two id tables, then the ids that need code of their own, and stops at the first
 * match. Page actions run as a script in the focused window or, failing that, an ordinary one; hub
 * commands are sent on by name; the rest open windows or dialogs. Nothing is returned to the menu,
 * so failures are either shown in a box or dropped.
 */
#include "desktop/app_menu.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "app/app_config.h"
#include "app/app_paths.h"
#include "app/hub_runtime.h"
#include "base/json.h"
#include "desktop/context_menu.h"
#include "desktop/hub_status.h"
#include "desktop/window_events.h"
#include "mcp/app_location.h"
#include "slides/document_preview.h"
#include "windows/app_state.h"
#include "windows/chart_open.h"
#include "windows/chart_reports.h"
#include "windows/chart_windows.h"

namespace pelnor::desktop {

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
// Ids whose action is sent as a hub command. Two ids may share an action: "hub_new_chat" and
// "tray_new_chat" both send "new-chat".
constexpr std::array kHubCommandIds = {
    IdAction{"hub_docs", "docs"},          IdAction{"hub_new_chat", "new-chat"},
    IdAction{"tray_new_chat", "new-chat"}, IdAction{"hub_open_file", "open-file"},
    IdAction{"tray_settings", "settings"}, IdAction{"hub_new_project", "new-project"},
    IdAction{"check_for_updates", "check-updates"},
};

// Ids whose action runs as a script in a page. The "menu:" prefix is part of the name that the
// page's hook receives, and menu_action_script compares against it.
constexpr std::array kMenuActionIds = {
    IdAction{"zoom_in", "menu:zoom-in"},       IdAction{"zoom_out", "menu:zoom-out"},
    IdAction{"zoom_reset", "menu:zoom-reset"}, IdAction{"undo_action", "menu:undo"},
    IdAction{"redo_action", "menu:redo"},      IdAction{"save_chart", "menu:save"},
    IdAction{"save_chart_as", "menu:save-as"}, IdAction{"toggle_spreadsheet", "menu:toggle-spreadsheet"},
};

// Shows a box without holding up the menu handler: the blocking call runs on the hub runtime, with
// its own copies of the app handle and the dialog. With no ordinary window the box has no parent.
void info_dialog(const platform::AppHandle& app, std::string title, std::string text) {
  platform::MessageDialog dialog;
  dialog.title = std::move(title);
  dialog.text = std::move(text);
  dialog.level = platform::MessageLevel::Info;
  dialog.buttons = platform::MessageButtons::Ok;
  if (auto owner = ordinary_window_first(app)) dialog.parent = owner->label();
  app::hub_runtime().spawn([app, dialog] { (void)app.message_dialog_blocking(dialog); });
}

void open_hub(const platform::AppHandle& app) {
  hub_status_refresh_in_background(app);
  (void)windows::control_panel_open(app, true);
}

// The AI connections panel: a persistent popover of kind "connections", made once and reused.
void ai_connections_open(const platform::AppHandle& app) {
  // Asked for before the panel is made, so the refresh is requested on reuse as well as on first
  // opening.
  hub_status_refresh_in_background(app);
  windows::PopoverSettings settings;
  settings.title = "AI connections \u2013 " + app::product_display_name();
  settings.width = 520;
  settings.height = 560;
  auto panel = windows::popover_window_create(app, "connections", settings);
  if (!panel) return;
  auto state = windows::app_state(app);
  // Written on each opening, so a reused panel's entry is simply set again to the same value. Each
  // lock is held for its one statement, and one that cannot be taken skips that step while the
  // panel still opens.
  if (auto guard = state->popover_payloads.lock()) (**guard)[panel->label] = base::json::Json{{"kind", "connections"}};
  if (auto guard = state->persistent_popovers.lock()) (*guard)->insert(panel->label);
  // Only a panel that already existed is shown and focused here; a new one is left as its creation
  // made it.
  if (!panel->created) {
    if (auto w = app.window(panel->label)) {
      (void)w->show();
      (void)w->set_focus();
    }
  }
}

// The preview's failure is shown in a box the handler waits for, as for its file dialog.
void pptx_preview_open(const platform::AppHandle& app) {
  // The result is an error text or nothing, and nothing means there is no box to show.
  auto error = slides::menu_open_document(app);
  if (!error) return;
  platform::MessageDialog box;
  box.title = std::string(app::kProductName);
  box.text = std::move(*error);
  box.level = platform::MessageLevel::Info;
  box.buttons = platform::MessageButtons::Ok;
  (void)app.message_dialog_blocking(std::move(box));
}

}  // namespace

std::string menu_action_script(std::string_view action) {
  // Only undo and redo have an edit command. Any other action passes an empty one, which the
  // script tests for, so zooming or saving reaches the page's hook even while a text field has the
  // focus.
  const std::string edit = action == "menu:undo" ? "undo" : action == "menu:redo" ? "redo" : "";
  std::string script(kMenuActionScript);
  // Written as JSON, the strings bring their own quotes and escapes, which is why the template has
  // none around its placeholders. For "menu:undo" the script ends in ("menu:undo", "undo").
  const std::string action_literal = base::json::write(base::json::Json(std::string(action)));
  const std::string edit_literal = base::json::write(base::json::Json(edit));
  // The counts 8 and 6 are the lengths of the placeholders "@ACTION@" and "@EDIT@"; renaming one
  // in the template means changing its count here too.
  script.replace(script.find("@ACTION@"), 8, action_literal);
  script.replace(script.find("@EDIT@"), 6, edit_literal);
  return script;
}

std::optional<platform::Window> menu_action_target(const platform::AppHandle& app) {
  // A window whose focus cannot be read counts as not focused, and the search goes on.
  for (const platform::Window& w : app.windows()) {
    if (auto focused = w.is_focused(); focused && *focused) return w;
  }
  return ordinary_window_first(app);
}

void menu_action_dispatch(const platform::AppHandle& app, std::string_view action) {
  if (auto target = menu_action_target(app)) (void)target->eval(menu_action_script(action));
}

void window_close_focused(const platform::AppHandle& app) {
  // Uses the same choice of window as the page actions, so a focused popover is closed before an
  // ordinary window is considered.
  if (auto target = menu_action_target(app)) (void)target->close();
}

void menu_event_handler(const platform::AppHandle& app, const platform::MenuEvent& event) {
  const std::string& id = event.id;
  // Stands first because these ids are chosen by pages and are recognised by prefix alone; they
  // never reach the tables below.
  if (is_context_menu_id(id)) return context_menu_emit_click(app, id);
  for (const IdAction& m : kMenuActionIds) {
    if (id == m.id) return menu_action_dispatch(app, m.action);
  }
  for (const IdAction& h : kHubCommandIds) {
    if (id == h.id) return hub_command_send(app, std::string(h.action));
  }
  // The theme's name is what follows the 6 characters of "theme_": "theme_dark" sends "dark". A
  // new theme id must keep that prefix length.
  if (id == "theme_dark" || id == "theme_light" || id == "theme_system")
    return hub_command_send(app, "theme", id.substr(6));
  if (id == "tray_open_hub" || id == "tray_settings_panel") return open_hub(app);
  if (id == "new_chart") {
    (void)windows::chart_window_open(app, windows::chart_boot_payload_new(nullptr, true));
    return;
  }
  if (id == "open_chart") {
    hub_status_refresh_in_background(app);
    (void)windows::chart_open_file_dialog(app);
    return;
  }
  if (id == "close_window") return window_close_focused(app);
  if (id == "tray_ai_connections") return ai_connections_open(app);
  if (id == "quit_app") return quit_request(app);
  if (id == "run_mcp_doctor") return info_dialog(app, "Agent connection", mcp::agent_connection_help_text(mcp::mcp_locate_app_binary()));
  if (id == "tray_pptx_preview") return pptx_preview_open(app);
  // An id that matches nothing, here or above, falls off the end and has no effect.
  if (id == "install_cli_symlink")
    return info_dialog(app, "Command-line tool",
                       "Could not install symlink:\nCLI symlink helper is only available on macOS/Linux.");
}

}  // namespace pelnor::desktop
