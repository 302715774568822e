// The permission table of the Hub's pages, run through the shell's admission test.
#include <gtest/gtest.h>

#include <map>

#include "app/permissions.h"

using namespace pelnor::app;

namespace pelnor {
namespace {

// A fixed id that gives the labels below the prefix-plus-id form which the patterns chart-* and
// popover-* match.
constexpr const char* kUuid = "0b8f4c1e-3f7a-4d8e-9c51-2a6b7d9e0f13";

// One call put to the admission test: the command, the label of the calling window, whether the
// call comes from the app's own pages, and the expected verdict.
struct Case {
  std::string name;
  std::string window;
  bool local;
  bool admitted;
};

// The refused labels mark the edges of the patterns: "mainx" and "presenter2" fail because main
// and presenter carry no wildcard, "Main" fails because case counts, and an empty label matches
// nothing.
TEST(Admission, TableOfCalls) {
  const std::string chart = std::string("chart-") + kUuid;
  // This label also starts with "chart-", so chart-* covers it and it needs no pattern of its own.
  const std::string renderer = std::string("chart-file-") + kUuid;
  const std::string panel = std::string("popover-control-panel-") + kUuid;
  const Case cases[] = {
      {"plugin:window|minimize", "main", true, true},
      {"plugin:window|set_size", "main", true, false},
      {"plugin:window|show", "main", true, false},
      {"plugin:window|create", "main", true, false},
      {"plugin:window|minimize", chart, true, true},
      {"plugin:window|minimize", renderer, true, true},
      {"plugin:window|set_size", renderer, true, false},
      {"plugin:window|minimize", panel, true, true},
      {"plugin:window|minimize", "presenter", true, true},
      {"plugin:window|minimize", "mainx", true, false},
      {"plugin:window|minimize", "presenter2", true, false},
      {"plugin:window|minimize", "Main", true, false},
      {"plugin:window|minimize", "", true, false},
      {"plugin:process|restart", "main", true, true},
      {"plugin:process|exit", "main", true, false},
      {"plugin:dialog|open", "main", true, false},
      {"plugin:dialog|save", chart, true, false},
      {"plugin:dialog|message", panel, true, false},
      {"plugin:dialog|confirm", "presenter", true, false},
      {"plugin:window|minimize|x", "main", true, false},
      {"plugin:Window|minimize", "main", true, false},
      {"plugin:resources|close", "main", true, true},
      {"plugin:window|close", "main", true, true},
      {"plugin:store|get", "main", true, true},
      {"plugin:app|shell_version", "main", true, true},
      {"plugin:updater|check", "main", true, true},
      {"plugin:drag|start_drag", chart, true, true},
      {"plugin:webview|create_webview_window", "main", true, false},
      {"plugin:app|app_hide", "main", true, false},
      // Another origin: refused for platform and own commands alike.
      {"plugin:window|minimize", "main", false, false},
      {"feature_flags", "main", false, false},
      // Own commands from the Hub's pages go to the command handler without a table.
      {"feature_flags", "main", true, true},
      {"no_such_command", "anything", true, true},
  };
  const platform::PermissionTable& table = permission_table();
  for (const Case& c : cases) {
    // The label is passed twice, as window and as webview. The entries list no webviews, so a
    // platform command is admitted through its window label.
    EXPECT_EQ(platform::admitted(table, c.name, c.window, c.window, c.local), c.admitted)
        << c.name << " from " << c.window << (c.local ? "" : " (remote)");
  }
  // The refusal text repeats the full command name, including the "plugin:" lead.
  EXPECT_EQ(platform::not_allowed_message("plugin:window|set_size"),
            "Command plugin:window|set_size not allowed by ACL");
}

// Adding or removing a platform command means changing the total and its family count together:
// 8+1+4+5+22+8+1+1+14+12+4+4+34 = 118.
TEST(Admission, HundredEighteenCommandsInThirteenFamilies) {
  const platform::PermissionTable& table = permission_table();
  EXPECT_EQ(table.size(), 118u);
  // With no deny entries, a refused platform command in the table above is refused for lack of a
  // matching allow entry, not because a deny entry overrides one.
  EXPECT_TRUE(table.denied.empty());
  std::map<std::string, std::size_t> per_family;
  for (const auto& [name, entries] : table.allowed) {
    auto parsed = platform::parse_platform_command(name);
    // Fatal on failure, because the parsed value is dereferenced on the next line.
    ASSERT_TRUE(parsed.has_value()) << name;
    ++per_family[std::string(parsed->family)];
    // Exactly one entry per command; the size must hold before entries[0] is read.
    ASSERT_EQ(entries.size(), 1u) << name;
    // Vector equality compares order too, so the patterns must stay in this sorted order.
    EXPECT_EQ(entries[0].windows, (std::vector<std::string>{"chart-*", "main", "popover-*", "presenter"}));
    EXPECT_TRUE(entries[0].webviews.empty());
    // Matches the remote row above, where minimize from main is refused once the call is not
    // local.
    EXPECT_TRUE(entries[0].local_only);
  }
  const std::map<std::string, std::size_t> expected = {
      {"app", 8},   {"drag", 1},    {"event", 4},  {"image", 5},   {"menu", 22},   {"path", 8},   {"process", 1},
      {"resources", 1}, {"store", 14}, {"tray", 12}, {"updater", 4}, {"webview", 4}, {"window", 34},
  };
  EXPECT_EQ(per_family, expected);
}

}  // namespace
}  // namespace pelnor
