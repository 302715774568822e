/*
 * Works out folders and names from environment variables, with eval_home_override() as the switch
 * that most of the other functions consult first. When it yields a folder, data paths are built
 * below it and the instance gets a name; otherwise the user's home or XDG location applies.
 * Nothing is cached and no folder is created or checked for existence here.
 */
#include "app/app_paths.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace pelnor::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDisplayProductName = "Pelnor";
// The same text as kIdentifier in app_config.h. Changing it points the program at a different
// folder, leaving existing data behind.
constexpr std::string_view kAppDataFolderName = "com.pelnor.app";

// A variable's value; unset, or set to text that is not valid UTF-8, gives nothing.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// The trimmed value; empty after trimming counts as unset.
std::optional<std::string> env_trimmed(const char* name) {
  auto value = env_text(name);
  if (!value) return std::nullopt;
  std::string trimmed(base::trim(*value));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// The last component of a path, ignoring trailing separators and "." components.
std::optional<std::string> last_component(const fs::path& path) {
  // "/tmp/run1/" gives "run1", since the trailing slash yields an empty part that is skipped. "/"
  // and "." have no name to give, and a path ending in ".." is refused because its real folder
  // name is unknown without resolving it.
  std::optional<std::string> last;
  for (const auto& part : path.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    last = name;
  }
  if (!last || *last == "..") return std::nullopt;
  return last;
}

}  // namespace

std::optional<fs::path> eval_home_override() {
  const auto flag = env_text("HALVESTROM_EVAL");
  // The flag is compared untrimmed, so " 1" or "true" leaves evaluation mode off; so does a blank
  // home.
  if (!flag || *flag != "1") return std::nullopt;
  auto home = env_trimmed("HALVESTROM_HOME");
  if (!home) return std::nullopt;
  return fs::path(*home);
}

base::Result<fs::path> user_home_dir() {
  if (auto home = env_trimmed("HOME")) return fs::path(*home);
  if (auto profile = env_trimmed("USERPROFILE")) return fs::path(*profile);
  return base::fail("neither HOME nor USERPROFILE is set");
}

base::Result<fs::path> product_home_dir() {
  if (auto eval = eval_home_override()) return *eval;
  // The error of user_home_dir() is passed on unchanged.
  return BASE_TRY(user_home_dir()) / ".pelnor";
}

base::Result<fs::path> app_data_dir() {
  if (auto eval = eval_home_override()) return *eval / "app-data";
  // The XDG rules: an absolute XDG_DATA_HOME, else ~/.local/share.
  if (auto xdg = env_text("XDG_DATA_HOME"); xdg && xdg->starts_with('/')) return fs::path(*xdg) / kAppDataFolderName;
  // HOME is used as it stands, untrimmed and without the USERPROFILE fallback of user_home_dir().
  auto home = env_text("HOME");
  if (!home || home->empty()) return base::fail("neither XDG_DATA_HOME nor HOME is set");
  return fs::path(*home) / ".local" / "share" / kAppDataFolderName;
}

std::string store_file_path() {
  // Must stay the same folder as app_data_dir() gives in evaluation mode, or the store would part
  // from the other data.
  if (auto eval = eval_home_override()) return base::utf8_lossy((*eval / "app-data" / "hv-store.json").string());
  return "hv-store.json";
}

std::optional<std::string> instance_name() {
  // Outside evaluation mode HALVESTROM_INSTANCE has no effect. Inside it, a home of /tmp/run1 with
  // no name set gives "run1", shown as "Pelnor (run1)".
  const auto eval = eval_home_override();
  if (!eval) return std::nullopt;
  if (auto name = env_trimmed("HALVESTROM_INSTANCE")) return name;
  return last_component(*eval);
}

std::string product_display_name() {
  const auto instance = instance_name();
  if (!instance) return std::string(kDisplayProductName);
  return std::string(kDisplayProductName) + " (" + *instance + ")";
}

nlohmann::json store_file() { return store_file_path(); }

nlohmann::json hub_instance_name() {
  auto name = instance_name();
  return name ? nlohmann::json(*name) : nlohmann::json(nullptr);
}

}  // namespace pelnor::app
