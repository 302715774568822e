#pragma once
// The projects folder: where new project folders are made. The user's choice is kept in
// `hub-prefs.json` in the app data folder (read afresh at every use); otherwise ~/Documents.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"

namespace pelnor::projects {

// The chosen folder, or none when there is no readable choice.
std::optional<std::string> hub_prefs_read();
// The chosen folder, else Documents in the home folder, else
// "Hub could not find your home folder; choose a folder instead."
base::Result<std::filesystem::path> projects_folder_effective();
// The projects folder joined with the name made safe as one folder name.
base::Result<std::filesystem::path> project_folder_default_for(std::string_view name);
// Control characters and < > : " / \ | ? * become "-".
std::string folder_name_sanitize(std::string_view text);

// Command bodies: {"custom", "path"}; `path` none or blank clears the choice.
base::Result<base::json::Json> projects_folder_get();
base::Result<base::json::Json> projects_folder_set(std::optional<std::string> path);
base::Result<std::string> default_project_folder(std::string_view name);

}  // namespace pelnor::projects
