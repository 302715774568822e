#pragma once
// What a page sends to show a native context menu: a point of its window and a tree of nodes
// (items with optional shortcut and icon, check items, separators, submenus).
//
// Read from the command's JSON argument "request", as an object or as the positional array
// [x, y, items]. A node is an object tagged by "kind", or an array whose first element is the
// kind followed by the variant's fields in order (trailing fields with defaults may be left out).
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"

namespace pelnor::desktop {

struct MenuIcon {
  std::string key;                  // name in the icon cache
  std::optional<std::string> rgba;  // standard base64 of width * height * 4 bytes of RGBA
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ContextMenuNode;

struct ContextMenuItem {
  std::string id;
  std::string label;
  bool enabled = true;
  std::optional<std::string> accelerator;
  std::optional<MenuIcon> icon;
};

struct ContextMenuCheck {
  std::string id;
  std::string label;
  bool enabled = true;
  bool checked = false;
};

struct ContextMenuSeparator {};

struct ContextMenuSubmenu {
  std::string label;
  bool enabled = true;
  std::vector<ContextMenuNode> items;
};

struct ContextMenuNode {
  std::variant<ContextMenuItem, ContextMenuCheck, ContextMenuSeparator, ContextMenuSubmenu> value;
};

struct ContextMenuRequest {
  double x = 0;
  double y = 0;
  std::vector<ContextMenuNode> items;
};

// The request, or the reader's message ("missing field `kind`", "unknown variant `Item`, expected
// one of ...", "invalid type: string \"1\", expected f64", ...). Nesting deeper than the JSON
// reader's limit is refused with its message.
base::Result<ContextMenuRequest> context_menu_request_read(const base::json::Json& value);

base::Result<MenuIcon> json_read(base::json::Source& in, base::json::Tag<MenuIcon>);
base::Result<ContextMenuNode> json_read(base::json::Source& in, base::json::Tag<ContextMenuNode>);

}  // namespace pelnor::desktop
