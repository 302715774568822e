/*
 * Holds the catalogue as plain data: a SettingsFile owns its SettingDef rows by value, and the
 * json_read overloads, told apart by their Tag, read either type from JSON.
 */
#pragma once
// The built-in chart-settings catalogue: one SettingDef per chart setting.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.h"

namespace pelnor::documents {

struct SettingDef {
  std::string id;
  std::string label;
  std::string type;  // not checked against a list
  bool templatable = false;
  // An empty optional differs from a limit of 0, here and in the length and item counts below, so
  // test for presence before using the number.
  std::optional<int64_t> min;
  std::optional<int64_t> max;
  std::optional<std::vector<std::string>> options;
  std::optional<std::map<std::string, std::string>> aliases;
  std::optional<uint64_t> max_length;
  std::optional<std::string> format;
  bool allow_empty = false;
  std::optional<uint64_t> min_items;
  std::optional<uint64_t> max_items;
  std::vector<std::string> mcp;
  bool operator==(const SettingDef&) const = default;
};

struct SettingsFile {
  std::vector<SettingDef> settings;
};

base::Result<SettingDef> json_read(base::json::Source& in, base::json::Tag<SettingDef>);
base::Result<SettingsFile> json_read(base::json::Source& in, base::json::Tag<SettingsFile>);

// The whole catalogue document.
base::Result<SettingsFile> read_settings_file(std::string_view text);

}  // namespace pelnor::documents
