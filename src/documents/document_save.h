#pragma once
// The reply every saver gives, the Markdown saver, and which document a preview reference
// names. Which saver a path belongs to is document_kind.h's.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "documents/document_kind.h"
#include "projects/presentations_state.h"
#include "projects/workspaces.h"

namespace pelnor {

struct DocumentServices;

// The reply of a save: the file written, whether it is a copy beside the target, and the
// text for the user ("Saved" for a plain save).
struct SaveReply {
  std::string saved_path;
  bool copy = false;
  std::string message;
  bool operator==(const SaveReply&) const = default;
  // {"copy", "message", "saved_path"}: keys in sorted order.
  base::json::Json to_json() const;
};

// Writes UTF-8 text over the target (atomically); never makes a backup or converts anything.
// Fails with "The Markdown text is not valid UTF-8." (the file untouched) or the writer's error.
base::Result<SaveReply> markdown_text_save(const std::filesystem::path& target, std::string_view bytes);
// The name the document savers know it by.
inline constexpr auto& markdown_save = markdown_text_save;

// The local document a preview reference names (Recent files, then project files opened in
// the Hub): a presentation, workbook, Word document or Markdown file. Errors: the lookup's,
// or "<path> is not a presentation, spreadsheet, document or Markdown file.".
base::Result<std::string> document_path_for_ref(std::string_view reference,
                                                PresentationsState& state = presentations_state(),
                                                WorkspaceStore& store = workspace_store());

// Stores an edited document that a page sends: the reference names it (as above), and the
// document-saving job writes `bytes` with the saver of its kind (backups under `base_folder`).
base::Result<SaveReply> save_presentation_file(std::string_view reference, std::string bytes,
                                               const DocumentServices& services,
                                               const std::filesystem::path& base_folder,
                                               PresentationsState& state = presentations_state(),
                                               WorkspaceStore& store = workspace_store());

}  // namespace pelnor
