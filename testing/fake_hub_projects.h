#pragma once
// The account service's Hub projects for tests, served by a FakeAccountService: projects with
// members and a delete right, their chart-defaults sets, the audit events the changes leave and
// the organization's members. Routes:
//   POST /api/projects {"name"}              GET /api/projects
//   GET|PATCH|DELETE /api/projects/{id}      POST /api/projects/{id}/members {"email"}
//   GET /api/projects/{id}/chart-defaults    GET /api/audit-events
//   POST /api/projects/{id}/template-editions (the body kept)
//   GET /api/organization/members
//   GET /api/projects/{id}/template-editions?template_id=...  the editions set for that template
// Refusals are scripted on the service itself (scripts win over this model).
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/fake_account_service.h"

namespace pelnor::testing {

class FakeHubProjects {
 public:
  struct Project {
    std::string id;  // "hp-N" when left empty
    std::string name;
    std::vector<std::string> members;  // e-mail addresses
    bool can_delete = true;
    // The "data" of GET .../chart-defaults; the default is an editable project without sets.
    // The "data" of GET .../template-editions, by template id (an empty list for others).
    std::map<std::string, nlohmann::json> template_editions;
    nlohmann::json chart_defaults = {
        {"default_chart_defaults_id", nullptr}, {"can_edit", true}, {"sets", nlohmann::json::array()},
        {"organization_sets", nlohmann::json::array()}};
  };

  // Registers the model's routes with the service, which must outlive it.
  explicit FakeHubProjects(FakeAccountService& service);

  // Adds a project and gives its id.
  std::string add(Project project);
  std::string add(std::string name, std::vector<std::string> members = {}, bool can_delete = true);
  std::optional<Project> find(const std::string& id) const;
  std::vector<Project> projects() const;
  void rename(const std::string& id, const std::string& name);
  // {"action", "project_id"} per change made through the routes, oldest first.
  nlohmann::json audit_events() const;
  void set_organization_members(nlohmann::json members);
  // The member that POST /api/projects records as the creator.
  void set_creator(std::string email);
  // The bodies POSTed to a project's template-editions, oldest first.
  std::vector<nlohmann::json> template_editions(const std::string& id) const;

 private:
  std::optional<FakeAccountService::Reply> handle(const FakeAccountService::Request& request);
  nlohmann::json project_json(const Project& project) const;

  mutable std::mutex mutex_;
  std::vector<Project> projects_;
  nlohmann::json audit_ = nlohmann::json::array();
  std::vector<std::pair<std::string, nlohmann::json>> template_editions_;
  nlohmann::json organization_members_ = nlohmann::json::array();
  std::string creator_ = "ada@example.com";
  int next_id_ = 1;
};

}  // namespace pelnor::testing
