/*
 * Holds JSON settings in memory, backed by one file for each store, and answers the pages' store
 * commands. A SettingsStore guards its entries with its own mutex; its methods ending in `_locked`
 * expect the caller to hold it. Each change goes through `changed_locked`, which with autosave
 * rewrites the whole file before the call returns. StoreRegistry shares one store for each
 * resolved path and gives out numeric ids: `load` or `get_store` must come first, since the other
 * commands find their store by that id.
 */
#include "platform/shell/store.h"

#include <cstdio>

#include <fmt/format.h>

#include "base/fs.h"
#include "base/json.h"
#include "base/log.h"
#include "platform/credentials.h"

namespace pelnor::platform {

using base::json::Json;

namespace fs = std::filesystem;

namespace {
// The read limit for a store file, 67,108,864 bytes. When a read fails, `load_locked` treats the
// file as unreadable and tries to move it aside.
constexpr std::uint64_t kStoreMaxBytes = 64ull * 1024 * 1024;
}  // namespace

base::Status write_private_file(const fs::path& path, std::string_view bytes) {
  // `create_parents` lets the first save succeed when the folder does not exist yet.
  return base::write_file_atomic(path, bytes, base::WriteOptions{.owner_only = true, .create_parents = true});
}

base::Result<fs::path> keep_aside(const fs::path& path) { return base::keep_aside(path, "shell", "unreadable"); }

// ---- SettingsStore -------------------------------------------------------------------------------------

SettingsStore::SettingsStore(fs::path path, Json defaults, bool autosave)
    : path_(std::move(path)), defaults_(std::move(defaults)), autosave_(autosave) {}

std::shared_ptr<SettingsStore> SettingsStore::open(fs::path path, Json defaults, bool autosave) {
  // Later code walks the defaults as key-value pairs, so anything but an object counts as no
  // defaults.
  if (!defaults.is_object()) defaults = Json::object();
  std::shared_ptr<SettingsStore> store(new SettingsStore(std::move(path), std::move(defaults), autosave));
  // `load_locked` needs the mutex held. Its status is dropped because a failed load still leaves a
  // usable store with the defaults, and the text stays in `load_report_`.
  std::lock_guard lock(store->mutex_);
  (void)store->load_locked();
  return store;
}

// Fills the entries with the defaults first, and replaces them only once the file has proved to be
// a JSON object. Each failure path therefore ends with the defaults in place, yet still returns an
// error, which `reload` passes on.
base::Status SettingsStore::load_locked() {
  entries_.clear();
  for (auto& [k, v] : defaults_.items()) entries_[k] = v;
  std::error_code ec;
  // No file is a normal first start: the defaults stand, and nothing is written until a change or
  // a save.
  if (!fs::exists(path_, ec)) return {};
  std::string problem;
  if (auto text = base::read_file(path_, kStoreMaxBytes); !text) {
    problem = text.error();
  } else {
    // The last argument turns exceptions off, so malformed text gives a discarded value, which is
    // tested next.
    Json doc = Json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
      problem = fmt::format("{} is not a JSON object", path_.string());
    } else {
      // The file replaces the defaults and is not merged with them: defaults {"a":1,"b":2} and a
      // file {"a":5} leave only a = 5.
      entries_.clear();
      for (auto& [k, v] : doc.items()) entries_[k] = v;
      return {};
    }
  }
  // Never overwrite what we could not read: move it aside and start from the defaults.
  auto aside = base::keep_aside(path_, "shell", problem);
  load_report_ = aside ? fmt::format("settings store unreadable ({}); kept as {}", problem, aside->string())
                       : fmt::format("settings store unreadable ({}); {}", problem, aside.error());
  if (!aside) base::log("shell", *load_report_);
  return base::fail(*load_report_);
}

std::optional<std::string> SettingsStore::load_report() const {
  std::lock_guard lock(mutex_);
  return load_report_;
}

base::Status SettingsStore::save_locked() const {
  // With a count of 2, two saves fail (2 to 1, then 1 to 0, which clears the fault) and the third
  // writes. A count of 0 or less is never counted down, so saves fail until `fail_writes` is
  // called again.
  if (write_fault_) {
    // Copied first, because the reset below may destroy the text.
    const std::string text = *write_fault_;
    if (write_fault_count_ > 0 && --write_fault_count_ == 0) write_fault_.reset();
    return base::fail(text);
  }
  // Rebuilt from all entries each time, so removed keys disappear from the file as well.
  Json doc = Json::object();
  for (auto& [k, v] : entries_) doc[k] = v;
  return write_private_file(path_, base::json::write(doc, base::json::Style::pretty));
}

// Called after the entries have changed. When the write fails the caller gets the error, but the
// new state stays in memory; without autosave it stays only there until `save`.
base::Status SettingsStore::changed_locked() { return autosave_ ? save_locked() : base::Status{}; }

std::optional<Json> SettingsStore::get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(std::string(key));
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

base::Status SettingsStore::set(std::string key, Json value) {
  std::lock_guard lock(mutex_);
  entries_[std::move(key)] = std::move(value);
  return changed_locked();
}

bool SettingsStore::has(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return entries_.contains(std::string(key));
}

base::Result<bool> SettingsStore::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  // Removing a missing key changes nothing, so it skips the write.
  if (entries_.erase(std::string(key)) == 0) return false;
  BASE_TRY_VOID(changed_locked());
  return true;
}

std::vector<std::string> SettingsStore::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& [k, v] : entries_) out.push_back(k);
  return out;
}

std::vector<Json> SettingsStore::values() const {
  std::lock_guard lock(mutex_);
  std::vector<Json> out;
  for (auto& [k, v] : entries_) out.push_back(v);
  return out;
}

std::vector<std::pair<std::string, Json>> SettingsStore::entries() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

std::size_t SettingsStore::length() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

// Leaves the store empty, without the defaults; `reset` is the call that restores them.
base::Status SettingsStore::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  return changed_locked();
}

base::Status SettingsStore::reset() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  for (auto& [k, v] : defaults_.items()) entries_[k] = v;
  return changed_locked();
}

// Changes not yet saved are lost, since the entries are rebuilt from the file or the defaults.
base::Status SettingsStore::reload() {
  std::lock_guard lock(mutex_);
  return load_locked();
}

base::Status SettingsStore::save() const {
  std::lock_guard lock(mutex_);
  return save_locked();
}

void SettingsStore::fail_writes(std::string text, int count) {
  std::lock_guard lock(mutex_);
  write_fault_ = std::move(text);
  write_fault_count_ = count;
}

// ---- StoreRegistry ---------------------------------------------------------------------------------------

StoreRegistry::StoreRegistry(fs::path base_dir) : base_dir_(std::move(base_dir)) {}

// `command` does not consult this list but compares names itself, so a new command must be added
// in both places.
const std::vector<std::string>& StoreRegistry::command_names() {
  static const std::vector<std::string> names = {"clear", "delete", "entries", "get",   "get_store", "has",  "keys",
                                                 "length", "load",  "reload",  "reset", "save",      "set", "values"};
  return names;
}

// Works on the text of the path alone, without looking at the disk: "sub/x.json" is accepted,
// "a/../x.json" is not.
base::Result<fs::path> StoreRegistry::resolve(std::string_view relative_path) const {
  const fs::path rel(relative_path);
  // Joining an absolute path to `base_dir_` would discard the base folder, so only relative ones
  // pass.
  bool ok = !relative_path.empty() && rel.is_relative();
  // Refusing "." also keeps "./x.json" and "x.json" from becoming two keys in `by_path_`, and so
  // two stores, for one file.
  for (const auto& part : rel) ok = ok && part != ".." && part != ".";
  // The secrets file lives in the same folder; pages never reach it through the store.
  ok = ok && rel.filename() != kCredentialsFileName;
  if (!ok) return base::fail(fmt::format("store path `{}` must be a relative path inside the app data folder", relative_path));
  return base_dir_ / rel;
}

base::Result<std::shared_ptr<SettingsStore>> StoreRegistry::store(std::string_view relative_path) {
  const fs::path path = BASE_TRY(resolve(relative_path));
  std::lock_guard lock(mutex_);
  // The lock is held through the opening, so two callers asking for the same path get one store
  // and the file is loaded once.
  auto& slot = by_path_[path];
  if (!slot) slot = SettingsStore::open(path);
  return slot;
}

// Drops only the id. The store stays in `by_path_` with its entries, and other ids for it go on
// working.
bool StoreRegistry::close(std::uint64_t rid) {
  std::lock_guard lock(mutex_);
  return by_rid_.erase(rid) > 0;
}

base::Result<std::shared_ptr<SettingsStore>> StoreRegistry::by_rid(const Json& args) const {
  const auto rid = args.is_object() && args.contains("rid") ? json_u64(args["rid"]) : std::nullopt;
  if (!rid) return base::fail("store command needs a resource id `rid`");
  std::lock_guard lock(mutex_);
  const auto it = by_rid_.find(*rid);
  if (it == by_rid_.end()) return base::fail("resource id is invalid or was closed");
  // The returned pointer shares ownership and is used after the registry's lock is released, so a
  // slow save in one store does not block commands on others.
  return it->second;
}

base::Result<Json> StoreRegistry::command(std::string_view name, const Json& args) {
  auto text_arg = [&](const char* key) -> base::Result<std::string> {
    if (!args.is_object() || !args.contains(key)) return base::fail(fmt::format("store command {} needs `{}`", name, key));
    if (!args[key].is_string()) return base::fail(fmt::format("store command {}: `{}` must be a string", name, key));
    return args[key].get<std::string>();
  };
  if (name == "load") {
    const std::string rel = BASE_TRY(text_arg("path"));
    const fs::path path = BASE_TRY(resolve(rel));
    Json defaults = Json::object();
    bool autosave = true;
    // `text_arg` has already failed for arguments that are not an object, so they can be searched
    // here without another check.
    if (args.contains("options") && args["options"].is_object()) {
      const Json& o = args["options"];
      if (o.contains("defaults") && o["defaults"].is_object()) defaults = o["defaults"];
      if (o.contains("autoSave") && o["autoSave"].is_boolean()) autosave = o["autoSave"].get<bool>();
    }
    std::lock_guard lock(mutex_);
    auto& slot = by_path_[path];
    // Defaults and autosave count only for the call that opens the store; a later `load` of the
    // same path gets the open store with its first options.
    if (!slot) slot = SettingsStore::open(path, defaults, autosave);
    // Each `load` takes a new id, even for an open store: two loads may give 1 and 2 for the same
    // one, and closing 1 leaves 2 valid.
    const std::uint64_t rid = next_rid_++;
    by_rid_[rid] = slot;
    return Json(rid);
  }
  if (name == "get_store") {
    const std::string rel = BASE_TRY(text_arg("path"));
    const fs::path path = BASE_TRY(resolve(rel));
    std::lock_guard lock(mutex_);
    const auto it = by_path_.find(path);
    // Answers null for a store that is not open, and does not open it.
    if (it == by_path_.end()) return Json(nullptr);
    for (auto& [rid, s] : by_rid_)
      if (s == it->second) return Json(rid);
    // Reached when the store has no id left, either because it was opened through `store` or
    // because its ids were closed.
    const std::uint64_t rid = next_rid_++;
    by_rid_[rid] = it->second;
    return Json(rid);
  }
  // From here on a valid `rid` is required, so an unknown command without one reports the missing
  // id, not the unknown name.
  auto s = BASE_TRY(by_rid(args));
  if (name == "set") {
    const std::string key = BASE_TRY(text_arg("key"));
    // A missing `value` is stored as null; the key then exists.
    BASE_TRY_VOID(s->set(key, args.value("value", Json(nullptr))));
    return Json(nullptr);
  }
  if (name == "get") {
    const std::string key = BASE_TRY(text_arg("key"));
    auto v = s->get(key);
    // The second element tells a stored null, [null, true], from a missing key, [null, false].
    return Json::array({v.value_or(Json(nullptr)), v.has_value()});
  }
  if (name == "has") return Json(s->has(BASE_TRY(text_arg("key"))));
  if (name == "delete") return Json(BASE_TRY(s->remove(BASE_TRY(text_arg("key")))));
  if (name == "clear") {
    BASE_TRY_VOID(s->clear());
    return Json(nullptr);
  }
  if (name == "reset") {
    BASE_TRY_VOID(s->reset());
    return Json(nullptr);
  }
  if (name == "keys") return Json(s->keys());
  if (name == "values") return Json(s->values());
  if (name == "entries") {
    Json out = Json::array();
    for (auto& [k, v] : s->entries()) out.push_back(Json::array({k, v}));
    return out;
  }
  if (name == "length") return Json(s->length());
  if (name == "reload") {
    BASE_TRY_VOID(s->reload());
    return Json(nullptr);
  }
  if (name == "save") {
    BASE_TRY_VOID(s->save());
    return Json(nullptr);
  }
  return base::fail(fmt::format("unknown store command {}", name));
}

}  // namespace pelnor::platform
