#pragma once
// The system's own dialogs through which the pages ask the user for a document to bring into a
// project and for a folder to use as a project. They only ask: the chosen path comes back as
// given, and a cancelled dialog answers none. Call them off the event loop's thread.
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/app.h"

namespace pelnor::projects {

// The choices of a dialog that asks for a document the Hub opens: presentation, spreadsheet,
// document or Markdown together, then each kind alone.
std::vector<platform::FileFilter> document_file_filters();

// One existing file of document_file_filters(), starting in `directory` when it is given and not empty.
std::optional<std::string> pick_project_file(const platform::AppHandle& app, std::optional<std::string> directory);
// One folder, titled "Choose the project folder", starting where the system chooses.
std::optional<std::string> pick_workspace_folder(const platform::AppHandle& app);

}  // namespace pelnor::projects
