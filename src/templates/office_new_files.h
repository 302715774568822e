#pragma once
// New Word documents and Excel workbooks, blank or copied from a template: the name proposed
// from the local date, the save dialog, the write and the opening in the preview; and the open
// dialog that picks a file to add as a template.
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/office_file_templates.h"

namespace pelnor::templates {

// Each gives nothing when the save dialog is cancelled, else {"file_path", "preview_ref"} as the
// preview reports them.
base::Result<std::optional<base::json::Json>> office_file_blank_create(const platform::AppHandle& app,
                                                                       OfficeFileKind kind);
base::Result<std::optional<base::json::Json>> office_file_template_copy_to_file(const platform::AppHandle& app,
                                                                                OfficeFileKind kind,
                                                                                std::string_view id);
// Asks where to save `bytes` (one filter: the kind's label and extension; the cleaned suggested
// name), adds the extension when the chosen name has none, writes the file atomically ("Could
// not write {}: {}") and opens it in the preview, whose error passes through (the file stays).
base::Result<std::optional<base::json::Json>> office_file_save_dialog(std::string_view bytes,
                                                                      std::string_view suggested_name,
                                                                      const platform::AppHandle& app,
                                                                      OfficeFileKind kind);
// The open dialog for one file of the kind; none when cancelled. Nothing is examined here.
std::optional<std::string> office_file_pick_dialog(const platform::AppHandle& app, OfficeFileKind kind);

// The local date now, "%Y-%m-%d", from the Hub's clock.
std::string template_local_date();

}  // namespace pelnor::templates
