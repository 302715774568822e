#pragma once
// The one handler of every native menu click: the id table that turns a menu item's id into its
// action, and the actions themselves.
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/fwd.h"

namespace pelnor::desktop {

void menu_event_handler(const platform::AppHandle& app, const platform::MenuEvent& event);

// The script that runs a menu action ("menu:zoom-in", ...) in a page: a text field's own undo or
// redo when one has the focus, else the page's menu-action hook.
std::string menu_action_script(std::string_view action);
// Runs the action in the focused window, else the first ordinary window; popovers count as focused
// windows. Nothing happens when there is no target.
void menu_action_dispatch(const platform::AppHandle& app, std::string_view action);
// The window a menu action or a close goes to.
std::optional<platform::Window> menu_action_target(const platform::AppHandle& app);
void window_close_focused(const platform::AppHandle& app);

}  // namespace pelnor::desktop
