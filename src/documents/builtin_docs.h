#pragma once
// Documents compiled into the program and the values made from them on first use: the
// recipes catalogue and its guide text, and the PowerPoint add-in channels. Each accessor
// builds its value once (other threads asking meanwhile wait) and hands out the same
// read-only value until the process ends. A built-in document that does not parse is a
// defect of the build: its first use writes the document's message and exits with 101.
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "documents/chart_settings_catalog.h"
#include "documents/office_channels.h"

namespace pelnor::documents {

// A process-wide value built on its first use, exactly once.
template <class T>
class FirstUse {
 public:
  explicit FirstUse(std::function<T()> build) : build_(std::move(build)) {}
  const T& get() {
    std::call_once(once_, [this] { value_.emplace(build_()); });
    return *value_;
  }

 private:
  std::function<T()> build_;
  std::once_flag once_;
  std::optional<T> value_;
};

// The exit status of a build defect found at run time.
inline constexpr int kBuiltinDocumentExit = 101;

// Writes "<message>: <reason>" to stderr and exits with 101.
[[noreturn]] void builtin_document_failed(std::string_view message, std::string_view reason);

// The raw bytes of the built-in documents.
std::string_view builtin_recipes_json();
std::string_view builtin_pptx_channels_json();
std::string_view builtin_settings_json();
std::string_view builtin_project_tools_json();

// The chart-settings catalogue, rows in document order.
const SettingsFile& chart_settings_policy();

// The project tool document: "generated", "instructions", "tools", "office_tools",
// "workspace_tools" and "editor_tools".
const base::json::Json& builtin_project_tools();

// The recipes catalogue: the list of recipe objects, in document order.
const base::json::Json& builtin_recipes();

// The recipes guide of a recipe list: a fixed introduction, then one section per category
// ("finance", "customers", "market", "operations") listing its recipes in list order.
std::string recipes_markdown(const base::json::Json& recipes);
// The guide of the built-in catalogue, built once.
const std::string& builtin_recipes_markdown();

// The channels of the PowerPoint add-in, ordered by channel key.
const OfficeChannelTable& builtin_pptx_channels();

// The key of the channel whose origin equals `origin`, ASCII case-insensitively.
std::optional<std::string> office_channel_for_origin(const OfficeChannelTable& table, std::string_view origin);

}  // namespace pelnor::documents
