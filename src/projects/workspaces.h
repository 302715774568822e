#pragma once
// The workspace store: the user's projects and the summaries of their conversations, one
// process-wide document kept in memory behind one lock, read from `workspaces.json` in the app
// data folder on first use and written back whole (atomically) after every change.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/json_record.h"
#include "base/result.h"
#include "base/sync.h"

namespace pelnor::projects {

struct GoogleFile {
  std::string preview_ref;
  std::string title;
};

struct Workspace {
  std::string id;
  std::string name;
  std::string root;  // canonical absolute folder, as text
  int64_t added_at_ms = 0;
  std::vector<GoogleFile> google_files;
  std::optional<std::string> project_id;  // the linked Hub project
};

struct ConversationSummary {
  std::string id;
  std::string workspace_id;
  std::string title;
  int64_t updated_at_ms = 0;
  std::optional<std::string> kind;  // "mcp" for a project's tool-call log
  std::optional<std::string> merged_into;
};

struct Index {
  std::vector<Workspace> workspaces;
  std::vector<ConversationSummary> conversations;
};

base::Result<GoogleFile> json_read(base::json::Source& in, base::json::Tag<GoogleFile>);
base::Result<Workspace> json_read(base::json::Source& in, base::json::Tag<Workspace>);
base::Result<ConversationSummary> json_read(base::json::Source& in, base::json::Tag<ConversationSummary>);
base::Result<Index> json_read(base::json::Source& in, base::json::Tag<Index>);

// The project with that id, or nothing.
Workspace* workspace_find(Index& index, std::string_view id);
const Workspace* workspace_find(const Index& index, std::string_view id);

// The stored forms: `workspaces.json` text, and the reader of it.
std::string workspaces_to_text(const Index& index);
base::Result<Index> workspaces_from_text(std::string_view text);
// The summary as the pages see it (keys sorted, absent members left out).
base::json::Json conversation_summary_json(const ConversationSummary& summary);

// What the store's lock guards.
struct WorkspaceData {
  bool loaded = false;
  // The app data folder the index was read from (none when there is none): a store asked for
  // under another folder (a Hub of another home in the same process) reads that folder's file.
  std::optional<std::filesystem::path> loaded_from;
  Index index;
  // File id -> path of project documents opened in the Hub; memory only, never shrinks.
  std::map<std::string, std::string> project_opened_files;
};

inline constexpr std::string_view kWorkspaceLockPoisoned = "workspace store lock poisoned";

class WorkspaceStore {
 public:
  using Guard = base::Guarded<WorkspaceData>::Guard;

  explicit WorkspaceStore(base::Clock& clock = base::real_clock()) : clock_(clock) {}

  // The lock with the store loaded from the app data folder (`workspaces_ensure_loaded`), read
  // again when that folder has changed since, or "workspace store lock poisoned".
  base::Result<Guard> lock();
  // Writes the whole index to `workspaces.json` (`workspaces_save`); the caller holds the lock.
  base::Status save(const Index& index);

  base::Clock& clock() const { return clock_; }
  int64_t now_ms() const { return clock_.unix_ms(); }
  // Test hook: marks the lock poisoned.
  void poison_for_tests();

 private:
  void ensure_loaded(WorkspaceData& data);

  base::Clock& clock_;
  base::Guarded<WorkspaceData> data_{"workspace store"};
};

// The process-wide store.
WorkspaceStore& workspace_store();

// 10 lower-case hex digits, drawn again while it names a project or conversation of `index`.
std::string workspace_new_id(const Index* index = nullptr);

// Whether another project (not `except_id`) has the name, trimmed and ASCII case folded.
bool workspace_name_taken(const std::vector<Workspace>& workspaces, std::string_view candidate,
                          std::optional<std::string_view> except_id = std::nullopt);
// A user's name trimmed and cut to 80 characters; none when empty.
std::optional<std::string> workspace_clean_name(std::string_view name);

bool is_google_file_ref(std::string_view text);

// Whether `root` is a leading part of `path` by whole components.
bool project_holds_path(std::string_view root, std::string_view path);
// The position of the innermost project holding `path` (most components; the later on a tie).
std::optional<std::size_t> innermost_project(const std::vector<Workspace>& workspaces, std::string_view path);


// Roots of every project, in store order (empty when the lock is poisoned).
std::vector<std::string> workspace_roots(WorkspaceStore& store = workspace_store());
// The Hub project id of the innermost project holding `path` (canonicalised first).
std::optional<std::string> workspace_lookup(std::string_view path, WorkspaceStore& store = workspace_store());

inline constexpr std::string_view kWorkspaceGone = "That workspace is no longer in Hub.";

// A copy of the project's folder, or "That workspace is no longer in Hub.".
base::Result<std::string> workspace_root(std::string_view workspace_id, WorkspaceStore& store = workspace_store());

}  // namespace pelnor::projects
