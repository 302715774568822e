/*
 * Expands a compact list of command families into the lookup table that the shell's admission test
 * reads. The table is built once, on the first call, and the same object is handed out by
 * reference from then on. Every command gets an identical entry, so a command is either open to
 * all the listed windows or absent.
 */
#include "app/permissions.h"

#include <string>
#include <vector>

namespace pelnor::app {
namespace {

// One family's name and its commands without the "plugin:" prefix; the views point at string
// literals, so they stay valid for the life of the process.
struct Family {
  std::string_view name;
  std::vector<std::string_view> commands;
};

// The capability's grants, resolved to single commands. Core families take their default
// sets; window adds six actions; process grants restart alone; dialog grants nothing.
const std::vector<Family> kFamilies = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
      "version", "shell_version"}},
    {"drag", {"start_drag"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
      "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
      "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
      "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"process", {"restart"}},
    {"resources", {"close"}},
    {"store",
     {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload", "reset", "save",
      "set", "values"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "close", "current_monitor", "cursor_position", "get_all_windows",
      "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
      "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "minimize", "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor", "scale_factor", "scene_identifier", "set_fullscreen", "set_theme", "start_dragging", "theme",
      "title", "toggle_maximize"}},
};

}  // namespace

const platform::PermissionTable& permission_table() {
  // The builder reads kFamilies, a global with a run-time constructor, so the first call must come
  // after this file's globals are set up, not from another file's global initialiser.
  static const platform::PermissionTable table = [] {
    platform::PermissionTable t;
    platform::PermissionEntry entry;
    entry.windows.assign(kCapabilityWindows.begin(), kCapabilityWindows.end());
    entry.local_only = true;
    for (const Family& f : kFamilies) {
      for (std::string_view c : f.commands) {
        // The family is part of the key: "close" under "window" becomes "plugin:window|close" and
        // under "resources" "plugin:resources|close". A name listed twice in one family would put
        // the entry under its key twice.
        t.allowed["plugin:" + std::string(f.name) + "|" + std::string(c)].push_back(entry);
      }
    }
    return t;
  }();
  return table;
}

}  // namespace pelnor::app
