/*
 * Reads a page's menu request from JSON into typed nodes, with errors as text. The depth check
 * runs first; then the request record reads the point and the items, and each item goes through
 * the json_read for nodes, which finds the kind, removes it and hands the remaining fields to that
 * kind's record. A submenu's record reads its items the same way, so the readers call each other
 * once per level. Each record is a function-local static, built on first use and shared by later
 * reads.
 */
#include "desktop/context_menu_request.h"

#include <array>
#include <utility>

namespace pelnor::desktop {

namespace bj = base::json;

namespace {

// Each kind needs a name in the table below, a case in read_variant and an alternative in the
// node's variant.
enum class NodeKind { item, check, separator, submenu };

constexpr bj::Variants<NodeKind, 4> kNodeKinds{{{
    {"item", NodeKind::item},
    {"check", NodeKind::check},
    {"separator", NodeKind::separator},
    {"submenu", NodeKind::submenu},
}}};

const auto& icon_record() {
  // Only the pixels are optional: an icon given by key alone must still state its width and
  // height.
  static const auto record = bj::Record<MenuIcon>("MenuIcon")
                                 .required("key", &MenuIcon::key)
                                 .optional("rgba", &MenuIcon::rgba)
                                 .required("width", &MenuIcon::width)
                                 .required("height", &MenuIcon::height);
  return record;
}

// The variants' records are named so that their messages read "struct variant ContextMenuNode::Item".
const auto& item_record() {
  // The order of these calls is the order of the positional form, so moving one changes what
  // arrays mean. ["item", "a", "Copy"] sets id and label, and leaves the item enabled with no
  // shortcut or icon.
  static const auto record = bj::Record<ContextMenuItem>("variant ContextMenuNode::Item")
                                 .required("id", &ContextMenuItem::id)
                                 .required("label", &ContextMenuItem::label)
                                 .optional("enabled", &ContextMenuItem::enabled, bj::Presence::optional_trailing)
                                 .optional("accelerator", &ContextMenuItem::accelerator, bj::Presence::optional_trailing)
                                 .optional("icon", &ContextMenuItem::icon, bj::Presence::optional_trailing);
  return record;
}

const auto& check_record() {
  // As "enabled" stands before "checked", an array must give both to tick the item: ["check", "a",
  // "Grid", true, true].
  static const auto record = bj::Record<ContextMenuCheck>("variant ContextMenuNode::Check")
                                 .required("id", &ContextMenuCheck::id)
                                 .required("label", &ContextMenuCheck::label)
                                 .optional("enabled", &ContextMenuCheck::enabled, bj::Presence::optional_trailing)
                                 .optional("checked", &ContextMenuCheck::checked, bj::Presence::optional_trailing);
  return record;
}

// In the positional form a submenu needs all three fields: "enabled" stands before "items".
const auto& submenu_record() {
  static const auto record = bj::Record<ContextMenuSubmenu>("variant ContextMenuNode::Submenu")
                                 .required("label", &ContextMenuSubmenu::label)
                                 .optional("enabled", &ContextMenuSubmenu::enabled)
                                 .required("items", &ContextMenuSubmenu::items);
  return record;
}

const auto& request_record() {
  static const auto record = bj::Record<ContextMenuRequest>("ContextMenuRequest")
                                 .required("x", &ContextMenuRequest::x)
                                 .required("y", &ContextMenuRequest::y)
                                 .required("items", &ContextMenuRequest::items);
  return record;
}

// Reads the variant's fields from `fields`: an object without its tag, or the array of the
// values that follow the tag.
base::Result<ContextMenuNode> read_variant(bj::Source& in, NodeKind kind, const bj::Json& fields) {
  // The fields are read from a source of their own, while errors are raised through `in`, the
  // source the node came from.
  auto source = bj::value_source(fields);
  // Takes any record's result: an error goes on through `in`, and a value is moved into the node's
  // variant.
  auto wrap = [&](auto result) -> base::Result<ContextMenuNode> {
    if (!result) return in.fail(result.error());
    return ContextMenuNode{std::move(*result)};
  };
  switch (kind) {
    case NodeKind::item: return wrap(item_record().read(*source));
    case NodeKind::check: return wrap(check_record().read(*source));
    case NodeKind::submenu: return wrap(submenu_record().read(*source));
    case NodeKind::separator:
      // Other keys of a separator object are ignored; its array form is the tag alone.
      if (fields.is_array() && !fields.empty())
        return in.fail(bj::detail::invalid_length(fields.size(), "fewer elements in array"));
      return ContextMenuNode{ContextMenuSeparator{}};
  }
  // The switch returns for each of the four kinds; this line only gives the function a value on
  // its last path.
  return ContextMenuNode{ContextMenuSeparator{}};
}

// Deeper than the JSON reader allows: pages cannot make the menu builders recurse without bound.
bool deeper_than(const bj::Json& value, int limit) {
  // An explicit stack in place of recursion, so that measuring a deep value does not use up the
  // call stack. The pointers lead into `value`, which must stay unchanged meanwhile.
  std::vector<std::pair<const bj::Json*, int>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [v, depth] = pending.back();
    pending.pop_back();
    // Numbers, strings and other plain values add no depth.
    if (!v->is_structured()) continue;
    // The outermost array or object is level 1. With a limit of 1, [5] passes and [[]] is refused,
    // because its inner array is level 2 although it is empty.
    if (depth + 1 > limit) return true;
    for (const auto& child : *v) pending.emplace_back(&child, depth + 1);
  }
  return false;
}

}  // namespace

base::Result<MenuIcon> json_read(bj::Source& in, bj::Tag<MenuIcon>) { return icon_record().read(in); }

base::Result<ContextMenuNode> json_read(bj::Source& in, bj::Tag<ContextMenuNode>) {
  // The whole node is taken in first, because in an object "kind" may come after other fields, and
  // the record to use is unknown until it is found.
  bj::Json node = BASE_TRY(in.capture());
  if (node.is_object()) {
    auto tag = node.find("kind");
    if (tag == node.end()) return in.fail("missing field `kind`");
    auto tag_source = bj::value_source(*tag);
    auto kind = kNodeKinds.read(*tag_source);
    if (!kind) return in.fail(kind.error());
    // Erased only once the kind has been read, since the tag's source reads from this very
    // element. The record then sees nothing but the variant's own fields.
    node.erase(tag);
    return read_variant(in, *kind, node);
  }
  if (node.is_array()) {
    if (node.empty()) return in.fail("missing field `kind`");
    auto tag_source = bj::value_source(node.front());
    auto kind = kNodeKinds.read(*tag_source);
    if (!kind) return in.fail(kind.error());
    // Removing the tag moves the fields down, so that the variant's first field is at index 0.
    // ["separator"] becomes an empty array, the one array form a separator accepts.
    node.erase(node.begin());
    return read_variant(in, *kind, node);
  }
  return in.fail("invalid type: " + bj::found_description(node) + ", expected internally tagged enum ContextMenuNode");
}

base::Result<ContextMenuRequest> context_menu_request_read(const bj::Json& value) {
  // Must come before the record's read, which recurses through submenus and sets no limit of its
  // own here. The value arrives already parsed, so its depth is measured on the tree itself.
  if (deeper_than(value, bj::kMaxDepth)) return base::fail("recursion limit exceeded");
  auto source = bj::value_source(value);
  return request_record().read(*source);
}

}  // namespace pelnor::desktop
