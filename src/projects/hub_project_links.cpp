/*
 * Keeps the link between local projects and Hub projects, which is the optional project_id on each
 * workspace. The small functions lock the store, read or change that field or the name, and return
 * copies. Opening a shared project reuses an existing link, else links the workspace already on
 * the folder, else adds one. The listing combines the store with the active document and the
 * templates, newest activity first.
 */
#include "projects/hub_project_links.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "base/fs.h"
#include "base/text.h"
#include "projects/projects_folder.h"

namespace pelnor::projects {

namespace json = base::json;

base::Status workspace_set_project(std::string_view workspace_id, std::optional<std::string> project_id,
                                   WorkspaceStore& store) {
  auto guard = BASE_TRY(store.lock());
  Workspace* w = workspace_find(guard->index, workspace_id);
  if (w == nullptr) return base::fail("That project is no longer in Hub.");
  // Passing none removes the link.
  w->project_id = std::move(project_id);
  return store.save(guard->index);
}

std::vector<std::pair<std::string, std::string>> workspaces_unlinked(WorkspaceStore& store) {
  auto guard = store.lock();
  // A store that cannot be locked gives the same empty list as one where each project is linked.
  if (!guard) return {};
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& w : (*guard)->index.workspaces) {
    if (!w.project_id) out.emplace_back(w.id, w.name);
  }
  return out;
}

std::map<std::string, std::string> workspaces_by_project(WorkspaceStore& store) {
  auto guard = store.lock();
  if (!guard) return {};
  std::map<std::string, std::string> out;
  for (const auto& w : (*guard)->index.workspaces) {
    if (w.project_id) out.insert_or_assign(*w.project_id, w.id);
  }
  return out;
}

void workspace_set_name_from_hub(std::string_view workspace_id, std::string_view hub_name, WorkspaceStore& store) {
  auto guard = store.lock();
  if (!guard) return;
  Workspace* w = workspace_find((*guard)->index, workspace_id);
  if (w == nullptr) return;
  // Blanks are trimmed before the cut, so they don't use up the 80 characters. An empty or
  // unchanged name returns below without a save.
  const std::string name = base::string_take_chars(base::trim(hub_name), 80);
  if (name.empty() || name == w->name) return;
  w->name = name;
  (void)store.save((*guard)->index);  // the name stays in memory for the next save
}

std::optional<std::string> workspace_project_id(std::string_view workspace_id, WorkspaceStore& store) {
  auto guard = store.lock();
  if (!guard) return std::nullopt;
  const Workspace* w = workspace_find((*guard)->index, workspace_id);
  // None can mean an unlinked project, an unknown id or, above, a failed lock; callers cannot tell
  // these apart.
  return w == nullptr ? std::nullopt : w->project_id;
}

base::Result<json::Json> open_shared_project(std::string_view project_id, std::string_view name,
                                             std::optional<std::string> root, WorkspaceStore& store) {
  // Looked up before any folder is touched: for a project already linked, the given name and root
  // are ignored and nothing is created. The helper takes and releases the store lock itself, so it
  // runs before the guard below exists.
  const auto linked = workspaces_by_project(store);
  if (auto it = linked.find(std::string(project_id)); it != linked.end()) return json::Json{{"id", it->second}};

  std::filesystem::path folder;
  // A root made only of blanks counts as not given and leads to the default folder.
  const std::string_view chosen = root ? base::trim(*root) : std::string_view();
  if (!chosen.empty()) {
    folder = std::string(chosen);
  } else {
    folder = BASE_TRY(project_folder_default_for(name));
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return base::fail("Could not create " + base::path_text(folder) + ": " + ec.message());
  // This needs the folder to exist, hence the creation first. The resolved path is what is
  // compared with the stored roots and stored for a new project.
  const auto canonical = std::filesystem::canonical(folder, ec);
  if (ec) return base::fail("Could not open " + base::path_text(folder) + ": " + ec.message());
  const std::string canonical_text = base::path_text(canonical);

  auto guard = BASE_TRY(store.lock());
  Index& index = guard->index;
  const auto same = base::path_components(canonical_text);
  Workspace* existing = nullptr;
  for (auto& w : index.workspaces) {
    // Only the same folder matches; a project on a parent or a subfolder does not count as
    // existing.
    if (base::path_components(w.root) == same) {
      existing = &w;
      break;
    }
  }
  // An unlinked workspace, or one with this same id, passes and is linked below; only a link to a
  // different Hub project is refused.
  if (existing != nullptr && existing->project_id && *existing->project_id != project_id) {
    return base::fail(canonical_text + " is already the folder of another project.");
  }
  std::string id;
  if (existing != nullptr) {
    existing->project_id = std::string(project_id);
    id = existing->id;
  } else {
    std::string new_name = base::string_take_chars(base::trim(name), 80);
    // If "Plans" is taken, the new project becomes "Plans (shared)". The suffix follows the cut,
    // so such a name can reach 89 characters.
    if (workspace_name_taken(index.workspaces, new_name)) new_name += " (shared)";
    id = workspace_new_id(&index);
    index.workspaces.push_back(
        Workspace{id, std::move(new_name), canonical_text, store.now_ms(), {}, std::string(project_id)});
  }
  BASE_TRY_VOID(store.save(index));
  return json::Json{{"id", id}};
}

json::Json projects_with_templates(templates::TemplateSource& source, PresentationsState& state,
                                   WorkspaceStore& store) {
  // The active path and the templates are fetched before the store is locked, so the store lock is
  // not held while they load.
  const auto active = active_presentation_path(state);
  auto slides = source.slide_templates_load();
  auto docs = source.doc_templates_load();
  // Stands in for a list that failed to load, so the projects are still listed, only without those
  // templates. It is a named object because the references below must outlive their statements.
  const std::vector<templates::TemplateRef> none;
  const auto& slide_list = slides ? *slides : none;
  const auto& doc_list = docs ? *docs : none;

  json::Json projects = json::Json::array();
  auto guard = store.lock();
  if (!guard) return json::Json{{"projects", std::move(projects)}};
  const Index& index = (*guard)->index;

  // The keys are views of strings inside the index, and the order list below points into it too,
  // so both are usable only while the guard is held.
  std::unordered_map<std::string_view, int64_t> activity;
  for (const auto& c : index.conversations) {
    auto [it, fresh] = activity.try_emplace(c.workspace_id, c.updated_at_ms);
    if (!fresh) it->second = std::max(it->second, c.updated_at_ms);
  }
  std::vector<std::pair<int64_t, const Workspace*>> order;
  for (const auto& w : index.workspaces) {
    auto it = activity.find(w.id);
    // A project with updates at 100 and 300 ranks by 300; one without conversations, added at 200,
    // ranks by 200 and comes after it.
    order.emplace_back(it == activity.end() ? w.added_at_ms : it->second, &w);
  }
  // Stable, so projects with equal times keep their store order.
  std::ranges::stable_sort(order, [](const auto& a, const auto& b) { return a.first > b.first; });

  for (const auto& [when, w] : order) {
    json::Json names = json::Json::array();
    if (w->project_id) {
      for (const auto* list : {&slide_list, &doc_list}) {
        for (const auto& t : *list) {
          // Only templates of this very Hub project are named; an unlinked project keeps an empty
          // array.
          if (t.space && t.space->type == "project" && t.space->id == *w->project_id) names.push_back(t.name);
        }
      }
    }
    std::error_code ec;
    const bool exists = std::filesystem::is_directory(std::filesystem::path(w->root), ec);
    json::Json item = json::Json::object();
    item["name"] = w->name;
    item["folder"] = w->root;
    // Tested for each project separately, so with nested roots more than one can be reported as
    // open.
    item["open"] = active.has_value() && project_holds_path(w->root, active->second);
    item["exists"] = exists;
    item["templates"] = std::move(names);
    projects.push_back(std::move(item));
  }
  return json::Json{{"projects", std::move(projects)}};
}

}  // namespace pelnor::projects
