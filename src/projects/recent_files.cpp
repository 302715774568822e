/*
 * Keeps the list of recent files in memory and on disk in step. Operations on a RecentList start
 * with recent_entries_loaded, which fills it from the store once; recent_push then edits that
 * vector and writes the whole list back. Lookups strip the prefix from a preview reference and
 * match the rest against entry ids, and recent_entry_resolve goes on to the workspace store when
 * nothing matches. Load and save problems are not reported to callers, who go on with the list in
 * memory.
 */
#include "projects/recent_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/app_paths.h"
#include "base/crypto.h"
#include "base/encode.h"
#include "base/fs.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

namespace json = base::json;

namespace {
constexpr std::uint64_t kMaxRecentBytes = 16ull << 20;

std::optional<std::filesystem::path> recent_store_path() {
  auto dir = app::app_data_dir();
  if (!dir) return std::nullopt;
  return *dir / "recent-presentations.json";
}
}  // namespace

base::Result<GoogleDeck> json_read(json::Source& in, json::Tag<GoogleDeck>) {
  static const auto record = json::Record<GoogleDeck>("GoogleDeck")
                                 .required("title", &GoogleDeck::title)
                                 .optional("document", &GoogleDeck::document);
  return record.read(in);
}

base::Result<RecentEntry> json_read(json::Source& in, json::Tag<RecentEntry>) {
  static const auto record = json::Record<RecentEntry>("RecentEntry")
                                 .required("id", &RecentEntry::id)
                                 .required("path", &RecentEntry::path)
                                 .required("opened_at_ms", &RecentEntry::opened_at_ms)
                                 .optional("google", &RecentEntry::google);
  return record.read(in);
}

std::string recent_entries_to_text(const std::vector<RecentEntry>& entries) {
  json::OrderedJson doc = json::OrderedJson::array();
  for (const auto& e : entries) {
    json::OrderedJson item = json::OrderedJson::object();
    item["id"] = e.id;
    item["path"] = e.path;
    item["opened_at_ms"] = e.opened_at_ms;
    if (e.google) {
      json::OrderedJson google = json::OrderedJson::object();
      google["title"] = e.google->title;
      // Written only when true; without the key, the reader leaves the member at its default,
      // false.
      if (e.google->document) google["document"] = true;
      item["google"] = std::move(google);
    }
    doc.push_back(std::move(item));
  }
  return json::write(doc, json::Style::pretty);
}

base::Result<std::vector<RecentEntry>> recent_entries_from_text(std::string_view text) {
  return json::read_text<std::vector<RecentEntry>>(text);
}

std::string sha256_hex(std::string_view text) {
  const auto digest = base::sha256(text);
  // Five of the 32 digest bytes give the 10 digits; the cast is there because hex_encode takes a
  // text view.
  return base::hex_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), 5));
}

std::vector<RecentEntry>& recent_entries_loaded(RecentList& list) {
  if (list) return *list;
  // From here the list counts as loaded, whatever happens below. A failed read therefore leaves an
  // empty list and is not tried again for this RecentList. The reference returned points into
  // `list` and lasts until that is reset.
  list.emplace();
  auto path = recent_store_path();
  if (!path) return *list;
  auto text = base::read_file_if_exists(*path, kMaxRecentBytes);
  if (!text) {
    // Unreadable as a whole (no access, an I/O error, too large): kept aside as well.
    (void)base::keep_aside(*path, "workspaces", text.error());
    return *list;
  }
  if (!*text) return *list;
  auto entries = recent_entries_from_text(**text);
  if (!entries) {
    // Keep the old list beside the store instead of letting the next push erase it.
    (void)base::keep_aside(*path, "workspaces", entries.error());
    return *list;
  }
  *list = std::move(*entries);
  return *list;
}

void recent_store_save(const std::vector<RecentEntry>& entries) {
  auto path = recent_store_path();
  // Saving is best effort: without an app data folder nothing is written, and the list in memory
  // still holds the change.
  if (!path) return;
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  (void)base::write_file_atomic(*path, recent_entries_to_text(entries));
}

void recent_push(RecentList& list, RecentEntry entry) {
  auto& entries = recent_entries_loaded(list);
  // Removing the entry with the same id first moves a reopened file to the front instead of
  // listing it twice: pushing c onto a, b, c gives c, a, b. This reads entry.id, so it must come
  // before the move below.
  std::erase_if(entries, [&](const RecentEntry& e) { return e.id == entry.id; });
  entries.insert(entries.begin(), std::move(entry));
  // The oldest entries are at the back, so a thirteenth entry pushes out the one opened longest
  // ago.
  if (entries.size() > kRecentLimit) entries.resize(kRecentLimit);
  recent_store_save(entries);
}

void recent_add_path(RecentList& list, std::string id, std::string path, int64_t now_ms) {
  // Without a Google part, recent_find_by_ref gives none for this entry, while
  // recent_entry_resolve still returns its path.
  recent_push(list, RecentEntry{std::move(id), std::move(path), now_ms, std::nullopt});
}

std::string_view recent_ref_key(std::string_view reference) {
  for (std::string_view prefix : {"pptx-file:", "gslides:", "gdocs:"}) {
    // Returns at the first match, so "gslides:abc" gives "abc" and "gslides:gdocs:x" gives
    // "gdocs:x". The result is a view into the caller's text.
    if (reference.starts_with(prefix)) return reference.substr(prefix.size());
  }
  return reference;
}

std::optional<RecentGoogleRef> recent_find_by_ref(RecentList& list, std::string_view reference) {
  const auto key = recent_ref_key(reference);
  const auto& entries = recent_entries_loaded(list);
  auto it = std::ranges::find_if(entries, [&](const RecentEntry& e) { return e.id == key; });
  // An entry for a local file gives none too, even when its id matches.
  if (it == entries.end() || !it->google) return std::nullopt;
  return RecentGoogleRef{it->id, it->google->title, it->google->document};
}

base::Result<std::string> recent_entry_resolve(RecentList& list, std::string_view reference, WorkspaceStore& store) {
  const auto key = recent_ref_key(reference);
  const auto& entries = recent_entries_loaded(list);
  auto it = std::ranges::find_if(entries, [&](const RecentEntry& e) { return e.id == key; });
  if (it != entries.end()) return it->path;
  // Reached only when the recent list has no match. The caller already holds the lock of the
  // list's state, so the order is that lock first, then the store's; taking them the other way
  // round elsewhere could deadlock. The guard must live until the path is copied out.
  auto guard = BASE_TRY(store.lock());
  const auto& opened = guard->project_opened_files;
  if (auto found = opened.find(std::string(key)); found != opened.end()) return found->second;
  return base::fail("That file is not in Recent files.");
}

}  // namespace pelnor::projects
