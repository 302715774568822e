/*
 * Answers project requests from an in-memory list that tests fill and read through the public
 * methods, while the handler registered in the constructor changes the same list for HTTP callers.
 * Both sides take mutex_, and the getters return copies, so a test holds a snapshot. A request
 * passes a path check and a bearer check before the lock is taken, then goes to a collection route
 * or to one project found by its id. An empty optional from handle means that the model gives no
 * answer.
 */
#include "testing/fake_hub_projects.h"

#include <algorithm>

#include "base/json.h"

namespace pelnor::testing {

namespace {

using Json = nlohmann::json;
using Reply = FakeAccountService::Reply;

Reply projects_json_reply(int status, const Json& body) { return Reply(status, base::json::write(body)); }
Reply data_reply(const Json& data) { return projects_json_reply(200, Json{{"data", data}}); }
Reply not_found() { return projects_json_reply(404, Json{{"message", "Project not found"}}); }

// The request's JSON body, or null when it has none or it is not JSON.
Json body_of(const FakeAccountService::Request& request) {
  // Passing false turns a parse error into a discarded value instead of an exception. Callers that
  // read keys therefore test is_object() first.
  Json body = Json::parse(request.body, nullptr, false);
  return body.is_discarded() ? Json(nullptr) : body;
}

}  // namespace

FakeHubProjects::FakeHubProjects(FakeAccountService& service) {
  // The handler captures this, so the model must stay alive at its address while the service can
  // still pass it requests.
  service.add_handler([this](const FakeAccountService::Request& r) { return handle(r); });
}

std::string FakeHubProjects::add(Project project) {
  std::lock_guard lock(mutex_);
  // A given id is kept and leaves the counter alone. On a fresh model the first project without an
  // id gets "hp-1"; POST /api/projects draws from the same counter.
  if (project.id.empty()) project.id = "hp-" + std::to_string(next_id_++);
  projects_.push_back(project);
  return project.id;
}

std::string FakeHubProjects::add(std::string name, std::vector<std::string> members, bool can_delete) {
  Project project;
  project.name = std::move(name);
  project.members = std::move(members);
  project.can_delete = can_delete;
  // The other overload locks mutex_, which is not recursive, so it must not be held here.
  return add(std::move(project));
}

std::optional<FakeHubProjects::Project> FakeHubProjects::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  for (const Project& p : projects_)
    if (p.id == id) return p;
  return std::nullopt;
}

std::vector<FakeHubProjects::Project> FakeHubProjects::projects() const {
  std::lock_guard lock(mutex_);
  return projects_;
}

void FakeHubProjects::rename(const std::string& id, const std::string& name) {
  std::lock_guard lock(mutex_);
  // Unlike PATCH, this records no audit event.
  for (Project& p : projects_)
    if (p.id == id) p.name = name;
}

Json FakeHubProjects::audit_events() const {
  std::lock_guard lock(mutex_);
  return audit_;
}

void FakeHubProjects::set_organization_members(Json members) {
  std::lock_guard lock(mutex_);
  organization_members_ = std::move(members);
}

void FakeHubProjects::set_creator(std::string email) {
  std::lock_guard lock(mutex_);
  creator_ = std::move(email);
}

std::vector<Json> FakeHubProjects::template_editions(const std::string& id) const {
  std::lock_guard lock(mutex_);
  std::vector<Json> out;
  // These pairs hold the POSTed bodies of all projects. Project::template_editions is a separate
  // map that GET serves, so a POST does not change what GET returns.
  for (const auto& [project, body] : template_editions_)
    if (project == id) out.push_back(body);
  return out;
}

Json FakeHubProjects::project_json(const Project& project) const {
  // Starting from an array gives a project without members an empty list rather than null.
  Json members = Json::array();
  for (const std::string& email : project.members) members.push_back({{"email", email}});
  return {{"id", project.id}, {"name", project.name}, {"members", members}, {"can", {{"delete", project.can_delete}}}};
}

std::optional<Reply> FakeHubProjects::handle(const FakeAccountService::Request& request) {
  const std::string& path = request.path;
  const std::string& method = request.method;
  const bool ours = path == "/api/projects" || path.starts_with("/api/projects/") || path == "/api/audit-events" ||
                    path == "/api/organization/members";
  if (!ours) return std::nullopt;
  // Only the scheme is tested. A missing header counts as empty text and gets 401 too.
  if (!request.header("authorization").value_or("").starts_with("Bearer "))
    return projects_json_reply(401, Json{{"message", "Unauthenticated."}});

  std::lock_guard lock(mutex_);
  if (path == "/api/audit-events" && method == "GET") return data_reply(audit_);
  if (path == "/api/organization/members" && method == "GET") return data_reply(organization_members_);
  if (path == "/api/projects") {
    if (method == "GET") {
      Json list = Json::array();
      for (const Project& p : projects_) list.push_back(project_json(p));
      return data_reply(list);
    }
    if (method == "POST") {
      Json body = body_of(request);
      // The order matters: is_object() stops the test before body["name"] is reached, which would
      // throw on an array.
      if (!body.is_object() || !body.contains("name") || !body["name"].is_string() || body["name"] == "")
        return projects_json_reply(422, Json{{"errors", {{"name", {"The name field is required."}}}}});
      Project p;
      p.id = "hp-" + std::to_string(next_id_++);
      p.name = body["name"];
      p.members = {creator_};
      projects_.push_back(p);
      audit_.push_back({{"action", "project.created"}, {"project_id", p.id}});
      return data_reply(project_json(p));
    }
    return std::nullopt;
  }

  // /api/projects/{id}[/rest]
  std::string rest = path.substr(std::string_view("/api/projects/").size());
  // "/api/projects/hp-3/members" gives rest "hp-3" and tail "/members". Without a further slash
  // tail stays empty, which means the project itself.
  std::string tail;
  if (auto slash = rest.find('/'); slash != std::string::npos) {
    tail = rest.substr(slash);
    rest.resize(slash);
  }
  auto it = std::find_if(projects_.begin(), projects_.end(), [&](const Project& p) { return p.id == rest; });
  if (it == projects_.end()) return not_found();
  if (tail == "/template-editions" && method == "GET") {
    const auto template_id = request.query.find("template_id");
    // A missing template_id and an unknown one both lead to end(), which is answered with an empty
    // list and not an error.
    const auto editions =
        template_id == request.query.end() ? it->template_editions.end() : it->template_editions.find(template_id->second);
    return data_reply(editions == it->template_editions.end() ? Json::array() : editions->second);
  }
  if (tail.empty()) {
    if (method == "GET") return data_reply(project_json(*it));
    if (method == "PATCH") {
      Json body = body_of(request);
      if (body.is_object() && body.contains("name") && body["name"].is_string()) it->name = body["name"];
      audit_.push_back({{"action", "project.renamed"}, {"project_id", it->id}});
      return data_reply(project_json(*it));
    }
    if (method == "DELETE") {
      if (!it->can_delete) return projects_json_reply(403, Json{{"message", "You may not delete this project."}});
      // The event reads the project's id through the iterator, so it has to be recorded before
      // erase invalidates that iterator.
      audit_.push_back({{"action", "project.deleted"}, {"project_id", it->id}});
      projects_.erase(it);
      return Reply(204, "");
    }
    return std::nullopt;
  }
  if (tail == "/chart-defaults" && method == "GET") return data_reply(it->chart_defaults);
  if (tail == "/template-editions" && method == "POST") {
    template_editions_.emplace_back(it->id, body_of(request));
    // The id is the count after the append, over all projects: the first POST gets 1 and the
    // second gets 2, even for another project.
    return data_reply(Json{{"id", template_editions_.size()}});
  }
  if (tail == "/members" && method == "POST") {
    Json body = body_of(request);
    if (!body.is_object() || !body.contains("email") || !body["email"].is_string())
      return projects_json_reply(422, Json{{"errors", {{"email", {"The email field is required."}}}}});
    it->members.push_back(body["email"]);
    audit_.push_back({{"action", "project.member_added"}, {"project_id", it->id}});
    return data_reply(project_json(*it));
  }
  return std::nullopt;
}

}  // namespace pelnor::testing
