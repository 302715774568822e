/*
 * Finds the project that a file belongs to and, for the file tools, makes sure that both a project
 * and its tool-call conversation exist. The lookup alone changes nothing. The ensuring call checks
 * the file first, then finds or adds the project and the conversation under one store lock, and
 * saves only if something was added.
 */
#include "projects/file_tool_projects.h"

#include <filesystem>
#include <system_error>

#include "base/fs.h"
#include "documents/document_kind.h"
#include "projects/conversations.h"

namespace pelnor::projects {

namespace json = base::json;

namespace {
constexpr std::string_view kMarkdownRefused =
    "Hub's file tools don't work on Markdown files. Use read_markdown, find_in_markdown, edit_markdown and "
    "write_markdown (file_path and project as list_files gives them), or your own file tools; Hub reloads the file "
    "in its pane when it changes.";

// The path with the root's components taken off its front; the whole path when the root is
// not a prefix.
std::string path_below(std::string_view root, std::string_view path) {
  // With root "/a/b" and path "/a/b/c/d.pptx" the shared parts are dropped and "c/d.pptx" remains.
  // A path equal to the root gives an empty string.
  if (!project_holds_path(root, path)) return std::string(path);
  const auto root_parts = base::path_components(root);
  const auto parts = base::path_components(path);
  std::string out;
  for (std::size_t i = root_parts.size(); i < parts.size(); ++i) {
    if (!out.empty()) out += '/';
    out += parts[i];
  }
  return out;
}
}  // namespace

std::optional<std::string> workspace_of_path(std::string_view path, WorkspaceStore& store) {
  auto guard = store.lock();
  if (!guard) return std::nullopt;
  const auto& workspaces = (*guard)->index.workspaces;
  auto at = innermost_project(workspaces, path);
  if (!at) return std::nullopt;
  // The root is returned as a copy, since the index may change once the guard is gone.
  return workspaces[*at].root;
}

base::Result<json::Json> file_tool_project_ensure(std::string_view path, WorkspaceStore& store) {
  // Markdown is tested first so that its refusal can name the tools to use instead of giving the
  // general message below.
  if (documents::is_markdown_path(path)) return base::fail(std::string(kMarkdownRefused));
  const std::string kind = documents::document_kind_for_path(path);
  std::error_code ec;
  const bool is_file = std::filesystem::is_regular_file(std::filesystem::path(std::string(path)), ec);
  if (!is_file || (kind != "presentation" && kind != "spreadsheet" && kind != "document")) {
    return base::fail(std::string(path) + " is not a presentation, spreadsheet or document.");
  }

  // Held from the lookup through the save, so two calls for files of the same new folder cannot
  // both add a project.
  auto guard = BASE_TRY(store.lock());
  Index& index = guard->index;
  bool created = false;
  auto at = innermost_project(index.workspaces, path);
  if (!at) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return base::fail("The file has no folder.");
    // "/a/b.pptx" gives the folder "/a"; for "/b.pptx" the slash is at 0 and the cut would be
    // empty, so "/" is set explicitly.
    const std::string folder = slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
    const auto parts = base::path_components(folder);
    const std::string name = parts.empty() ? folder : std::string(parts.back());
    index.workspaces.push_back(Workspace{workspace_new_id(&index), name, folder, store.now_ms(), {}, std::nullopt});
    at = index.workspaces.size() - 1;
    created = true;
  }
  // A copy, because the next call receives the whole index for changing and a reference into its
  // vector might not survive that.
  const Workspace project = index.workspaces[*at];
  auto [conversation_id, made] = mcp_conversation_find_or_add(index, project.id, store.now_ms());
  // One save covers a new project and a new conversation together; when both existed already,
  // nothing is written.
  if (created || made) BASE_TRY_VOID(store.save(index));

  json::Json out = json::Json::object();
  out["workspace_id"] = project.id;
  out["workspace_root"] = project.root;
  out["conversation_id"] = conversation_id;
  out["path"] = path_below(project.root, path);
  out["created_workspace"] = created;
  return out;
}

}  // namespace pelnor::projects
