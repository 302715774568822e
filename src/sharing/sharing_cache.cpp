/*
 * Keeps the result of a sharing sync in one JSON file and answers lookups from it. Text comes in
 * through the record readers and goes out through an ordered object. No parsed cache is kept
 * between calls: each lookup reads the file again, so code that needs several values that agree
 * must take one Cache and work from that. sharing_state joins this data with the links to local
 * projects, the session and two flags of the sync.
 */
#include "sharing/sharing_cache.h"

#include <mutex>
#include <system_error>
#include <utility>

#include "account/session.h"
#include "app/app_paths.h"
#include "base/fs.h"
#include "base/json_record.h"
#include "base/log.h"
#include "projects/hub_project_links.h"
#include "sharing/sharing_sync.h"

namespace pelnor::sharing {

namespace json = base::json;
using json::Json;
using json::OrderedJson;

namespace {

constexpr std::string_view kCacheFile = "sharing.json";
// Far above any team's projects and sets; a larger file is treated like an unreadable one.
constexpr std::uint64_t kMaxCacheBytes = 64ull << 20;

const std::string kStoreFailure = "Could not store shared projects: ";

// The system's reason of a base::fs error text ("cannot write <path>: <reason>").
std::string system_reason(const std::string& message) {
  // Searched from the end because the path may hold ": " too: "cannot write /a: b/x: disk full"
  // gives "disk full". A text without ": " is returned whole.
  const auto colon = message.rfind(": ");
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Returns the member whatever its kind, not just text. A missing key or a value that is not an
// object gives null, so callers need not check the service's data first.
Json text_or_null(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? Json(nullptr) : *it;
}

}  // namespace

base::Result<ProjectSets> json_read(json::Source& in, json::Tag<ProjectSets>) {
  // Built once, on the first call, and shared by later ones. `project_id` is the one member that
  // must be present, since sharing_state matches sets to projects by it.
  static const auto record = json::Record<ProjectSets>("ProjectSets")
                                 .required("project_id", &ProjectSets::project_id)
                                 .optional("default_id", &ProjectSets::default_id)
                                 .optional("can_edit", &ProjectSets::can_edit)
                                 .optional("sets", &ProjectSets::sets)
                                 .optional("organization_sets", &ProjectSets::organization_sets);
  return record.read(in);
}

base::Result<Cache> json_read(json::Source& in, json::Tag<Cache>) {
  // With every member optional, "{}" reads as the empty cache.
  static const auto record = json::Record<Cache>("Cache")
                                 .optional("projects", &Cache::projects)
                                 .optional("project_sets", &Cache::project_sets)
                                 .optional("spaces", &Cache::spaces);
  return record.read(in);
}

std::string sharing_cache_to_text(const Cache& cache) {
  // Service objects are sorted (Json); converting keeps that order inside the ordered record.
  OrderedJson sets = OrderedJson::array();
  for (const ProjectSets& s : cache.project_sets) {
    OrderedJson one = OrderedJson::object();
    one["project_id"] = s.project_id;
    // Written as null instead of being left out, so the key is present in each stored entry.
    one["default_id"] = s.default_id ? OrderedJson(*s.default_id) : OrderedJson(nullptr);
    one["can_edit"] = s.can_edit;
    one["sets"] = OrderedJson(Json(s.sets));
    one["organization_sets"] = OrderedJson(Json(s.organization_sets));
    sets.push_back(std::move(one));
  }
  OrderedJson out = OrderedJson::object();
  out["projects"] = OrderedJson(Json(cache.projects));
  out["project_sets"] = std::move(sets);
  out["spaces"] = OrderedJson(Json(cache.spaces));
  // Values read from JSON text are always finite, so the writer cannot fail here.
  return json::write(out, json::Style::pretty);
}

base::Result<Cache> sharing_cache_from_text(std::string_view text) { return json::read_text<Cache>(text); }

base::Result<std::filesystem::path> sharing_cache_path() {
  auto dir = BASE_TRY(app::app_data_dir());
  std::error_code ec;
  // Reads come through here too, so a mere lookup can create the folder. One that exists leaves
  // `ec` clear.
  std::filesystem::create_directories(dir, ec);
  if (ec) return base::fail(kStoreFailure + ec.message());
  return dir / kCacheFile;
}

Cache sharing_cache_read() {
  auto path = sharing_cache_path();
  if (!path) return {};
  auto text = base::read_file_if_exists(*path, kMaxCacheBytes);
  // Two layers: a failed result means the file could not be read, an empty optional inside a good
  // one means there is no file. A missing file is an ordinary state and is not logged.
  if (text && !*text) return {};
  // Carries a read error over into the same result type as a parse error, so that both reach the
  // one log message below.
  auto cache = text ? sharing_cache_from_text(**text) : base::Result<Cache>(std::unexpected(text.error()));
  if (!cache) {
    // Read on every lookup: say it once per distinct failure, not once per call.
    static std::mutex mutex;
    static std::string last_failure;
    const std::string reason = path->string() + ": " + cache.error();
    bool first = false;
    {
      std::lock_guard lock(mutex);
      // exchange stores the new reason and returns the previous one, so the failures A, A, B, A
      // are logged at the first, third and fourth. The lock covers just this string and is
      // released before logging.
      first = std::exchange(last_failure, reason) != reason;
    }
    if (first) base::logf("sharing", "the sharing cache is unreadable and is treated as empty: {}", reason);
    return {};
  }
  return std::move(*cache);
}

base::Status sharing_cache_write(const Cache& cache) {
  auto path = BASE_TRY(sharing_cache_path());
  auto written = base::write_file_atomic(path, sharing_cache_to_text(cache));
  // Drops the path and the inner wording, so the user reads "Could not store shared projects: disk
  // full".
  if (!written) return base::fail(kStoreFailure + system_reason(written.error()));
  return {};
}

std::vector<Json> sharing_spaces_list() {
  std::vector<Json> out;
  // The loop's range is a member of the temporary Cache, which keeps the whole Cache alive until
  // the loop ends.
  for (const Json& space : sharing_cache_read().spaces) {
    if (!space.is_object()) continue;
    auto type = space.find("type");
    auto can_edit = space.find("can_edit");
    if (type == space.end() || *type != "project") continue;
    // The kind is tested before get<bool>(), which would throw on anything but a boolean. A
    // missing or odd `can_edit` counts as no right to share.
    if (can_edit == space.end() || !can_edit->is_boolean() || !can_edit->get<bool>()) continue;
    out.push_back(space);
  }
  return out;
}

std::optional<Json> sharing_find_remote_set(std::string_view set_id) {
  const Cache cache = sharing_cache_read();
  for (const ProjectSets& project : cache.project_sets) {
    for (const auto* list : {&project.sets, &project.organization_sets}) {
      for (const Json& set : *list) {
        if (!set.is_object()) continue;
        auto id = set.find("id");
        // An id that is not a string never matches, and testing the kind first keeps get_ref from
        // throwing.
        if (id == set.end() || !id->is_string() || id->get_ref<const std::string&>() != set_id) continue;
        return text_or_null(set, "style");
      }
    }
  }
  return std::nullopt;
}

Json sharing_state(const platform::AppHandle& app) {
  const Cache cache = sharing_cache_read();
  const auto links = projects::workspaces_by_project();
  Json projects = Json::array();
  for (const Json& item : cache.projects) {
    // Anything but an object or null cannot take the added keys: it is passed on as it is.
    if (!item.is_object() && !item.is_null()) {
      projects.push_back(item);
      continue;
    }
    // A null item becomes an empty object, so it still gets a `workspace_id` and stays in the
    // list.
    Json project = item.is_object() ? item : Json::object();
    std::string id;
    if (auto it = project.find("id"); it != project.end() && it->is_string()) id = it->get<std::string>();
    // `links` maps a Hub project id to the local project's id; a project with no local counterpart
    // gets null.
    auto linked = links.find(id);
    project["workspace_id"] = linked == links.end() ? Json(nullptr) : Json(linked->second);
    // The first entry with the project's id is used and the rest are ignored. Without a match
    // `chart_defaults` is not added.
    for (const ProjectSets& sets : cache.project_sets) {
      if (sets.project_id != id) continue;
      Json reduced = Json::array();
      for (const Json& set : sets.sets) {
        // Just these three members are passed on, with null for a missing one. A set's style is
        // left out here and is looked up by id through sharing_find_remote_set.
        reduced.push_back(Json{{"id", text_or_null(set, "id")},
                               {"name", text_or_null(set, "name")},
                               {"thumbnail", text_or_null(set, "thumbnail")}});
      }
      project["chart_defaults"] = Json{{"default_id", sets.default_id ? Json(*sets.default_id) : Json(nullptr)},
                                       {"can_edit", sets.can_edit},
                                       {"sets", std::move(reduced)}};
      break;
    }
    projects.push_back(std::move(project));
  }
  // The cached projects and spaces are returned with or without a session; `signed_in` is what
  // tells the page which case it has.
  return Json{{"signed_in", account::session_current(app).has_value()},
              {"registration_available", !registration_unavailable.load()},
              {"sync_failed", sync_failed.load()},
              {"projects", std::move(projects)},
              {"spaces", Json(cache.spaces)}};
}

}  // namespace pelnor::sharing
