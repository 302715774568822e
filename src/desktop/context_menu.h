#pragma once
// Native context menus asked for by pages. A page describes the menu in one call of
// `show_context_menu`; clicks on its items come back to every page as
// "halvestrom:context-menu-click" {"id": ...}, and pages recognise their own ids. Dismissing the
// menu sends nothing.
#include <string_view>
#include <vector>

#include "base/result.h"
#include "desktop/context_menu_request.h"
#include "platform/shell/app.h"

namespace pelnor::desktop {

inline constexpr const char* kContextMenuClickEvent = "halvestrom:context-menu-click";

// Records the calling window as the menu's owner, builds the menu and pops it up at (x, y) of
// the window's client area. Errors: "context menu has no items", the builder's texts,
// "failed to build context menu: ...", "failed to show context menu: ...".
base::Status show_context_menu(const platform::AppHandle& app, const platform::Window& window,
                               const ContextMenuRequest& request);

// The native items of `nodes` in order, or the text of the first node that failed. Icons sent
// with pixels are cached by key; an icon given by key alone uses the cached pixels.
base::Result<std::vector<platform::MenuItem>> context_menu_build_items(const platform::AppHandle& app,
                                                                       const std::vector<ContextMenuNode>& nodes);

// Ids that begin with this prefix are context-menu items.
bool is_context_menu_id(std::string_view id);
// Sends the click through the menu's owner, or another open window once the owner is gone.
void context_menu_emit_click(const platform::AppHandle& app, std::string_view id);


}  // namespace pelnor::desktop
