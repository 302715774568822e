/*
 * Holds the index of projects and conversations behind one lock, loads it from disk on demand and
 * writes it back as JSON text. WorkspaceStore::lock runs ensure_loaded before handing out the
 * guard, so the data follows the current app data folder; save writes the index it is given and
 * takes no lock itself. The find and name helpers work on an index or list the caller already
 * holds, while workspace_roots, workspace_lookup and workspace_root take the lock themselves.
 * Paths are compared component by component, not as plain text.
 */
#include "projects/workspaces.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/app_paths.h"
#include "base/crypto.h"
#include "base/encode.h"
#include "base/fs.h"
#include "base/log.h"
#include "base/text.h"

namespace pelnor::projects {

namespace json = base::json;
using json::OrderedJson;

namespace {

// 256 MiB; a store over this limit counts as unreadable and is kept aside by ensure_loaded.
constexpr std::uint64_t kMaxStoreBytes = 256ull << 20;
constexpr std::string_view kStoreFile = "workspaces.json";

OrderedJson workspace_ordered(const Workspace& w) {
  OrderedJson out = OrderedJson::object();
  out["id"] = w.id;
  out["name"] = w.name;
  out["root"] = w.root;
  out["added_at_ms"] = w.added_at_ms;
  // An empty list and an absent project_id are left out rather than written as null; the reader
  // has both keys as optional.
  if (!w.google_files.empty()) {
    OrderedJson files = OrderedJson::array();
    for (const auto& f : w.google_files) {
      OrderedJson file = OrderedJson::object();
      file["preview_ref"] = f.preview_ref;
      file["title"] = f.title;
      files.push_back(std::move(file));
    }
    out["google_files"] = std::move(files);
  }
  if (w.project_id) out["project_id"] = *w.project_id;
  return out;
}

// One body for two JSON types: OrderedJson for the store file and json::Json for
// conversation_summary_json. A key added here appears in both.
template <class J>
J summary_value(const ConversationSummary& c) {
  J out = J::object();
  out["id"] = c.id;
  out["workspace_id"] = c.workspace_id;
  out["title"] = c.title;
  out["updated_at_ms"] = c.updated_at_ms;
  if (c.kind) out["kind"] = *c.kind;
  if (c.merged_into) out["merged_into"] = *c.merged_into;
  return out;
}

}  // namespace

base::Result<GoogleFile> json_read(json::Source& in, json::Tag<GoogleFile>) {
  static const auto record =
      json::Record<GoogleFile>("GoogleFile").required("preview_ref", &GoogleFile::preview_ref).required("title", &GoogleFile::title);
  return record.read(in);
}

base::Result<Workspace> json_read(json::Source& in, json::Tag<Workspace>) {
  static const auto record = json::Record<Workspace>("Workspace")
                                 .required("id", &Workspace::id)
                                 .required("name", &Workspace::name)
                                 .required("root", &Workspace::root)
                                 .required("added_at_ms", &Workspace::added_at_ms)
                                 .optional("google_files", &Workspace::google_files)
                                 .optional("project_id", &Workspace::project_id);
  return record.read(in);
}

base::Result<ConversationSummary> json_read(json::Source& in, json::Tag<ConversationSummary>) {
  static const auto record = json::Record<ConversationSummary>("ConversationSummary")
                                 .required("id", &ConversationSummary::id)
                                 .required("workspace_id", &ConversationSummary::workspace_id)
                                 .required("title", &ConversationSummary::title)
                                 .required("updated_at_ms", &ConversationSummary::updated_at_ms)
                                 .optional("kind", &ConversationSummary::kind)
                                 .optional("merged_into", &ConversationSummary::merged_into);
  return record.read(in);
}

base::Result<Index> json_read(json::Source& in, json::Tag<Index>) {
  // Both keys are required, so a store that lacks either one fails as a whole and is kept aside.
  static const auto record = json::Record<Index>("Index")
                                 .required("workspaces", &Index::workspaces)
                                 .required("conversations", &Index::conversations);
  return record.read(in);
}

std::string workspaces_to_text(const Index& index) {
  OrderedJson doc = OrderedJson::object();
  // Written even when empty, because the reader requires both arrays.
  doc["workspaces"] = OrderedJson::array();
  for (const auto& w : index.workspaces) doc["workspaces"].push_back(workspace_ordered(w));
  doc["conversations"] = OrderedJson::array();
  for (const auto& c : index.conversations) doc["conversations"].push_back(summary_value<OrderedJson>(c));
  // Only strings and integers: the writer cannot fail here.
  return json::write(doc, json::Style::pretty);
}

base::Result<Index> workspaces_from_text(std::string_view text) { return json::read_text<Index>(text); }

json::Json conversation_summary_json(const ConversationSummary& summary) {
  return summary_value<json::Json>(summary);
}

// ---- the store ----

base::Result<WorkspaceStore::Guard> WorkspaceStore::lock() {
  auto guard = data_.lock();
  // The lock fails once an earlier holder has left it by an exception, since the data may be half
  // changed.
  if (!guard) return base::fail(std::string(kWorkspaceLockPoisoned));
  ensure_loaded(**guard);
  // The lock passes to the caller and is held as long as the guard lives. Pointers and references
  // into the data must not be used after that.
  return std::move(*guard);
}

void WorkspaceStore::poison_for_tests() {
  try {
    auto guard = data_.lock_ignoring_poison();
    // Thrown while `guard` is alive, so unwinding releases the lock in the way that poisons it.
    // The catch keeps the exception inside, and ignoring poison above lets this run on a lock that
    // is already poisoned.
    throw 0;
  } catch (int) {
  }
}

void WorkspaceStore::ensure_loaded(WorkspaceData& data) {
  auto dir = app::app_data_dir();
  std::optional<std::filesystem::path> folder;
  if (dir) folder = std::move(*dir);
  // A load belongs to one folder and is repeated only when the app data folder changes, including
  // from some folder to none. A failed load counts as loaded too, so it is not tried again at
  // every lock.
  if (data.loaded && data.loaded_from == folder) return;
  if (data.loaded) data.project_opened_files.clear();  // another folder's files
  // Set before the read, with the index emptied, so that each early return below leaves an empty
  // index and not the one from the previous folder.
  data.loaded = true;
  data.loaded_from = folder;
  data.index = Index{};
  if (!folder) return;
  const auto path = *folder / kStoreFile;
  auto text = base::read_file_if_exists(path, kMaxStoreBytes);
  if (!text) {
    // A store that cannot be read at all (no access, an I/O error, too large) is kept too.
    (void)base::keep_aside(path, "workspaces", text.error(), clock_);
    return;
  }
  // No store file yet: the empty index stands and there is nothing to keep aside.
  if (!*text) return;
  auto index = workspaces_from_text(**text);
  if (!index) {
    // Keep what cannot be read; the next save would otherwise erase it.
    (void)base::keep_aside(path, "workspaces", index.error(), clock_);
    return;
  }
  data.index = std::move(*index);
}

base::Status WorkspaceStore::save(const Index& index) {
  // Writes only the index passed in and leaves the data in memory alone, so after a failure a
  // caller that has already changed the guarded index must deal with that change itself.
  const auto dir = BASE_TRY_CONTEXT(app::app_data_dir(), "No app data directory: ");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return base::fail(ec.message());
  auto written = base::write_file_atomic(dir / kStoreFile, workspaces_to_text(index));
  if (!written) {
    // The system's text alone: the part after the path.
    const std::string& message = written.error();
    const auto colon = message.rfind(": ");
    return base::fail(colon == std::string::npos ? message : message.substr(colon + 2));
  }
  return {};
}

WorkspaceStore& workspace_store() {
  // Built on the first call and shared by the whole process; functions that take a store use it as
  // their default.
  static WorkspaceStore store;
  return store;
}

// ---- ids and names ----

namespace {
uint64_t thread_number() {
  static std::atomic<uint64_t> next{1};
  // Threads get 1, 2, 3 and so on in the order they first ask, and each keeps its number for life.
  // The atomic counter keeps two threads from drawing the same one.
  thread_local const uint64_t mine = next.fetch_add(1);
  return mine;
}

bool id_in_use(const Index& index, std::string_view id) {
  // Projects and conversations share one set of ids, so a match in either list counts.
  return std::ranges::any_of(index.workspaces, [&](const auto& w) { return w.id == id; }) ||
         std::ranges::any_of(index.conversations, [&](const auto& c) { return c.id == id; });
}
}  // namespace

std::string workspace_new_id(const Index* index) {
  for (;;) {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 would give a negative count, which becomes 0.
    const auto nanos = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
    // Time and thread repeat within one clock tick; the random bytes keep ids apart.
    std::string seed = std::to_string(nanos) + "-ThreadId(" + std::to_string(thread_number()) + ")";
    seed += base::random_bytes(16);
    const auto digest = base::sha256(seed);
    std::string id = base::hex_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), 5));
    // Five bytes allow 2^40 ids, so a clash is rare but possible; with an index, the loop draws
    // again until the id is free. With a null index the first id is returned unchecked.
    if (index == nullptr || !id_in_use(*index, id)) return id;
  }
}

Workspace* workspace_find(Index& index, std::string_view id) {
  auto it = std::ranges::find_if(index.workspaces, [&](const Workspace& w) { return w.id == id; });
  // The pointer goes into index.workspaces, so adding or removing projects can make it invalid.
  return it == index.workspaces.end() ? nullptr : &*it;
}

const Workspace* workspace_find(const Index& index, std::string_view id) {
  // The cast only reaches the overload above, which changes nothing, and the result is const again
  // on return.
  return workspace_find(const_cast<Index&>(index), id);
}

bool workspace_name_taken(const std::vector<Workspace>& workspaces, std::string_view candidate,
                          std::optional<std::string_view> except_id) {
  const auto wanted = base::trim(candidate);
  for (const auto& w : workspaces) {
    // Leaves out the project being renamed, so "Plan" can become "plan" without clashing with
    // itself. For other projects " plan " and "Plan" are the same name, but letters outside ASCII
    // must match exactly in case.
    if (except_id && w.id == *except_id) continue;
    if (base::equals_ignore_ascii_case(base::trim(w.name), wanted)) return true;
  }
  return false;
}

std::optional<std::string> workspace_clean_name(std::string_view name) {
  // Trimmed before the cut, so leading blanks do not use up the 80 characters; a name of blanks
  // alone gives none.
  std::string out = base::string_take_chars(base::trim(name), 80);
  if (out.empty()) return std::nullopt;
  return out;
}

// The "pptx-file:" prefix that recent files also know is not a Google reference.
bool is_google_file_ref(std::string_view text) { return text.starts_with("gslides:") || text.starts_with("gdocs:"); }

// ---- paths ----

bool project_holds_path(std::string_view root, std::string_view path) {
  const auto r = base::path_components(root);
  const auto p = base::path_components(path);
  // Whole components are compared, so "/a/proj" holds itself and "/a/proj/x" but not "/a/project",
  // which a text prefix test would accept. The size check must come first, because std::equal
  // reads as many items from `p` as `r` has.
  return r.size() <= p.size() && std::equal(r.begin(), r.end(), p.begin());
}

std::optional<std::size_t> innermost_project(const std::vector<Workspace>& workspaces, std::string_view path) {
  const auto p = base::path_components(path);
  std::optional<std::size_t> best;
  std::size_t best_depth = 0;
  for (std::size_t i = 0; i < workspaces.size(); ++i) {
    const auto r = base::path_components(workspaces[i].root);
    if (r.size() > p.size() || !std::equal(r.begin(), r.end(), p.begin())) continue;
    // The deepest root wins: for "/a/b/c", the root "/a/b" beats "/a" in whichever order they are
    // listed. Two matching roots of equal depth have the same components, and then the later one
    // is taken.
    if (!best || r.size() >= best_depth) {
      best = i;
      best_depth = r.size();
    }
  }
  return best;
}

std::vector<std::string> workspace_roots(WorkspaceStore& store) {
  auto guard = store.lock();
  // A failed lock gives the same empty list as having no projects.
  if (!guard) return {};
  std::vector<std::string> out;
  for (const auto& w : (*guard)->index.workspaces) out.push_back(w.root);
  return out;
}

std::optional<std::string> workspace_lookup(std::string_view path, WorkspaceStore& store) {
  // Done before the lock is taken, so it does not hold up other users of the store. Roots are
  // compared as stored, so a project is found only if its root is in canonical form too.
  auto canonical = base::canonical_path_text(path);
  if (!canonical) return std::nullopt;
  auto guard = store.lock();
  if (!guard) return std::nullopt;
  const auto& workspaces = (*guard)->index.workspaces;
  auto at = innermost_project(workspaces, *canonical);
  if (!at) return std::nullopt;
  // None can also mean that the innermost project has no project_id; an outer project that has one
  // is not tried instead.
  return workspaces[*at].project_id;
}

base::Result<std::string> workspace_root(std::string_view workspace_id, WorkspaceStore& store) {
  // A failed lock returns its own message, distinct from the one for an unknown id.
  auto guard = BASE_TRY(store.lock());
  if (const Workspace* w = workspace_find(guard->index, workspace_id)) return w->root;
  return base::fail(std::string(kWorkspaceGone));
}

}  // namespace pelnor::projects
