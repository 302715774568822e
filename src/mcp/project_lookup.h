#pragma once
// Finding a Hub project by its name for tools that name a project instead of a folder.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

#include "base/result.h"

namespace pelnor::mcp {

// The lines that list the Hub's projects for an assistant:
//   Hub's projects (name: folder):
//   - "Sales": /home/a/sales
// `projects` is the list's "projects" array; anything else counts as no projects.
// A "name" or "folder" that is missing or not a string prints as the empty text.
std::string project_listing_text(const nlohmann::json& projects);

// The folder of the one project called `wanted` in the project list (the object whose
// "projects" member is the array of projects). An exact match wins; only when there is none
// are names compared after full Unicode lower-casing. No match and several matches give the
// assistant-facing errors, each ending with the listing of all projects. `wanted` is already
// trimmed and not empty.
base::Result<std::string> project_find_by_name(const nlohmann::json& list, std::string_view wanted);

}  // namespace pelnor::mcp
