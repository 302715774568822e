#pragma once
// Menus and tray icons as models: what a desktop would show, and clicks injected by tests or the
// shell driver, which arrive at the menu-event and tray-event handlers as a user's clicks would.
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/types.h"

namespace pelnor::platform {

enum class MenuItemKind { Normal, Check, Icon, Separator, Submenu, Predefined };

// Built-in items the desktop carries out itself (copy, paste, quit, ...).
enum class PredefinedItem {
  None, Separator, Copy, Cut, Paste, SelectAll, Undo, Redo, Minimize, Maximize, Fullscreen, Hide,
  HideOthers, ShowAll, CloseWindow, Quit, About, Services,
};

struct MenuItem {
  MenuItemKind kind = MenuItemKind::Normal;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;                 // Check items
  std::optional<std::string> accelerator;  // "CmdOrCtrl+Shift+S"
  std::optional<Image> icon;            // Icon items
  PredefinedItem predefined = PredefinedItem::None;
  std::vector<MenuItem> items;          // Submenu children

  static MenuItem normal(std::string id, std::string text, bool enabled = true,
                         std::optional<std::string> accelerator = {});
  static MenuItem check(std::string id, std::string text, bool checked, bool enabled = true);
  static MenuItem icon_item(std::string id, std::string text, Image icon, bool enabled = true);
  static MenuItem separator();
  static MenuItem submenu(std::string id, std::string text, std::vector<MenuItem> items,
                          bool enabled = true);
  static MenuItem predefined_item(PredefinedItem which, std::optional<std::string> text = {});

  // What the menu toolkit refuses in this item alone (children are not looked at): an
  // accelerator it cannot parse, or an icon whose byte count is not width x height x 4
  // (counted in 64 bits; "image of WxH is too large" when that cannot be counted).
  base::Status validate() const;
};

struct Menu {
  std::string id;
  std::vector<MenuItem> items;

  // Depth-first search by id.
  const MenuItem* find(std::string_view id) const;
  MenuItem* find(std::string_view id);
  // Checks accelerators and icon byte counts of every item.
  base::Status validate() const;
};

// Checks an accelerator text: modifiers joined by "+" and one key ("CmdOrCtrl+Shift+S", "F5").
base::Status check_accelerator(std::string_view accelerator);

// A click on a menu item, delivered to the menu-event handler.
struct MenuEvent {
  std::string id;
  std::optional<std::string> window_label;  // the window whose menu or popup it was
};

struct TrayIconConfig {
  std::string id;
  std::optional<Image> icon;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  std::optional<Menu> menu;
  bool show_menu_on_left_click = true;
  bool icon_as_template = false;
  bool visible = true;
};

enum class MouseButton { Left, Right, Middle };
enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };

struct TrayEvent {
  TrayEventKind kind = TrayEventKind::Click;
  std::string id;  // the tray icon's id
  MouseButton button = MouseButton::Left;
  bool button_up = true;  // Click: the button was released
  LogicalPosition position;
};

}  // namespace pelnor::platform
