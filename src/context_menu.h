#pragma once
// Native context menus asked for by pages. Clicks on their items come back to every page as
// "halvestrom:context-menu-click" {"id": ...}; pages recognise their own ids.
#include <string_view>

#include "platform/shell/app.h"

namespace pelnor {

inline constexpr const char* kContextMenuClickEvent = "halvestrom:context-menu-click";

// Ids that begin with this prefix are context-menu items.
bool is_context_menu_id(std::string_view id);
// Sends the click through the menu's owner, or another open window once the owner is gone.
void context_menu_emit_click(const platform::AppHandle& app, std::string_view id);

}  // namespace pelnor
