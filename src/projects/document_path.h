#pragma once
// Which local document a preview reference names: "pptx-file:", "gslides:" or "gdocs:" + an
// entry id (or the bare id) of Recent files, else of a project file opened in the Hub. One
// prefix is removed and the ids compared exactly; the prefix does not choose the kind.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "projects/presentations_state.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

// The path of a presentation, workbook, Word document or Markdown file. The caller holds the
// Recent-files lock. Errors: "That file is not in Recent files.", "<path> is not a
// presentation, spreadsheet, document or Markdown file." (a Google entry has an empty path).
base::Result<std::string> recent_document_resolve(PresentationsData& data, std::string_view reference,
                                                  WorkspaceStore& store = workspace_store());

// recent_document_resolve under the Recent-files lock; the error dropped.
std::optional<std::string> recent_document_path(std::string_view reference,
                                                PresentationsState& state = presentations_state(),
                                                WorkspaceStore& store = workspace_store());

// recent_document_path, only for a .pptx (ASCII case ignored).
std::optional<std::string> recent_pptx_path(std::string_view reference,
                                            PresentationsState& state = presentations_state(),
                                            WorkspaceStore& store = workspace_store());

}  // namespace pelnor::projects
