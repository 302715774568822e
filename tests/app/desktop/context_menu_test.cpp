// Native context menus: reading the page's request, building and showing the menu, the icon
// cache, and clicks coming back to the pages.
#include <gtest/gtest.h>

#include "base/encode.h"
#include "base/test/log_capture.h"
#include "desktop/context_menu.h"
#include "desktop/context_menu_request.h"
#include "tests/app/hub_fixture.h"

using namespace pelnor::desktop;

namespace pelnor {
namespace {

using base::json::Json;

std::string read_error(std::string_view text) {
  auto read = context_menu_request_read(Json::parse(text));
  return read ? "" : read.error();
}

TEST(ContextMenuRequestRead, ObjectAndArrayFormsWithDefaults) {
  const char* forms[] = {
      R"({"x": 10, "y": 20.5, "extra": 1, "items": [
           {"kind": "item", "id": "hvctx-a", "label": "A"},
           {"kind": "check", "id": "hvctx-c", "label": "C"},
           {"kind": "separator", "id": "ignored"},
           {"kind": "submenu", "label": "S", "items": []}]})",
      R"([10, 20.5, [["item", "hvctx-a", "A"], ["check", "hvctx-c", "C"], ["separator"], ["submenu", "S", true, []]]])",
  };
  for (const char* text : forms) {
    auto request = context_menu_request_read(Json::parse(text));
    ASSERT_TRUE(request.has_value()) << text << ": " << request.error();
    EXPECT_EQ(request->x, 10.0);
    EXPECT_EQ(request->y, 20.5);
    ASSERT_EQ(request->items.size(), 4u);
    const auto& item = std::get<ContextMenuItem>(request->items[0].value);
    EXPECT_EQ(item.id, "hvctx-a");
    EXPECT_TRUE(item.enabled);
    EXPECT_FALSE(item.accelerator || item.icon);
    const auto& check = std::get<ContextMenuCheck>(request->items[1].value);
    EXPECT_TRUE(check.enabled);
    EXPECT_FALSE(check.checked);
    EXPECT_TRUE(std::holds_alternative<ContextMenuSeparator>(request->items[2].value));
    const auto& submenu = std::get<ContextMenuSubmenu>(request->items[3].value);
    EXPECT_TRUE(submenu.enabled);
    EXPECT_TRUE(submenu.items.empty());
  }

  auto icon = context_menu_request_read(
      Json::parse(R"([0, 0, [["item", "i", "I", false, "Ctrl+C", ["k", null, 2, 3]]]])"));
  ASSERT_TRUE(icon.has_value()) << icon.error();
  const auto& item = std::get<ContextMenuItem>(icon->items[0].value);
  EXPECT_FALSE(item.enabled);
  EXPECT_EQ(item.accelerator, "Ctrl+C");
  ASSERT_TRUE(item.icon.has_value());
  EXPECT_EQ(item.icon->key, "k");
  EXPECT_FALSE(item.icon->rgba.has_value());
  EXPECT_EQ(item.icon->width, 2u);
  EXPECT_EQ(item.icon->height, 3u);
}

TEST(ContextMenuRequestRead, RefusalsNameWhatWasExpected) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"x": 1, "y": 2, "items": [{"kind": "Item", "id": "a", "label": "b"}]})",
       "unknown variant `Item`, expected one of `item`, `check`, `separator`, `submenu`"},
      {R"({"x": 1, "y": 2, "items": [{"id": "a", "label": "b"}]})", "missing field `kind`"},
      {R"({"x": 1, "y": 2, "items": [[]]})", "missing field `kind`"},
      {R"({"x": 1, "y": 2, "items": [{"kind": 5}]})", "invalid type: integer `5`, expected variant identifier"},
      {R"({"x": 1, "y": 2, "items": ["x"]})", "invalid type: string \"x\", expected internally tagged enum ContextMenuNode"},
      {R"({"x": "1", "y": 2, "items": []})", "invalid type: string \"1\", expected f64"},
      {R"({"x": 1, "y": 2})", "missing field `items`"},
      {R"(5)", "invalid type: integer `5`, expected struct ContextMenuRequest"},
      {R"([1, 2, [], 3])", "invalid length 4, expected fewer elements in array"},
      {R"([1, 2])", "invalid length 2, expected struct ContextMenuRequest with 3 elements"},
      {R"({"x": 1, "y": 2, "items": [{"kind": "item", "id": "a"}]})", "missing field `label`"},
      {R"({"x": 1, "y": 2, "items": [{"kind": "item", "id": "a", "label": "b", "enabled": "yes"}]})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"x": 1, "y": 2, "items": [{"kind": "item", "id": "a", "label": "b",
           "icon": {"key": "k", "width": -1, "height": 1}}]})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"x": 1, "y": 2, "items": [{"kind": "item", "id": "a", "label": "b", "icon": {"key": "k", "width": 1}}]})",
       "missing field `height`"},
      {R"([1, 2, [["item"]]])", "invalid length 0, expected struct variant ContextMenuNode::Item with 5 elements"},
      {R"([1, 2, [["submenu", "S"]]])", "invalid length 1, expected struct variant ContextMenuNode::Submenu with 3 elements"},
      {R"([1, 2, [["submenu", "S", []]]])", "invalid type: sequence, expected a boolean"},
      {R"([1, 2, [["separator", 1]]])", "invalid length 1, expected fewer elements in array"},
      {R"([1, 2, [["item", "a", "b", true, null, ["k", null, 1]]]])",
       "invalid length 3, expected struct MenuIcon with 4 elements"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(read_error(text), message) << text;
}

TEST(ContextMenuRequestRead, NestingIsBoundedByTheJsonReadersLimit) {
  auto nested = [](int levels) {
    Json items = Json::array();
    for (int i = 0; i < levels; ++i) items = Json::array({Json{{"kind", "submenu"}, {"label", "S"}, {"items", items}}});
    return Json{{"x", 0}, {"y", 0}, {"items", items}};
  };
  EXPECT_TRUE(context_menu_request_read(nested(40)).has_value());
  auto deep = context_menu_request_read(nested(100));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error(), "recursion limit exceeded");
}

class ContextMenuTest : public testing_hub::HubFixture {
 protected:
  platform::Reply show(const Json& request, const std::string& window = "chart-a") const {
    return invoke("show_context_menu", Json{{"request", request}}, window);
  }
  static Json item(std::string id, Json extra = Json::object()) {
    Json j{{"kind", "item"}, {"id", id}, {"label", "L " + id}};
    j.update(extra);
    return j;
  }
  static Json icon(std::string key, std::optional<std::string> rgba, std::uint32_t w = 1, std::uint32_t h = 1) {
    Json j{{"key", key}, {"width", w}, {"height", h}};
    if (rgba) j["rgba"] = base::base64_encode(*rgba);
    return j;
  }
  std::optional<std::string> owner() const { return *state()->context_menu_owner.lock_ignoring_poison(); }
  const platform::MenuItem& popup_item(std::string_view id) const {
    popup_ = script().open_popup();
    EXPECT_TRUE(popup_.has_value());
    const platform::MenuItem* found = popup_ ? popup_->menu.find(id) : nullptr;
    EXPECT_NE(found, nullptr) << id;
    static const platform::MenuItem none;
    return found ? *found : none;
  }
  std::vector<Json> clicks(const std::string& label) const {
    std::vector<Json> out;
    for (auto& [event, payload] : script().event_log(label)) {
      if (event == kContextMenuClickEvent) out.push_back(payload);
    }
    return out;
  }
  mutable std::optional<platform::ShellScript::Popup> popup_;
};

TEST_F(ContextMenuTest, ShowsTheMenuAtThePointOfTheCallingWindow) {
  start();
  make_window("chart-a");
  const Json request = {
      {"x", 10.5},
      {"y", 20},
      {"items",
       {item("hvctx-save", {{"accelerator", "CmdOrCtrl+Shift+S"}}), item("hvctx-odd", {{"accelerator", "Ctrl+Nope+"}}),
        item("hvctx-off", {{"enabled", false}}), Json{{"kind", "separator"}},
        Json{{"kind", "check"}, {"id", "hvctx-grid"}, {"label", "Grid"}, {"checked", true}},
        Json{{"kind", "submenu"}, {"label", "More"}, {"items", {item("hvctx-deep")}}},
        Json{{"kind", "submenu"}, {"label", "Empty"}, {"items", Json::array()}}}}};
  auto reply = show(request);
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_TRUE(reply.value().is_null());
  auto popup = script().open_popup();
  ASSERT_TRUE(popup.has_value());
  EXPECT_EQ(popup->label, "chart-a");
  EXPECT_EQ(popup->at, (platform::LogicalPosition{10.5, 20}));
  const auto& items = popup->menu.items;
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].accelerator, "CmdOrCtrl+Shift+S");
  EXPECT_EQ(items[1].text, "L hvctx-odd");  // an unparsable shortcut is left off, the item stays
  EXPECT_FALSE(items[1].accelerator.has_value());
  EXPECT_FALSE(items[2].enabled);
  EXPECT_EQ(items[3].kind, platform::MenuItemKind::Separator);
  EXPECT_EQ(items[4].kind, platform::MenuItemKind::Check);
  EXPECT_TRUE(items[4].checked);
  EXPECT_EQ(items[5].kind, platform::MenuItemKind::Submenu);
  EXPECT_EQ(items[5].items.at(0).id, "hvctx-deep");
  EXPECT_TRUE(items[6].items.empty());
  EXPECT_EQ(owner(), "chart-a");
}

TEST_F(ContextMenuTest, RefusalsLeaveNothingShown) {
  start();
  make_window("chart-a");
  *state()->context_menu_owner.lock_ignoring_poison() = "chart-before";

  auto empty = show(Json{{"x", 10}, {"y", 20}, {"items", Json::array()}});
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.value(), "context menu has no items");
  EXPECT_EQ(owner(), "chart-before");

  auto bad = show(Json{{"x", "10"}, {"y", 20}, {"items", Json::array()}});
  EXPECT_EQ(bad.value(),
            "invalid args `request` for command `show_context_menu`: invalid type: string \"10\", expected f64");
  EXPECT_EQ(owner(), "chart-before");
  EXPECT_FALSE(script().open_popup().has_value());

  // The owner is recorded before building, even when the menu then cannot be shown.
  script().inject_fault("popup_menu", "chart-a", "no menus today");
  auto refused = show(Json{{"x", 1}, {"y", 2}, {"items", {item("hvctx-a")}}});
  EXPECT_EQ(refused.value(), "failed to show context menu: shell refuses: no menus today");
  EXPECT_EQ(owner(), "chart-a");
  EXPECT_FALSE(script().open_popup().has_value());
}

TEST_F(ContextMenuTest, IconsAreCachedByKey) {
  start();
  make_window("chart-a");
  const std::string red("\xff\x00\x00\xff", 4), blue("\x00\x00\xff\xff", 4);
  auto show_one = [&](const Json& icon_json) {
    return show(Json{{"x", 0}, {"y", 0}, {"items", {item("hvctx-i", {{"icon", icon_json}})}}});
  };
  auto pixels = [](const std::string& s) { return platform::Bytes(s.begin(), s.end()); };

  ASSERT_TRUE(show_one(icon("k", red)).ok);
  EXPECT_EQ(popup_item("hvctx-i").icon->rgba, pixels(red));
  ASSERT_TRUE(show_one(icon("k", blue)).ok);  // replaced under the same key
  ASSERT_TRUE(show_one(icon("k", std::nullopt)).ok);
  const auto& reused = popup_item("hvctx-i");
  EXPECT_EQ(reused.kind, platform::MenuItemKind::Icon);
  EXPECT_EQ(reused.icon->rgba, pixels(blue));

  ASSERT_TRUE(show_one(icon("never-sent", std::nullopt)).ok);
  EXPECT_EQ(popup_item("hvctx-i").kind, platform::MenuItemKind::Normal);
  EXPECT_FALSE(popup_item("hvctx-i").icon.has_value());

  // Text that is not strict base64 logs one line; the item keeps the icon cached under its key,
  // or shows without one.
  {
    testing::LogCapture log;
    Json broken = icon("k", std::nullopt);
    broken["rgba"] = "AAAA\nAAAA";
    ASSERT_TRUE(show_one(broken).ok);
    EXPECT_EQ(popup_item("hvctx-i").icon->rgba, pixels(blue));
    broken["key"] = "fresh";
    ASSERT_TRUE(show_one(broken).ok);
    EXPECT_FALSE(popup_item("hvctx-i").icon.has_value());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "[context_menu] could not decode icon k: invalid character 0x0a at offset 4",
                               "[context_menu] could not decode icon fresh: invalid character 0x0a at offset 4"}));
  }

  // A poisoned cache: items are made without icons.
  state()->context_menu_icons.poison();
  ASSERT_TRUE(show_one(icon("k", red)).ok);
  EXPECT_FALSE(popup_item("hvctx-i").icon.has_value());
}

TEST_F(ContextMenuTest, PixelCountMustMatchTheIconSize) {
  start();
  make_window("chart-a");
  struct Case {
    Json icon;
    const char* error;
  };
  const Case cases[] = {
      {icon("short", std::string(3, '\x7f')), "failed to create icon menu item: image of 1x1 needs 4 bytes of RGBA, got 3"},
      {icon("wide", std::string(8, '\x7f'), 1, 1), "failed to create icon menu item: image of 1x1 needs 4 bytes of RGBA, got 8"},
      // 2^31 x 2^31 x 4 is 2^64: it must not wrap round to the count of an empty buffer.
      {icon("huge", std::string(), 2147483648u, 2147483648u),
       "failed to create icon menu item: image of 2147483648x2147483648 is too large"},
  };
  for (const Case& c : cases) {
    const Json request = {{"x", 0}, {"y", 0}, {"items", {item("hvctx-ok"), item("hvctx-i", {{"icon", c.icon}})}}};
    auto reply = show(request);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value(), c.error);
    EXPECT_FALSE(script().open_popup().has_value());
  }
}

TEST_F(ContextMenuTest, AnIconOfNoPixelsAndNoBytesPassesTheByteCount) {
  start();
  make_window("chart-a");
  const Json request = {{"x", 0}, {"y", 0}, {"items", {item("hvctx-i", {{"icon", icon("empty", std::string(), 0, 0)}})}}};
  auto reply = show(request);
  ASSERT_TRUE(reply.ok) << reply.json;
  ASSERT_TRUE(popup_item("hvctx-i").icon.has_value());
  EXPECT_EQ(popup_item("hvctx-i").icon->width, 0u);
}

TEST_F(ContextMenuTest, ClicksComeBackThroughTheOwnerAndDismissalSendsNothing) {
  start();
  make_window("chart-a");
  make_window("chart-b");
  const Json request = {{"x", 0}, {"y", 0}, {"items", {item("hvctx-copy"), item("zoom_in")}}};
  ASSERT_TRUE(show(request).ok);
  settle();
  EXPECT_TRUE(clicks("chart-a").empty());  // shown and not chosen: nothing is sent

  ASSERT_TRUE(script().click_popup_item("hvctx-copy").has_value());
  settle();
  const std::vector<Json> one = {Json{{"id", "hvctx-copy"}}};
  EXPECT_EQ(clicks("chart-a"), one);
  EXPECT_EQ(clicks("chart-b"), one);  // every page hears it

  // An id without the prefix is an application menu id: "zoom_in" runs the page's menu action.
  ASSERT_TRUE(show(request).ok);
  ASSERT_TRUE(app().window("chart-a")->set_focus().has_value());
  ASSERT_TRUE(script().click_popup_item("zoom_in").has_value());
  settle();
  EXPECT_EQ(clicks("chart-a").size(), 1u);
  EXPECT_EQ(app().window("chart-a")->state()->eval_log.size(), 1u);

  // A poisoned owner record: the menu still shows, and a click counts as having no owner.
  state()->context_menu_owner.poison();
  ASSERT_TRUE(show(request, "chart-b").ok);
  ASSERT_TRUE(script().click_popup_item("hvctx-copy").has_value());
  settle();
  EXPECT_EQ(clicks("chart-b").size(), 2u);
  state()->context_menu_owner.clear_poison();

  // The owner closes before the click: another window carries it.
  ASSERT_TRUE(show(request).ok);
  ASSERT_TRUE(app().window("chart-a")->destroy().has_value());
  settle();
  script().click_menu_item("hvctx-copy", "chart-a");
  settle();
  EXPECT_EQ(clicks("chart-b").size(), 3u);
}

}  // namespace
}  // namespace pelnor
