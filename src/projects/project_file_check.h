#pragma once
// Whether a file that a page names may be read as a project file: inside a project folder once
// links are followed, or outside every project folder and named as it resolves (a link in a
// project folder that leads elsewhere is refused).
#include <string_view>

#include "base/result.h"

namespace pelnor::projects {

// "Could not read <path>: <why>" when it does not resolve; "<path> is not inside the project
// folder (it may be a link to a file elsewhere)." when refused.
base::Status project_file_path_check(std::string_view path);

}  // namespace pelnor::projects
