#include "platform/shell/menu.h"


#include <array>

#include <fmt/format.h>

namespace pelnor::platform {

MenuItem MenuItem::normal(std::string id, std::string text, bool enabled, std::optional<std::string> accelerator) {
  MenuItem item;
  item.id = std::move(id);
  item.text = std::move(text);
  item.enabled = enabled;
  item.accelerator = std::move(accelerator);
  return item;
}

MenuItem MenuItem::check(std::string id, std::string text, bool checked, bool enabled) {
  MenuItem item = normal(std::move(id), std::move(text), enabled);
  item.kind = MenuItemKind::Check;
  item.checked = checked;
  return item;
}

MenuItem MenuItem::icon_item(std::string id, std::string text, Image icon, bool enabled) {
  MenuItem item = normal(std::move(id), std::move(text), enabled);
  item.kind = MenuItemKind::Icon;
  item.icon = std::move(icon);
  return item;
}

MenuItem MenuItem::separator() {
  MenuItem item;
  item.kind = MenuItemKind::Separator;
  return item;
}

MenuItem MenuItem::submenu(std::string id, std::string text, std::vector<MenuItem> items, bool enabled) {
  MenuItem item = normal(std::move(id), std::move(text), enabled);
  item.kind = MenuItemKind::Submenu;
  item.items = std::move(items);
  return item;
}

MenuItem MenuItem::predefined_item(PredefinedItem which, std::optional<std::string> text) {
  MenuItem item;
  item.kind = MenuItemKind::Predefined;
  item.predefined = which;
  if (text) item.text = std::move(*text);
  return item;
}

namespace {
template <class ItemT>
ItemT* find_in(std::vector<ItemT>& items, std::string_view id) {
  for (auto& item : items) {
    if (!item.id.empty() && item.id == id) return &item;
    if (auto* found = find_in(item.items, id)) return found;
  }
  return nullptr;
}

base::Status validate_items(const std::vector<MenuItem>& items) {
  for (const auto& item : items) {
    if (item.accelerator) BASE_TRY_VOID(check_accelerator(*item.accelerator));
    if (item.icon) {
      if (auto s = check_image_bytes(*item.icon); !s) return base::fail(fmt::format("menu item `{}`: {}", item.id, s.error()));
    }
    BASE_TRY_VOID(validate_items(item.items));
  }
  return {};
}

bool is_modifier(std::string_view m) {
  static constexpr std::array<std::string_view, 10> mods = {"CmdOrCtrl", "CommandOrControl", "Ctrl", "Control", "Cmd",
                                                            "Command",   "Super",            "Alt",  "Option",  "Shift"};
  for (auto x : mods)
    if (x == m) return true;
  return false;
}

bool is_key(std::string_view k) {
  if (k.size() == 1) {
    const char c = k[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view(",.-=/;'[]\\`").find(c) != std::string_view::npos;
  }
  if (k.size() >= 2 && k.size() <= 3 && k[0] == 'F') {
    int n = 0;
    for (char c : k.substr(1)) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 24;
  }
  static constexpr std::array<std::string_view, 18> named = {
      "Enter", "Return", "Escape", "Esc",  "Tab",      "Space",  "Backspace", "Delete", "Insert",
      "Home",  "End",    "PageUp", "PageDown", "Up", "Down", "Left", "Right", "Plus"};
  for (auto x : named)
    if (x == k) return true;
  return false;
}
}  // namespace

const MenuItem* Menu::find(std::string_view id) const { return find_in(const_cast<std::vector<MenuItem>&>(items), id); }
MenuItem* Menu::find(std::string_view id) { return find_in(items, id); }
base::Status Menu::validate() const { return validate_items(items); }

base::Status MenuItem::validate() const {
  if (accelerator) BASE_TRY_VOID(check_accelerator(*accelerator));
  if (icon) BASE_TRY_VOID(check_image_bytes(*icon));
  return {};
}

base::Status check_accelerator(std::string_view accelerator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto plus = accelerator.find('+', start);
    parts.push_back(accelerator.substr(start, plus == std::string_view::npos ? accelerator.npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  bool ok = !parts.empty() && is_key(parts.back());
  for (std::size_t i = 0; ok && i + 1 < parts.size(); ++i) ok = is_modifier(parts[i]);
  if (!ok) return base::fail(fmt::format("invalid accelerator `{}`", accelerator));
  return {};
}

}  // namespace pelnor::platform
