/*
 * Carries out the pages' project commands on the workspace store. Changes are made to the index
 * under the store's lock and saved before the lock is released. The folder dialog, the deletion of
 * conversation files and the start of background sharing tasks come outside that lock, so values
 * they need are copied out of the index first. A refusal, such as a taken name, is a failed result
 * whose text is meant for the user, and failures of the store are passed on unchanged.
 */
#include "sharing/project_actions.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/fs.h"
#include "base/text.h"
#include "documents/file_reveal.h"
#include "projects/conversations.h"
#include "projects/file_pickers.h"
#include "projects/projects_folder.h"
#include "projects/workspaces.h"
#include "sharing/sharing_projects.h"
#include "sharing/sharing_sync.h"

namespace pelnor::sharing {

namespace fs = std::filesystem;
using base::json::Json;

namespace {

std::string name_taken_message(std::string_view name) {
  return "There is already a project called \"" + std::string(name) + "\".";
}


// The folder the project will use, before it is made canonical; none when the user cancels.
base::Result<std::optional<fs::path>> choose_folder(const platform::AppHandle& app,
                                                    const std::optional<std::string>& root, bool create,
                                                    const std::optional<std::string>& name) {
  // A root of blanks counts as no root, so "  " together with `create` goes on to the default
  // folder.
  const std::string_view given = root ? base::trim(*root) : std::string_view();
  if (!given.empty()) return fs::path(std::string(given));
  if (create) {
    fs::path folder = BASE_TRY(projects::project_folder_default_for(name.value_or(std::string())));
    std::error_code ec;
    // A folder that is already there leaves `ec` clear, so it is used as it is.
    fs::create_directories(folder, ec);
    if (ec) return base::fail("Could not create " + base::path_text(folder) + ": " + ec.message());
    return folder;
  }
  auto picked = projects::pick_workspace_folder(app);
  // An empty optional inside a successful result keeps cancelling apart from failing:
  // add_workspace turns it into null.
  if (!picked) return std::optional<fs::path>();
  return fs::path(std::move(*picked));
}

}  // namespace

std::string folder_display_name(std::string_view folder) {
  const fs::path path{std::string(folder)};
  std::string last = base::path_text(path.filename());
  // For "a/b/" filename() is empty, so the name comes from the parent path "a/b" and is "b". "/"
  // has no relative part and skips this step.
  if (last.empty() && path.has_relative_path()) last = base::path_text(path.parent_path().filename());  // "a/b/"
  return last.empty() ? base::path_text(path) : last;
}

base::Result<Json> list_workspaces(projects::WorkspaceStore& store) {
  auto guard = BASE_TRY(store.lock());
  const projects::Index& index = guard->index;
  Json workspaces = Json::array();
  for (const projects::Workspace& w : index.workspaces) {
    std::error_code ec;
    Json entry = Json::object();
    entry["id"] = w.id;
    entry["name"] = w.name;
    entry["root"] = w.root;
    // The overload with `ec` does not throw: a folder that cannot be examined is listed with
    // `exists` false.
    entry["exists"] = fs::is_directory(fs::path(w.root), ec);
    entry["project_id"] = w.project_id ? Json(*w.project_id) : Json(nullptr);
    workspaces.push_back(std::move(entry));
  }
  Json conversations = Json::array();
  for (const projects::ConversationSummary& c : index.conversations) conversations.push_back(projects::conversation_summary_json(c));
  return Json{{"workspaces", std::move(workspaces)}, {"conversations", std::move(conversations)}};
}

base::Result<Json> add_workspace(const platform::AppHandle& app, std::optional<std::string> name_arg,
                                 std::optional<std::string> root, bool create, projects::WorkspaceStore& store) {
  // A name that is empty after cleaning is the same as no name: a new project is then named after
  // its folder and a found one keeps its name.
  const std::optional<std::string> name = name_arg ? projects::workspace_clean_name(*name_arg) : std::nullopt;
  // Checked before choose_folder, so that a taken name does not first create a folder on disk. The
  // lock ends with this block because the next step may wait for the user, and the names can
  // change meanwhile; that is why the check is made again below.
  if (create && name) {
    auto guard = BASE_TRY(store.lock());
    if (projects::workspace_name_taken(guard->index.workspaces, *name)) return base::fail(name_taken_message(*name));
  }

  const std::optional<fs::path> chosen = BASE_TRY(choose_folder(app, root, create, name));
  if (!chosen) return Json(nullptr);
  std::error_code ec;
  // Resolves links and dots and fails when the path does not exist. With x a plain folder,
  // "/a/x/../b" is stored as "/a/b" and so matches a project already added as "/a/b".
  const fs::path canonical = fs::canonical(*chosen, ec);
  if (ec) return base::fail("Could not open " + base::path_text(*chosen) + ": " + ec.message());
  const std::string canonical_text = base::path_text(canonical);
  if (!fs::is_directory(canonical, ec)) return base::fail(canonical_text + " is not a folder.");

  std::string id;
  {
    auto guard = BASE_TRY(store.lock());
    projects::Index& index = guard->index;
    // One folder is one project: a root with equal components is the same project, and adding it
    // again returns the existing id, with no new entry and no sync.
    const auto components = base::path_components(canonical_text);
    auto found = std::ranges::find_if(index.workspaces,
                                      [&](const projects::Workspace& w) { return base::path_components(w.root) == components; });
    const bool exists = found != index.workspaces.end();
    // The found project is left out of the comparison, so adding it again under its present name
    // is no conflict.
    if (name && projects::workspace_name_taken(index.workspaces, *name,
                                     exists ? std::optional<std::string_view>(found->id) : std::nullopt)) {
      return base::fail(name_taken_message(*name));
    }
    if (exists) {
      if (name) found->name = *name;
      BASE_TRY_VOID(store.save(index));
      return Json{{"id", found->id}};
    }
    // Drawn under the lock that also covers the push, so no other caller can take the id in
    // between.
    id = projects::workspace_new_id(&index);
    index.workspaces.push_back(projects::Workspace{id, name ? *name : folder_display_name(canonical_text), canonical_text,
                                         store.now_ms(), {}, std::nullopt});
    BASE_TRY_VOID(store.save(index));
  }
  // Creates and links a Hub project for the new one when it can.
  sharing_sync_in_background(app);
  return Json{{"id", id}};
}

// The new name is saved here first and then sent to the linked Hub project in the background, so
// success says nothing about the remote rename. A project without a link is renamed only here.
base::Status rename_workspace(const platform::AppHandle& app, std::string_view workspace_id, std::string_view name_arg,
                              projects::WorkspaceStore& store) {
  const std::optional<std::string> name = projects::workspace_clean_name(name_arg);
  if (!name) return base::fail("Give the project a name.");
  std::optional<std::string> project_id;
  {
    auto guard = BASE_TRY(store.lock());
    projects::Index& index = guard->index;
    // Leaving out the project's own id lets a user change just the case, as from "plans" to
    // "Plans".
    if (projects::workspace_name_taken(index.workspaces, *name, workspace_id)) return base::fail(name_taken_message(*name));
    projects::Workspace* w = projects::workspace_find(index, workspace_id);
    if (w == nullptr) return base::fail("That project is no longer in Hub.");
    w->name = *name;
    // Copied because `w` points into the index and must not be used once the lock is released.
    project_id = w->project_id;
    BASE_TRY_VOID(store.save(index));
  }
  if (project_id) sharing_rename_project_in_background(app, std::move(*project_id), *name);
  return {};
}

// An id that names no project is not an error: nothing is erased for it, the index is saved and
// the result is success.
base::Status remove_workspace(const platform::AppHandle& app, std::string_view workspace_id, projects::WorkspaceStore& store) {
  std::optional<std::string> project_id;
  std::vector<std::string> conversation_ids;
  {
    auto guard = BASE_TRY(store.lock());
    projects::Index& index = guard->index;
    // The link and the conversation ids have to be collected before the erasing below, which
    // destroys the entries they are read from.
    if (const projects::Workspace* w = projects::workspace_find(index, workspace_id)) project_id = w->project_id;
    for (const projects::ConversationSummary& c : index.conversations) {
      if (c.workspace_id == workspace_id) conversation_ids.push_back(c.id);
    }
    std::erase_if(index.workspaces, [&](const projects::Workspace& w) { return w.id == workspace_id; });
    std::erase_if(index.conversations, [&](const projects::ConversationSummary& c) { return c.workspace_id == workspace_id; });
    BASE_TRY_VOID(store.save(index));
  }
  // The files go only after the index was saved: a failed save returns earlier and leaves them in
  // place.
  for (const std::string& id : conversation_ids) {
    auto path = projects::conversation_path(id);
    if (!path) continue;
    std::error_code ec;
    fs::remove(*path, ec);  // a file that cannot be deleted is left behind silently
  }
  if (project_id) sharing_remove_project_in_background(app, std::move(*project_id));
  return {};
}

// An unknown id fails in workspace_root, before the file manager is asked for anything.
base::Status reveal_workspace(std::string_view workspace_id, projects::WorkspaceStore& store) {
  const std::string root = BASE_TRY(projects::workspace_root(workspace_id, store));
  return documents::reveal_in_explorer(root);
}

}  // namespace pelnor::sharing
