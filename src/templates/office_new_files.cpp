/*
 * Obtains the bytes of a new Word or Excel file, blank or from a template, and passes them to one
 * shared routine that asks for a path, writes the file and opens it in the preview. The bytes are
 * fetched before the dialog appears, so a missing template copy fails without asking the user for
 * a place. A cancelled dialog is a success holding an empty optional, which callers must tell
 * apart from an error.
 */
#include "templates/office_new_files.h"

#include <filesystem>

#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/json.h"
#include "documents/blank_files.h"
#include "documents/daily_backup.h"
#include "platform/shell/app.h"
#include "templates/template_hooks.h"
#include "templates/template_names.h"

namespace pelnor::templates {

namespace fs = std::filesystem;

std::string template_local_date() { return documents::local_date(app::hub_runtime().clock().unix_ms()); }

base::Result<std::optional<base::json::Json>> office_file_blank_create(const platform::AppHandle& app,
                                                                       OfficeFileKind kind) {
  // Gives a name such as "Untitled 2026-03-09.docx".
  const std::string name = "Untitled " + template_local_date() + "." + std::string(office_file_extension(kind));
  const std::string bytes =
      BASE_TRY(kind == OfficeFileKind::Word ? documents::blank_docx() : documents::blank_xlsx());
  return office_file_save_dialog(bytes, name, app, kind);
}

base::Result<std::optional<base::json::Json>> office_file_template_copy_to_file(const platform::AppHandle& app,
                                                                                OfficeFileKind kind,
                                                                                std::string_view id) {
  const OfficeTemplate t = BASE_TRY(office_file_template_find(app, kind, id));
  const std::string bytes = BASE_TRY(office_file_template_bytes(app, kind, t));
  // The template's name goes in as it stands; the save routine cleans the whole proposed name.
  const std::string name = t.name + " " + template_local_date() + "." + std::string(office_file_extension(kind));
  return office_file_save_dialog(bytes, name, app, kind);
}

base::Result<std::optional<base::json::Json>> office_file_save_dialog(std::string_view bytes,
                                                                      std::string_view suggested_name,
                                                                      const platform::AppHandle& app,
                                                                      OfficeFileKind kind) {
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::SaveFile;
  dialog.filters = {{std::string(office_file_label(kind)), {std::string(office_file_extension(kind))}}};
  dialog.file_name = file_name_sanitize(suggested_name);
  auto chosen = app.file_dialog_blocking(std::move(dialog));
  // No answer and an empty list both count as cancelled; otherwise only the first path is used.
  if (!chosen || chosen->empty()) return std::nullopt;
  fs::path path(chosen->front());
  // Only a name without an extension gets one: "Plan" becomes "Plan.docx", while "Plan.txt" stays.
  // `+=` appends to the file name itself, where `/=` would start a new path component.
  if (!path.has_extension()) path += "." + std::string(office_file_extension(kind));
  const std::string shown = base::path_text(path);
  // Atomic, so a failed write leaves a chosen existing file as it was; one Hub may not replace
  // (read-only, say) is left as it is, as an editor leaves it.
  base::WriteReport report;
  if (auto written = base::write_file_atomic_errno(path, bytes, {.follow_link = true, .refuse_protected = true, .report = &report});
      !written) {
    // Tested before the errno text because a refusal brings its own wording, which says why the
    // file may not be replaced.
    if (report.refused) return base::fail(*report.refused + "; nothing was written.");
    return base::fail("Could not write " + shown + ": " + base::errno_text(written.error()));
  }
  const PreviewOpened opened = BASE_TRY(template_hooks().document_preview_open_file(app, shown));
  // The path answered is the one the preview reports, not necessarily the text the dialog gave.
  return base::json::Json{{"file_path", opened.file_path}, {"preview_ref", opened.preview_ref}};
}

// The filter only guides the choice; `office_file_templates_add` is what checks the extension and
// the content.
std::optional<std::string> office_file_pick_dialog(const platform::AppHandle& app, OfficeFileKind kind) {
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::OpenFile;
  dialog.filters = {{std::string(office_file_label(kind)), {std::string(office_file_extension(kind))}}};
  auto picked = app.file_dialog_blocking(std::move(dialog));
  if (!picked || picked->empty()) return std::nullopt;
  return std::move(picked->front());
}

}  // namespace pelnor::templates
