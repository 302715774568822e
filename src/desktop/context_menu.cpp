/*
 * Builds native menus from the node trees that pages send, pops them up and reports the clicks.
 * Showing a menu and receiving its click are separate calls, joined by the owner's label in the
 * application state: show_context_menu writes it and context_menu_emit_click reads it back later.
 * The same state holds the icon cache, which outlives a single menu, so a later request can name
 * an icon by key alone. Both are reached under their own locks.
 */
#include "desktop/context_menu.h"

#include <fmt/format.h>

#include <limits>

#include "base/encode.h"
#include "base/log.h"
#include "windows/app_state.h"

namespace pelnor::desktop {

namespace {

// Why a text is not canonical standard base64, for the log line.
std::string base64_problem(std::string_view text) {
  auto in_alphabet = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  };
  // Meant for text that has already failed to decode, so what passes both checks is put down to
  // padding. "ab$d" gives character 0x24 at offset 2, and "abc" gives length 3.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!in_alphabet(text[i]) && text[i] != '=')
      return fmt::format("invalid character 0x{:02x} at offset {}", static_cast<unsigned char>(text[i]), i);
  }
  if (text.size() % 4 != 0) return fmt::format("invalid length {}", text.size());
  return "invalid padding";
}

// The cached pixels for the icon's key, after storing the pixels the icon carries. Nothing when
// the key is unknown or the cache's lock is poisoned.
std::optional<platform::Bytes> icon_pixels(const platform::AppHandle& app, const MenuIcon& icon) {
  auto state = app.try_state<windows::AppState>();
  if (!state) return std::nullopt;
  auto guard = state->context_menu_icons.lock();
  if (!guard) return std::nullopt;
  if (icon.rgba) {
    // Pixels that decode replace the entry for the key. Pixels that do not are logged, and the
    // lookup below still runs, so an earlier icon under that key is used.
    if (auto bytes = base::base64_decode(*icon.rgba)) {
      (**guard)[icon.key] = platform::Bytes(bytes->begin(), bytes->end());
    } else {
      base::logf("context_menu", "could not decode icon {}: {}", icon.key, base64_problem(*icon.rgba));
    }
  }
  auto it = (*guard)->find(icon.key);
  if (it == (*guard)->end()) return std::nullopt;
  // The pixels are copied out while the lock is still held; a reference into the map could be left
  // dangling by a later change.
  return it->second;
}

// A shortcut text the menu model cannot parse is left off; the item stays.
std::optional<std::string> usable_accelerator(const std::optional<std::string>& accelerator) {
  if (!accelerator || !platform::check_accelerator(*accelerator)) return std::nullopt;
  return accelerator;
}

// The item as the menu toolkit makes it; its refusal comes back under the kind's text.
base::Result<platform::MenuItem> made(platform::MenuItem item, std::string_view what) {
  // The kind's text completes the message, as in "failed to create check item: ...".
  if (auto ok = item.validate(); !ok) return base::fail(fmt::format("failed to create {}: {}", what, ok.error()));
  return item;
}

base::Result<platform::MenuItem> build_item(const platform::AppHandle& app, const ContextMenuItem& item) {
  std::optional<platform::Bytes> pixels;
  if (item.icon) pixels = icon_pixels(app, *item.icon);
  // Without pixels the item is built as a plain one, so a missing icon never costs the page its
  // menu entry. The image's size comes from this request even when the pixels come from the cache.
  if (pixels) {
    platform::Image image{item.icon->width, item.icon->height, std::move(*pixels)};
    platform::MenuItem out = platform::MenuItem::icon_item(item.id, item.label, std::move(image), item.enabled);
    out.accelerator = usable_accelerator(item.accelerator);
    return made(std::move(out), "icon menu item");
  }
  return made(platform::MenuItem::normal(item.id, item.label, item.enabled, usable_accelerator(item.accelerator)),
              "menu item");
}

}  // namespace

base::Result<std::vector<platform::MenuItem>> context_menu_build_items(const platform::AppHandle& app,
                                                                       const std::vector<ContextMenuNode>& nodes) {
  std::vector<platform::MenuItem> items;
  items.reserve(nodes.size());
  // The first node that fails ends the build, and the items made so far are discarded with it.
  for (const ContextMenuNode& node : nodes) {
    if (const auto* item = std::get_if<ContextMenuItem>(&node.value)) {
      items.push_back(BASE_TRY(build_item(app, *item)));
    } else if (const auto* check = std::get_if<ContextMenuCheck>(&node.value)) {
      items.push_back(
          BASE_TRY(made(platform::MenuItem::check(check->id, check->label, check->checked, check->enabled), "check item")));
    } else if (std::holds_alternative<ContextMenuSeparator>(node.value)) {
      items.push_back(BASE_TRY(made(platform::MenuItem::separator(), "separator")));
    } else {
      // The submenu is the one alternative left, so std::get cannot throw for a node that holds a
      // value. Its children are built first, by recursion, and a failure at any depth comes back
      // unchanged. The submenu itself has an empty id.
      const auto& submenu = std::get<ContextMenuSubmenu>(node.value);
      auto children = BASE_TRY(context_menu_build_items(app, submenu.items));
      items.push_back(
          BASE_TRY(made(platform::MenuItem::submenu("", submenu.label, std::move(children), submenu.enabled), "submenu")));
    }
  }
  return items;
}

base::Status show_context_menu(const platform::AppHandle& app, const platform::Window& window,
                               const ContextMenuRequest& request) {
  // Checked before the owner is recorded, so an empty request leaves the previous owner in place.
  if (request.items.empty()) return base::fail("context menu has no items");
  if (auto state = app.try_state<windows::AppState>()) {
    // Recorded before the menu is shown, so that a click finds its owner. If building or showing
    // fails afterwards, the label stays recorded.
    if (auto guard = state->context_menu_owner.lock()) **guard = window.label();
  }
  platform::Menu menu;
  menu.id = "context-menu";
  menu.items = BASE_TRY(context_menu_build_items(app, request.items));
  BASE_TRY_CONTEXT(menu.validate(), "failed to build context menu: ");
  BASE_TRY_CONTEXT(window.popup_menu(menu, platform::LogicalPosition{request.x, request.y}),
                   "failed to show context menu: ");
  return {};
}

// The prefix is 6 characters long, and an id made of it alone also counts.
bool is_context_menu_id(std::string_view id) { return id.size() >= 6 && id.starts_with("hvctx-"); }

void context_menu_emit_click(const platform::AppHandle& app, std::string_view id) {
  const base::json::Json payload = {{"id", std::string(id)}};
  // The label is copied out so that the lock is released before the windows are looked up and the
  // event is sent. With no state or no lock there is no owner, and any open window will do.
  std::optional<std::string> owner;
  if (auto state = app.try_state<windows::AppState>()) {
    if (auto guard = state->context_menu_owner.lock()) owner = **guard;
  }
  // The event is application-wide: it goes through the owner when it is still open, else
  // through any open window, and nowhere when none is open.
  if (!(owner && app.window(*owner)) && app.windows().empty()) return;
  (void)app.emit(kContextMenuClickEvent, payload);
}

}  // namespace pelnor::desktop
