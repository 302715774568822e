#pragma once
// The user's sets of chart defaults on disk: chart-templates.json in the app data folder, with
// the bookkeeping of the sync (owner, changed and removed ids), one stash file per account that
// is not signed in ("chart-templates-<user id>.json"), the store lock and the change counter.
// Every read-change-write happens under `chart_templates_lock()`, which is never held across a
// network request.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"
#include "base/sync.h"
#include "templates/chart_template_list.h"

namespace pelnor::templates {

struct ChartTemplatesStore {
  uint32_t version = 0;  // written as 1
  std::optional<std::string> default_id;
  bool seeded = false;
  std::vector<ChartTemplate> templates;
  std::optional<uint64_t> owner_id;
  std::vector<std::string> dirty_ids;
  std::vector<std::string> deleted_ids;
  bool operator==(const ChartTemplatesStore&) const = default;
};

// A repeated member, a member of the wrong kind, a null thumbnail or a set without id or name
// makes the whole store unreadable.
base::Result<ChartTemplatesStore> json_read(base::json::Source& in, base::json::Tag<ChartTemplatesStore>);

// The store when there is no file: version 1, nothing else.
ChartTemplatesStore chart_templates_store_empty();

// The file's text: 2-space pretty, the seven members always and in their order, the sets in
// their command form (thumbnail left out when empty), no final line feed.
std::string chart_templates_store_text(const ChartTemplatesStore& store);

// The store file as one operation holds it under the lock: where it lies, what it held, and
// why it could not be read when it exists but does not read (it is then kept aside, once,
// before the first write replaces it).
struct StoreFile {
  std::filesystem::path path;
  ChartTemplatesStore store;
  std::optional<std::string> unreadable;

  // Never fails: a missing file is the empty store, an unreadable one too (with `unreadable`).
  // Every style is normalised.
  static StoreFile read(const std::filesystem::path& path);
  // Sets `version` to 1 and replaces the file atomically, keeping an unreadable one aside
  // first; "Could not store chart templates: <reason>".
  base::Status write();
};

// The app data folder (created when missing) joined with "chart-templates.json"; the app data
// folder's own error text, or "Could not store chart templates: <reason>".
base::Result<std::filesystem::path> chart_templates_store_path();
// The stash file of an account, beside the store.
std::filesystem::path chart_templates_stash_path(const std::filesystem::path& store_path, uint64_t user_id);

ChartTemplatesStore chart_templates_store_read(const std::filesystem::path& path);
base::Status chart_templates_store_write(const std::filesystem::path& path, ChartTemplatesStore& store);

// The lock around every use of the store file. A holder that failed leaves it poisoned; it is
// taken all the same.
struct ChartTemplatesLockTag {};
base::Guarded<ChartTemplatesLockTag>& chart_templates_lock();
// Increased by every command right before it writes the store.
std::atomic<uint64_t>& chart_templates_changes();

// The store, read under the lock.
base::Result<ChartTemplatesStore> chart_templates_load();

void chart_templates_mark_dirty(ChartTemplatesStore& store, std::string_view id);
// Something removed, or some existing set changed, since the last sync.
bool chart_templates_has_pending(const ChartTemplatesStore& store);
// The store becomes the user's: owner set, every set marked dirty in list order.
void chart_templates_claim(ChartTemplatesStore& store, uint64_t user_id);

enum class OwnerSwitch { changed, unchanged };
// Makes the file (just read, lock held) the user's store: claims an unowned store; stashes
// another account's store as "chart-templates-<owner>.json" and brings in the user's stash or an
// empty store. Errors: the write errors of the stash or the store.
base::Result<OwnerSwitch> chart_templates_switch_owner(StoreFile& file, uint64_t user_id);

// The thumbnail kept for a set: trimmed SVG text of 4 to 200,000 bytes beginning with "<svg"
// and free of "<script" in any letter case; otherwise the empty text.
std::string chart_thumbnail_sanitize(std::string_view text);

// Names of sets: trimmed, then cut to 80 characters.
inline constexpr std::size_t kChartTemplateNameChars = 80;
std::string chart_template_name(std::string_view name);
// Two names clash when, trimmed, they are equal with A-Z folded.
bool chart_template_names_clash(std::string_view a, std::string_view b);

}  // namespace pelnor::templates
