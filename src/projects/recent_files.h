#pragma once
// Recent files: the 12 documents opened last, newest first, kept in
// `recent-presentations.json` in the app data folder. The list lives in PresentationsState and
// every operation here runs with that state's lock held by the caller.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"

namespace pelnor::projects {

class WorkspaceStore;

struct GoogleDeck {
  std::string title;
  bool document = false;  // a Docs document rather than a Slides deck
};

struct RecentEntry {
  std::string id;
  std::string path;  // empty for a Google entry
  int64_t opened_at_ms = 0;
  std::optional<GoogleDeck> google;
};

inline constexpr std::size_t kRecentLimit = 12;

base::Result<GoogleDeck> json_read(base::json::Source& in, base::json::Tag<GoogleDeck>);
base::Result<RecentEntry> json_read(base::json::Source& in, base::json::Tag<RecentEntry>);

std::string recent_entries_to_text(const std::vector<RecentEntry>& entries);
base::Result<std::vector<RecentEntry>> recent_entries_from_text(std::string_view text);

// The short id of a text: the first 5 bytes of its SHA-256 as 10 lower-case hex digits.
std::string sha256_hex(std::string_view text);

// The Recent-files part of PresentationsState: absent until first loaded.
using RecentList = std::optional<std::vector<RecentEntry>>;

// Loads the list on first use; an unreadable file is kept aside and gives an empty list.
std::vector<RecentEntry>& recent_entries_loaded(RecentList& list);
void recent_store_save(const std::vector<RecentEntry>& entries);
void recent_push(RecentList& list, RecentEntry entry);
void recent_add_path(RecentList& list, std::string id, std::string path, int64_t now_ms);

struct RecentGoogleRef {
  std::string id;
  std::string title;
  bool document = false;
};
// The key of a preview reference: at most one of "pptx-file:", "gslides:", "gdocs:" removed.
std::string_view recent_ref_key(std::string_view reference);
std::optional<RecentGoogleRef> recent_find_by_ref(RecentList& list, std::string_view reference);
// The path of the entry, else of a project file opened in the Hub, else
// "That file is not in Recent files.". Takes the workspace store's lock.
base::Result<std::string> recent_entry_resolve(RecentList& list, std::string_view reference, WorkspaceStore& store);

}  // namespace pelnor::projects
