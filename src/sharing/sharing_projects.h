#pragma once
// Hub projects following their local projects: a rename or removal of a linked local project is
// carried to the account service in the background, then the sharing state is synchronised.
#include <string>

#include "platform/shell/fwd.h"

namespace pelnor::sharing {

// Start the work as a background task of its own and return at once.
void sharing_rename_project_in_background(const platform::AppHandle& app, std::string project_id, std::string name);
void sharing_remove_project_in_background(const platform::AppHandle& app, std::string project_id);

void sharing_rename_project(const platform::AppHandle& app, const std::string& project_id, const std::string& name);
void sharing_remove_project(const platform::AppHandle& app, const std::string& project_id);

}  // namespace pelnor::sharing
