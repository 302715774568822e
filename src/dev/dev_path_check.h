#pragma once
// The developer tools accept only paths inside the user's project folders: a path a tool was
// given becomes a full path, judged by its canonical form (links resolved), or is refused.
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pelnor::dev {

// The full path (the canonical form of its deepest existing part, then the missing components)
// when it lies inside one of the project folders. Errors, each starting with the path as given:
// ": give an absolute path inside a Hub workspace.", ": \"..\" is not allowed; give the path
// itself.", ": no such folder.", ": <system's reason>", " is outside Hub's workspaces. The dev
// tools only work inside a workspace folder.". Changes nothing on disk.
base::Result<std::filesystem::path> dev_workspace_path_check(const std::vector<std::filesystem::path>& project_folders,
                                                             std::string_view path);

}  // namespace pelnor::dev
