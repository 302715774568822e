/*
 * Asks the user for one document or one folder through a system dialog. Each picker fills in a
 * dialog description, waits for the answer and reduces the returned list to its first path or
 * none.
 */
#include "projects/file_pickers.h"

#include <utility>
#include <vector>

namespace pelnor::projects {
namespace {

std::optional<std::string> first_choice(std::optional<std::vector<std::string>> paths) {
  // No list and an empty list both mean that nothing was chosen; front() on an empty vector would
  // be undefined.
  if (!paths || paths->empty()) return std::nullopt;
  return std::move(paths->front());
}

}  // namespace

std::vector<platform::FileFilter> document_file_filters() {
  // The first filter is the union of the four after it, so an extension added to one of those
  // belongs there too.
  return {
      {"Presentation, spreadsheet, document or Markdown", {"pptx", "xlsx", "docx", "doc", "odt", "rtf", "md", "markdown"}},
      {"PowerPoint presentation", {"pptx"}},
      {"Excel workbook", {"xlsx"}},
      {"Word document", {"docx", "doc", "odt", "rtf"}},
      {"Markdown", {"md", "markdown"}},
  };
}

std::optional<std::string> pick_project_file(const platform::AppHandle& app, std::optional<std::string> directory) {
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::OpenFile;
  dialog.title = "Open";
  dialog.filters = document_file_filters();
  // An empty directory counts as none and leaves the field at its default.
  if (directory && !directory->empty()) dialog.directory = std::move(directory);
  return first_choice(app.file_dialog_blocking(std::move(dialog)));
}

std::optional<std::string> pick_workspace_folder(const platform::AppHandle& app) {
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::PickFolder;
  dialog.title = "Choose the project folder";
  return first_choice(app.file_dialog_blocking(std::move(dialog)));
}

}  // namespace pelnor::projects
