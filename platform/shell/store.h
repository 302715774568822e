#pragma once
// The settings store: a JSON object file of key-value pairs ("hv-store.json" in the app data folder),
// read by native code and by pages through the store commands. Files are written 0600 by atomic
// replace; a file that cannot be read is renamed aside and reported, never replaced by an empty one.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/types.h"

namespace pelnor::platform {

class SettingsStore {
 public:
  // Opens the store at `path`, loading the file when it exists. An unreadable or malformed file is
  // renamed to "<name>.unreadable-<unix ms>" and the store starts from its defaults; `load_report()` tells what happened.
  static std::shared_ptr<SettingsStore> open(std::filesystem::path path, base::json::Json defaults = base::json::Json::object(),
                                             bool autosave = true);

  const std::filesystem::path& path() const { return path_; }
  // The text of a failed load (the file was kept aside), or nothing.
  std::optional<std::string> load_report() const;

  std::optional<base::json::Json> get(std::string_view key) const;
  base::Status set(std::string key, base::json::Json value);
  bool has(std::string_view key) const;
  // True when the key was there.
  base::Result<bool> remove(std::string_view key);
  std::vector<std::string> keys() const;
  std::vector<base::json::Json> values() const;
  std::vector<std::pair<std::string, base::json::Json>> entries() const;
  std::size_t length() const;
  base::Status clear();
  // Back to the defaults given at opening.
  base::Status reset();
  // Rereads the file (an unreadable one is kept aside as at opening, and the error returned).
  base::Status reload();
  base::Status save() const;

  // Test hook: make the next `count` writes fail with `text` (a full disk, a read-only folder).
  void fail_writes(std::string text, int count = 1);

 private:
  SettingsStore(std::filesystem::path path, base::json::Json defaults, bool autosave);
  base::Status load_locked();
  base::Status save_locked() const;
  base::Status changed_locked();

  std::filesystem::path path_;
  base::json::Json defaults_;
  bool autosave_;
  mutable std::mutex mutex_;
  std::map<std::string, base::json::Json> entries_;
  std::optional<std::string> load_report_;
  mutable std::optional<std::string> write_fault_;
  mutable int write_fault_count_ = 0;
};

// The store commands of the pages, by command name ("load", "get", "set", ... 14 in all).
// Stores are opened by path relative to the app data folder and addressed by resource id.
class StoreRegistry {
 public:
  explicit StoreRegistry(std::filesystem::path base_dir);

  // Runs one store command with its JSON arguments; the result is the command's JSON answer.
  base::Result<base::json::Json> command(std::string_view name, const base::json::Json& args);
  // Opens (or returns the open) store for a path relative to the base folder.
  base::Result<std::shared_ptr<SettingsStore>> store(std::string_view relative_path);
  // Releases a resource id (resources `close`).
  bool close(std::uint64_t rid);

  static const std::vector<std::string>& command_names();

 private:
  base::Result<std::filesystem::path> resolve(std::string_view relative_path) const;
  base::Result<std::shared_ptr<SettingsStore>> by_rid(const base::json::Json& args) const;

  std::filesystem::path base_dir_;
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, std::shared_ptr<SettingsStore>> by_path_;
  std::map<std::uint64_t, std::shared_ptr<SettingsStore>> by_rid_;
  std::uint64_t next_rid_ = 1;
};

// Writes `bytes` to `path` by atomic replace (temporary file beside it, fsync, rename), mode 0600.
base::Status write_private_file(const std::filesystem::path& path, std::string_view bytes);

// Renames an unreadable file aside ("<name>.unreadable-<unix ms>") and returns the new path.
base::Result<std::filesystem::path> keep_aside(const std::filesystem::path& path);

}  // namespace pelnor::platform
