#include "sharing/sharing_sync.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account/hub_request.h"
#include "account/session.h"
#include "app/app_paths.h"
#include "app/hub_runtime.h"
#include "base/fifo_mutex.h"
#include "base/json.h"
#include "base/log.h"
#include "base/text.h"
#include "projects/hub_project_links.h"
#include "sharing/sharing_cache.h"
#include "templates/pptx_template_sync.h"
#include "templates/template_guides.h"
#include "templates/template_store.h"

namespace pelnor::sharing {

std::atomic<bool> registration_unavailable{false};
std::atomic<bool> sync_failed{false};

namespace json = base::json;
using json::Json;

namespace {

std::atomic<std::uint64_t> background_requests{0};


base::FifoMutex& sync_lock() {
  // Never destroyed: background runs may still wait for it while the process ends.
  static auto* lock = new base::FifoMutex();
  return *lock;
}

std::optional<std::string> text_at(const Json& object, std::initializer_list<std::string_view> keys) {
  const Json* v = base::json::find(object, keys);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::vector<Json> elements_at(const Json& object, std::initializer_list<std::string_view> keys) {
  const Json* v = base::json::find(object, keys);
  if (v == nullptr || !v->is_array()) return {};
  return v->get<std::vector<Json>>();
}

bool refused_with(const std::string& error, std::string_view status) { return error.starts_with(status); }

// The "data" list of a listing. A reply without one is no empty list: taking it as one would
// unlink every project and drop every shared template.
base::Result<Json> listing(const platform::AppHandle& app, std::string_view path) {
  Json reply = BASE_TRY(account::hub_call(app, "GET", path));
  const Json* data = base::json::find(reply, {"data"});
  if (data == nullptr || !data->is_array()) return base::fail(fmt::format("GET {} answered without a data list", path));
  return *data;
}

std::string sync_project_route(std::string_view id) { return "/api/projects/" + base::percent_encode(id); }

// Step 1: a Hub project for every local project without one.
base::Status create_hub_projects(const platform::AppHandle& app) {
  if (registration_unavailable) return {};
  for (const auto& [local_id, name] : projects::workspaces_unlinked()) {
    auto created = account::hub_call(app, "POST", "/api/projects", Json{{"name", name}});
    if (!created) {
      if (refused_with(created.error(), "403") || refused_with(created.error(), "422")) {
        registration_unavailable = true;
        return {};
      }
      return base::fail(created.error());
    }
    if (auto hub_id = text_at(*created, {"data", "id"})) BASE_TRY_VOID(projects::workspace_set_project(local_id, *hub_id));
  }
  return {};
}

// Step 3: linked projects follow their Hub project's name, or lose a link the service no
// longer lists.
base::Status reconcile_links(const Json& projects) {
  for (const auto& [hub_id, local_id] : projects::workspaces_by_project()) {
    const Json* found = nullptr;
    for (const Json& project : projects) {
      const Json* id = base::json::find(project, {"id"});
      if (id != nullptr && id->is_string() && id->get_ref<const std::string&>() == hub_id) {
        found = &project;
        break;
      }
    }
    if (found != nullptr) {
      projects::workspace_set_name_from_hub(local_id, base::json::text_or_empty(*found, {"name"}));
    } else {
      BASE_TRY_VOID(projects::workspace_set_project(local_id, std::nullopt));
    }
  }
  return {};
}

// Step 4: offers the local Google templates to the service; gives the ids it refused.
std::vector<std::string> upload_google_templates(const platform::AppHandle& app) {
  std::vector<std::string> failed;
  for (const templates::GoogleTemplate& t : templates::google_templates_unshared(app)) {
    Json body{{"id", t.id}, {"kind", t.kind}, {"name", t.name}, {"file_id", t.file_id}, {"url", t.url}};
    if (t.chart_defaults_id) body["chart_defaults_id"] = *t.chart_defaults_id;
    auto sent = account::hub_call(app, "POST", "/api/document-templates", body);
    if (!sent && body.contains("chart_defaults_id")) {
      // The chart defaults may be what the service refuses; the template itself still counts.
      body.erase("chart_defaults_id");
      sent = account::hub_call(app, "POST", "/api/document-templates", body);
    }
    if (!sent) {
      base::logf("sharing", "could not upload template \"{}\": {}", t.name, sent.error());
      failed.push_back(t.id);
    }
  }
  return failed;
}

// Step 6: the chart-defaults sets of every listed project.
std::vector<ProjectSets> read_project_sets(const platform::AppHandle& app, const Json& projects) {
  std::vector<ProjectSets> out;
  for (const Json& project : projects) {
    auto id = text_at(project, {"id"});
    if (!id) continue;
    auto reply = account::hub_call(app, "GET", sync_project_route(*id) + "/chart-defaults");
    if (!reply) {
      base::logf("sharing", "chart defaults of project {}: {}", *id, reply.error());
      continue;
    }
    ProjectSets sets;
    sets.project_id = *id;
    sets.default_id = text_at(*reply, {"data", "default_chart_defaults_id"});
    const Json* can_edit = base::json::find(*reply, {"data", "can_edit"});
    sets.can_edit = can_edit != nullptr && can_edit->is_boolean() && can_edit->get<bool>();
    sets.sets = elements_at(*reply, {"data", "sets"});
    sets.organization_sets = elements_at(*reply, {"data", "organization_sets"});
    out.push_back(std::move(sets));
  }
  return out;
}

// Step 7: the Google templates the spaces list, each with its space and the chart-defaults set
// its project's space passes on.
std::vector<templates::SpaceTemplate> space_templates(const Json& spaces, const std::vector<ProjectSets>& sets) {
  std::vector<templates::SpaceTemplate> out;
  for (const Json& space_json : spaces) {
    templates::TemplateSpace space{base::json::text_or_empty(space_json, {"type"}),
                                   base::json::text_or_empty(space_json, {"id"}),
                                   base::json::text_or_empty(space_json, {"name"})};
    std::optional<std::string> inherited;
    if (space.type == "project") {
      auto it = std::find_if(sets.begin(), sets.end(), [&](const ProjectSets& s) { return s.project_id == space.id; });
      if (it != sets.end()) inherited = it->default_id;
    }
    for (const Json& t : elements_at(space_json, {"templates"})) {
      templates::SpaceTemplate one;
      one.kind = base::json::text_or_empty(t, {"kind"});
      one.id = base::json::text_or_empty(t, {"id"});
      one.name = base::json::text_or_empty(t, {"name"});
      one.file_id = base::json::text_or_empty(t, {"file_id"});
      one.url = base::json::text_or_empty(t, {"url"});
      one.chart_defaults_id = text_at(t, {"chart_defaults_id"});
      one.space = space;
      one.inherited_chart_defaults_id = inherited;
      const Json* can_edit = base::json::find(t, {"can_edit"});
      one.can_edit = can_edit != nullptr && can_edit->is_boolean() && can_edit->get<bool>();
      one.version = base::json::unsigned_or_zero(t, {"version"});
      one.guide_version = base::json::unsigned_or_zero(t, {"guide_version"});
      out.push_back(std::move(one));
    }
  }
  return out;
}

// Step 9: what the cache keeps of a space.
Json reduced_space(const Json& space) {
  Json out = Json::object();
  for (std::string_view key : {"type", "id", "name", "can_edit"}) {
    const Json* v = base::json::find(space, {key});
    out[std::string(key)] = v != nullptr ? *v : Json(nullptr);
  }
  return out;
}

// Step 10: fresh guides for templates whose guide changed, and no guide files nobody needs.
void sync_template_guides(const platform::AppHandle& app) {
  // Without the store every guide file would look orphaned; leave them for the next run.
  if (!templates::template_store(app).load()) return;
  const std::vector<templates::TemplateEntry> entries = templates::templates_all_kinds(app);
  for (const templates::TemplateEntry& entry : entries) {
    if (entry.guide_version == 0) continue;
    const auto stored = templates::template_guide_read(app, entry.id);
    if (stored && templates::template_guide_version(*stored) == entry.guide_version) continue;
    // A failed request answers the stored copy: that is no change to announce.
    const auto fetched = templates::template_guide_fetch(app, entry, true);
    if (fetched && (!stored || *fetched != *stored)) templates::template_guide_changed_emit(app, entry.id);
  }
  auto data_dir = app::app_data_dir();
  if (!data_dir) return;
  std::error_code ec;
  std::filesystem::directory_iterator it(*data_dir / "template-guides", ec);
  if (ec) return;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    std::string id = base::utf8_lossy(it->path().filename().native());
    while (id.ends_with(".json")) id.resize(id.size() - 5);
    const bool needed = std::any_of(entries.begin(), entries.end(), [&](const templates::TemplateEntry& e) {
      return e.id == id && (!e.space || e.guide_version != 0);
    });
    // Files only: a folder there is nobody's guide, but not ours to remove either.
    if (!needed) (void)::unlink(it->path().c_str());
  }
}

}  // namespace

base::Status sharing_sync(const platform::AppHandle& app) {
  BASE_TRY_VOID(create_hub_projects(app));
  const Json projects = BASE_TRY(listing(app, "/api/projects"));
  BASE_TRY_VOID(reconcile_links(projects));
  const std::vector<std::string> failed_uploads = upload_google_templates(app);
  const Json spaces = BASE_TRY(listing(app, "/api/document-templates"));
  std::vector<ProjectSets> project_sets = read_project_sets(app, projects);
  BASE_TRY_VOID(templates::google_templates_merge_shared(app, space_templates(spaces, project_sets), failed_uploads));
  templates::pptx_templates_sync_step(app, spaces);

  Cache cache;
  cache.projects = projects.get<std::vector<Json>>();
  cache.project_sets = std::move(project_sets);
  for (const Json& space : spaces) cache.spaces.push_back(reduced_space(space));
  BASE_TRY_VOID(sharing_cache_write(cache));

  sync_template_guides(app);
  return {};
}

bool sharing_sync_and_notify(const platform::AppHandle& app) {
  std::lock_guard guard(sync_lock());
  // A run that waited while the Hub began to stop has nobody left to tell.
  if (app::hub_runtime().stopping() || !account::session_current(app)) return false;
  auto ran = sharing_sync(app);
  if (ran) {
    sync_failed = false;
    (void)app.emit("sharing-changed", nullptr);
    return true;
  }
  base::logf("sharing", "sync against {} failed: {}", account::hub_base_url(), ran.error());
  sync_failed = true;
  (void)app.emit("sharing-sync-failed", nullptr);
  return false;
}

void sharing_sync_in_background(const platform::AppHandle& app) {
  ++background_requests;
  app::hub_runtime().spawn([app] { (void)sharing_sync_and_notify(app); });
}

std::uint64_t sharing_sync_background_requests() { return background_requests.load(); }

Json sharing_refresh(const platform::AppHandle& app) {
  (void)sharing_sync_and_notify(app);
  return sharing_state(app);
}

void sharing_sync_loop(platform::AppHandle app) {
  using namespace std::chrono_literals;
  app::HubRuntime& runtime = app::hub_runtime();
  for (;;) {
    if (!account::session_current(app)) {
      if (!runtime.sleep(3s)) return;
      continue;
    }
    // Runs started elsewhere do not move this schedule.
    const bool ok = sharing_sync_and_notify(app);
    if (!runtime.sleep(ok ? 300s : 30s)) return;
  }
}

}  // namespace pelnor::sharing
