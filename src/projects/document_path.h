#pragma once
// Which local document a preview reference names, and the saving of an edited document that a
// page sends for it.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "documents/document_save.h"
#include "projects/presentations_state.h"
#include "projects/workspaces.h"

namespace pelnor::documents {
struct DocumentServices;
}  // namespace pelnor::documents

namespace pelnor::projects {

// The local document a preview reference names (Recent files, then project files opened in
// the Hub): a presentation, workbook, Word document or Markdown file. Errors: the lookup's,
// or "<path> is not a presentation, spreadsheet, document or Markdown file.".
base::Result<std::string> document_path_for_ref(std::string_view reference,
                                                PresentationsState& state = presentations_state(),
                                                WorkspaceStore& store = workspace_store());

// Stores an edited document that a page sends: the reference names it (as above), and the
// document-saving job writes `bytes` with the saver of its kind (backups under `base_folder`).
base::Result<documents::SaveReply> save_presentation_file(std::string_view reference, std::string bytes,
                                               const documents::DocumentServices& services,
                                               const std::filesystem::path& base_folder,
                                               PresentationsState& state = presentations_state(),
                                               WorkspaceStore& store = workspace_store());

}  // namespace pelnor::projects
