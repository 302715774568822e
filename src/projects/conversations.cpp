/*
 * Keeps each conversation in two places: a JSON file named after its id, and a summary in the
 * store's index, where the one last written to stands first. Saving and logging take the store's
 * lock before they read the file and hold it until the index is saved, so that a page's save and a
 * tool-call record arriving together do not undo each other. The "mcp_log" key belongs to the
 * logging path, and a page's save carries the stored log over. Loading takes no lock and relies on
 * files being replaced whole.
 */
#include "projects/conversations.h"

#include <algorithm>
#include <system_error>

#include "app/app_paths.h"
#include "base/fs.h"
#include "base/log.h"

namespace pelnor::projects {

namespace json = base::json;
using json::Json;

namespace {

// 268435456 bytes. Loading and the read before a write share this limit, so a file too large for
// one is too large for the other.
constexpr std::uint64_t kMaxConversationBytes = 256ull << 20;

// The first write of all finds no "conversations" folder yet; one that is already there is no
// error.
base::Status create_parent(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return base::fail(ec.message());
  return {};
}

base::Status write_conversation(const std::filesystem::path& path, const Json& value) {
  const std::string text = json::write(value);
  return base::write_file_atomic(path, text);
}

// Puts one entry first and keeps the order of the rest: with `at` = 2, a b c d becomes c a b d.
// `at` has to be a valid position.
void move_to_front(std::vector<ConversationSummary>& list, std::size_t at) {
  std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(at),
              list.begin() + static_cast<std::ptrdiff_t>(at) + 1);
}

// The position holds only while the lock is kept and the list is not reordered.
std::optional<std::size_t> find_summary(const Index& index, std::string_view id) {
  for (std::size_t i = 0; i < index.conversations.size(); ++i) {
    if (index.conversations[i].id == id) return i;
  }
  return std::nullopt;
}

}  // namespace

// The id becomes a file name, so only ASCII letters, digits and "-" pass: a "/" or ".." in it
// would lead out of the conversations folder.
base::Result<std::filesystem::path> conversation_path(std::string_view id) {
  const bool valid = !id.empty() && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!valid) return base::fail("Invalid conversation id.");
  const auto dir = BASE_TRY_CONTEXT(app::app_data_dir(), "No app data directory: ");
  return dir / "conversations" / (std::string(id) + ".json");
}

// A missing file and one that does not parse both read as an empty object. A failed read, or a
// broken file that cannot be kept aside, is an error, which stops the caller before it writes over
// the old content. The value may still be JSON of another kind, so callers check for an object.
base::Result<Json> conversation_read_json(const std::filesystem::path& path, base::Clock& clock) {
  auto text = BASE_TRY(base::read_file_if_exists(path, kMaxConversationBytes));
  if (!text) return Json::object();
  auto value = json::parse(*text);
  if (!value) {
    // Never lose a log silently: keep the file aside and go on as for a missing one.
    BASE_TRY(base::keep_aside(path, "workspaces", value.error(), clock));
    return Json::object();
  }
  return std::move(*value);
}

base::Result<Json> create_conversation(std::string_view workspace_id, WorkspaceStore& store) {
  auto guard = BASE_TRY(store.lock());
  Index& index = guard->index;
  if (workspace_find(index, workspace_id) == nullptr) return base::fail("That workspace is no longer in Hub.");
  ConversationSummary summary{workspace_new_id(&index), std::string(workspace_id), "New chat", store.now_ms(),
                              std::nullopt, std::nullopt};
  // Only the index learns of the new chat. Its file comes with the first save, and until then
  // load_conversation answers null.
  index.conversations.insert(index.conversations.begin(), summary);
  BASE_TRY_VOID(store.save(index));
  return conversation_summary_json(summary);
}

base::Result<Json> load_conversation(std::string_view conversation_id) {
  const auto path = BASE_TRY(conversation_path(conversation_id));
  auto text = base::read_file_if_exists(path, kMaxConversationBytes);
  // A file that cannot be read answers null like a missing one, whereas one that is read but does
  // not parse is an error below.
  if (!text) {
    // Nothing is lost (the next save refuses and keeps the file), but it is said.
    base::log("workspaces", "cannot load conversation " + std::string(conversation_id) + ": " + text.error());
    return Json(nullptr);
  }
  if (!*text) return Json(nullptr);
  return BASE_TRY_CONTEXT(json::parse(**text), "Could not read the conversation: ");
}

base::Status save_conversation(std::string_view conversation_id, std::string_view title, Json body,
                               WorkspaceStore& store) {
  const auto path = BASE_TRY(conversation_path(conversation_id));
  BASE_TRY_VOID(create_parent(path));
  auto guard = BASE_TRY(store.lock());
  const Json stored = BASE_TRY(conversation_read_json(path, store.clock()));
  if (!stored.is_object()) {
    // JSON of another kind is kept aside, as the log path does, rather than written over.
    BASE_TRY(base::keep_aside(path, "workspaces", "the conversation is not a JSON object", store.clock()));
  } else if (body.is_object()) {
    // The stored log replaces the one in the page's body, which may have been loaded before the
    // latest records were added.
    if (auto log = stored.find("mcp_log"); log != stored.end()) body["mcp_log"] = *log;
  }
  BASE_TRY_VOID(write_conversation(path, body));
  Index& index = guard->index;
  auto at = find_summary(index, conversation_id);
  if (!at) return base::fail("That conversation is no longer in Hub.");
  ConversationSummary& summary = index.conversations[*at];
  // The project's tool-call conversation keeps its "MCP" title whatever title the page sends.
  if (summary.kind != "mcp") summary.title = std::string(title);
  summary.updated_at_ms = store.now_ms();
  // Done after the last use of `summary`: the rotation can put another conversation into the slot
  // it refers to.
  move_to_front(index.conversations, *at);
  return store.save(index);
}

base::Status delete_conversation(std::string_view conversation_id, WorkspaceStore& store) {
  const auto path = BASE_TRY(conversation_path(conversation_id));
  std::error_code ec;
  // The result is ignored, so a conversation that was never saved, and has no file, can still be
  // deleted. An id missing from the index is no error either.
  std::filesystem::remove(path, ec);
  auto guard = BASE_TRY(store.lock());
  std::erase_if(guard->index.conversations, [&](const ConversationSummary& c) { return c.id == conversation_id; });
  return store.save(guard->index);
}

base::Status set_conversation_merged(std::string_view conversation_id, std::optional<std::string> into,
                                     WorkspaceStore& store) {
  auto guard = BASE_TRY(store.lock());
  auto at = find_summary(guard->index, conversation_id);
  if (!at) return base::fail("No such conversation");
  // No value clears the mark. The time and the place in the list stay as they were, since merging
  // is not new activity.
  guard->index.conversations[*at].merged_into = std::move(into);
  return store.save(guard->index);
}

// Gives the project's "mcp" conversation and whether it was made just now. The caller has to hold
// the store's lock and save the index when the second value is true; nothing is saved here.
std::pair<std::string, bool> mcp_conversation_find_or_add(Index& index, const std::string& workspace_id,
                                                          int64_t now_ms) {
  for (const auto& c : index.conversations) {
    if (c.workspace_id == workspace_id && c.kind == "mcp") return {c.id, false};
  }
  ConversationSummary summary{workspace_new_id(&index), workspace_id, "MCP", now_ms, std::string("mcp"),
                              std::nullopt};
  index.conversations.insert(index.conversations.begin(), summary);
  return {summary.id, true};
}

std::optional<std::pair<std::string, std::string>> project_mcp_conversation_ensure(std::string_view path,
                                                                                   WorkspaceStore& store) {
  auto guard = store.lock();
  if (!guard) return std::nullopt;
  Index& index = (*guard)->index;
  auto at = innermost_project(index.workspaces, path);
  if (!at) return std::nullopt;
  const Workspace project = index.workspaces[*at];
  auto [id, made] = mcp_conversation_find_or_add(index, project.id, store.now_ms());
  // The index is written only when a conversation was added, so repeated calls for one project
  // cost no write.
  if (made && !store.save(index)) return std::nullopt;
  return std::pair{id, project.root};
}

base::Result<Json> project_mcp_conversation(std::string_view path, WorkspaceStore& store) {
  std::string workspace_id;
  {
    // The guard ends with this block because project_mcp_conversation_ensure takes the same lock
    // itself.
    auto guard = BASE_TRY(store.lock());
    const auto& workspaces = guard->index.workspaces;
    auto at = innermost_project(workspaces, path);
    if (!at) {
      std::string folders;
      for (const auto& w : workspaces) folders += (folders.empty() ? "" : ", ") + w.root;
      return base::fail("No Hub project holds " + std::string(path) + ". Hub's project folders: " +
                        (folders.empty() ? "none" : folders) + ".");
    }
    workspace_id = workspaces[*at].id;
  }
  auto found = project_mcp_conversation_ensure(path, store);
  if (!found) return base::fail("Hub could not open the project's MCP tool calls conversation.");
  Json out = Json::object();
  out["workspace_id"] = workspace_id;
  out["workspace_root"] = found->second;
  out["conversation_id"] = found->first;
  out["path"] = "";
  // Fixed, since a path outside every project fails above instead of getting a project made for
  // it.
  out["created_workspace"] = false;
  return out;
}

base::Status conversation_append_mcp_log(std::string_view conversation_id, Json record, WorkspaceStore& store) {
  const auto path = BASE_TRY(conversation_path(conversation_id));
  BASE_TRY_VOID(create_parent(path));
  auto guard = BASE_TRY(store.lock());
  Json doc = BASE_TRY(conversation_read_json(path, store.clock()));
  if (!doc.is_object()) {
    // JSON of another kind: keep it aside and start a log of its own.
    BASE_TRY(base::keep_aside(path, "workspaces", "the conversation is not a JSON object", store.clock()));
    doc = Json::object();
  }
  auto log = doc.find("mcp_log");
  if (log == doc.end()) log = doc.emplace("mcp_log", Json::array()).first;
  if (log->is_array()) {
    log->push_back(std::move(record));
    // Records are appended at the end, so the oldest are cut from the front: one record over the
    // limit drops one, and a log that is far too long is cut back in a single step.
    if (log->size() > kMcpLogLimit) {
      log->erase(log->begin(), log->begin() + static_cast<std::ptrdiff_t>(log->size() - kMcpLogLimit));
    }
  }
  BASE_TRY_VOID(write_conversation(path, doc));
  Index& index = guard->index;
  auto at = find_summary(index, conversation_id);
  // Unlike in save_conversation, an id missing from the index is no failure here: the record is
  // already in the file, and only the time and order are left alone.
  if (!at) return {};
  index.conversations[*at].updated_at_ms = store.now_ms();
  move_to_front(index.conversations, *at);
  return store.save(index);
}

}  // namespace pelnor::projects
