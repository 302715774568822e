#include "sharing/sharing_projects.h"

#include "account/hub_request.h"
#include "app/hub_runtime.h"
#include "base/json.h"
#include "base/log.h"
#include "base/text.h"
#include "sharing/sharing_sync.h"

namespace pelnor::sharing {

namespace {

// Ids are encoded so that one holding "/" or "?" still names one project.
std::string project_route(std::string_view project_id) { return "/api/projects/" + base::percent_encode(project_id); }

// Deleting is for the last member who may delete: a missing or odd field means keep it.
bool may_delete(const base::json::Json& reply) {
  const auto* members = base::json::find(reply, {"data", "members"});
  const auto* can_delete = base::json::find(reply, {"data", "can", "delete"});
  return members != nullptr && members->is_array() && members->size() <= 1 && can_delete != nullptr &&
         can_delete->is_boolean() && can_delete->get<bool>();
}

}  // namespace

void sharing_rename_project_in_background(const platform::AppHandle& app, std::string project_id, std::string name) {
  app::hub_runtime().spawn([app, project_id = std::move(project_id), name = std::move(name)] {
    sharing_rename_project(app, project_id, name);
  });
}

void sharing_remove_project_in_background(const platform::AppHandle& app, std::string project_id) {
  app::hub_runtime().spawn([app, project_id = std::move(project_id)] { sharing_remove_project(app, project_id); });
}

void sharing_rename_project(const platform::AppHandle& app, const std::string& project_id, const std::string& name) {
  auto renamed = account::hub_call(app, "PATCH", project_route(project_id), base::json::Json{{"name", name}});
  if (!renamed) base::logf("sharing", "could not rename project {}: {}", project_id, renamed.error());
  // A refused rename is undone locally by the sync: the Hub project's name comes back.
  (void)sharing_sync_and_notify(app);
}

void sharing_remove_project(const platform::AppHandle& app, const std::string& project_id) {
  auto project = account::hub_call(app, "GET", project_route(project_id));
  if (!project) return;
  if (may_delete(*project)) {
    auto removed = account::hub_call(app, "DELETE", project_route(project_id));
    if (!removed) base::logf("sharing", "could not remove project {}: {}", project_id, removed.error());
  }
  (void)sharing_sync_and_notify(app);
}

}  // namespace pelnor::sharing
