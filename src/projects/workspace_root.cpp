/*
 * Copies a project's root out while the store's lock is held, so callers keep no reference into
 * the index.
 */
#include "projects/workspace_root.h"

namespace pelnor {

base::Result<std::string> workspace_root(std::string_view workspace_id, WorkspaceStore& store) {
  auto guard = BASE_TRY(store.lock());
  if (const Workspace* w = workspace_find(guard->index, workspace_id)) return w->root;
  return base::fail(std::string(kWorkspaceGone));
}

}  // namespace pelnor
