/*
 * Gives the project rename and removal calls empty bodies, so calling them contacts no service,
 * starts no task and requests no sync.
 */
#include "sharing_projects.h"

namespace pelnor {

void sharing_rename_project_in_background(const platform::AppHandle&, std::string, std::string) {}
void sharing_remove_project_in_background(const platform::AppHandle&, std::string) {}
void sharing_rename_project(const platform::AppHandle&, const std::string&, const std::string&) {}
void sharing_remove_project(const platform::AppHandle&, const std::string&) {}

}  // namespace pelnor
