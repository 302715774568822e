/*
 * Lists the Hub's projects for an assistant and resolves a project name to its folder. Both error
 * texts of the lookup end with the same listing, so the caller can choose again without another
 * request.
 */
#include "mcp/project_lookup.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <vector>

#include "base/json.h"
#include "base/text.h"
#include "mcp/arg_schema.h"

namespace pelnor::mcp {

namespace {

// Static, so projects_of can return a reference to it.
const nlohmann::json& empty_array() {
  static const nlohmann::json empty = nlohmann::json::array();
  return empty;
}

// The result refers into `list` or to the shared empty array; `list` must outlive it.
const nlohmann::json& projects_of(const nlohmann::json& list) {
  if (!list.is_object()) return empty_array();
  const auto it = list.find("projects");
  if (it == list.end() || !it->is_array()) return empty_array();
  return *it;
}

}  // namespace

std::string project_listing_text(const nlohmann::json& projects) {
  if (!projects.is_array() || projects.empty()) {
    return "Hub has no projects yet; the user adds one in Hub (Projects \xE2\x86\x92 New project).";
  }
  std::string out = "Hub's projects (name: folder):";
  for (const auto& p : projects) {
    fmt::format_to(std::back_inserter(out), "\n- \"{}\": {}", base::json::text_or_empty(p, {"name"}),
                   base::json::text_or_empty(p, {"folder"}));
  }
  return out;
}

base::Result<std::string> project_find_by_name(const nlohmann::json& list, std::string_view wanted) {
  const auto& projects = projects_of(list);
  // Pointers into `projects`, valid because the list is not changed here.
  std::vector<const nlohmann::json*> found;
  for (const auto& p : projects) {
    if (base::json::text_or_empty(p, {"name"}) == wanted) found.push_back(&p);
  }
  // Runs only without an exact match. With projects "Sales" and "sales", the name "sales" finds
  // the second alone, while "SALES" matches both and fails as ambiguous.
  if (found.empty()) {
    const std::string wanted_lower = base::to_lower(wanted);
    for (const auto& p : projects) {
      if (base::to_lower(base::json::text_or_empty(p, {"name"})) == wanted_lower) found.push_back(&p);
    }
  }
  if (found.size() == 1) return base::json::text_or_empty(*found.front(), {"folder"});
  if (found.empty()) {
    return base::fail(fmt::format("No Hub project is called \"{}\". {}", arg_echo(wanted), project_listing_text(projects)));
  }
  return base::fail(
      fmt::format("More than one Hub project is called \"{}\"; pass its folder. {}", wanted, project_listing_text(projects)));
}

}  // namespace pelnor::mcp
