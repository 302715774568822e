#pragma once
// New documents inside a project folder: presentations, workbooks, Word documents and
// Markdown files from the pages, and the file tools' create_file. Also the one way a new file
// reaches a project: created new (never replacing what appeared after a check), with its
// folder confined to the project.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

// ---- Creating a new file --------------------------------------------------------------

enum class NewFileFault : uint8_t {
  Exists,   // something is at the path already
  Outside,  // the folder leads out of the root
  Folder,   // the folder could not be made or opened
  Write,    // the file could not be created or written
};

struct NewFileError {
  NewFileFault fault;
  std::filesystem::path at;  // the folder (Outside, Folder) or the file
  std::string reason;        // the system's error text
};

// Makes `folder` and its missing parents. With a canonical `root`, the deepest existing
// ancestor must lie inside it before anything is made, and the folder itself after.
std::expected<void, NewFileError> make_folder_within(const std::filesystem::path& folder,
                                                     const std::filesystem::path* root);

// Makes the file's folder (as above), then creates the file new, without following a link at
// its name, and writes `bytes`. With a `root`, the folder opened is checked once more, so a
// folder swapped for a link in between cannot lead the file out. A failed write leaves the
// partial file.
std::expected<void, NewFileError> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                                 const std::filesystem::path* root);

// The canonical form of a project folder, made first when it is missing.
std::expected<std::filesystem::path, NewFileError> project_folder_canonical(const std::filesystem::path& root);

// ---- Paths and templates --------------------------------------------------------------

// The new file's full path: `path_text` trimmed must be a plain relative path ("/" and "\"
// separate, no root, drive, "." or ".."); the extension is added when the name has none and
// must then equal `extension` (ASCII case ignored). Errors: "<path>: give a path inside the
// workspace, like "Models/gdp.<ext>".", "<path>: must be a .<ext> file.".
base::Result<std::filesystem::path> new_file_path_check(const std::filesystem::path& project_folder,
                                                        std::string_view path_text, std::string_view extension);

// The template a creation uses: none for the built-in blank. `exact`: only an absent, empty or
// exactly "blank" id means blank (ids are compared as they stand); otherwise the text is
// trimmed and "blank" matches in any ASCII case.
std::optional<std::string> chosen_template(const std::optional<std::string>& text, bool exact);

// "# <stem>\n\n": the text of a new Markdown file.
std::string markdown_new_text(const std::filesystem::path& path);

// ---- Operations -----------------------------------------------------------------------

// Creates the Markdown file new with its heading; its folder is made first (and confined to
// `root` when given). "Could not create <folder or path>: <why>", "Could not write <path>: <why>".
base::Status markdown_file_create(const std::filesystem::path& path, const std::filesystem::path* root = nullptr);

// The file tools' create_file: a .pptx from a template (or Blank), a blank .docx or .xlsx at
// an absolute path. Answers what the presentation writer answers, or {"file_path"}.
base::Result<base::json::Json> project_create_file(const platform::AppHandle& app, std::string_view file_path,
                                                   const std::optional<std::string>& template_text);

// The page commands. Each answers {"path"} (and "template", "slides" for a presentation), the
// path relative to the project folder.
base::Result<base::json::Json> create_workspace_file(const platform::AppHandle& app, std::string_view workspace_id,
                                                     std::string_view kind, std::string_view name,
                                                     const std::optional<std::string>& template_id,
                                                     WorkspaceStore& store = workspace_store());
base::Result<base::json::Json> create_workspace_spreadsheet(const platform::AppHandle& app,
                                                            std::string_view workspace_id, std::string_view path,
                                                            WorkspaceStore& store = workspace_store());
base::Result<base::json::Json> create_workspace_presentation(const platform::AppHandle& app,
                                                             std::string_view workspace_id, std::string_view path,
                                                             const std::optional<std::string>& template_text,
                                                             WorkspaceStore& store = workspace_store());

}  // namespace pelnor::projects
