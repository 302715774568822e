/*
 * Keeps Word and Excel templates as two things tied by an id: a record in the store's `office`
 * list and a copy of the file in the templates folder. Both kinds share that one list and are told
 * apart by the record's `kind` text, so listing, finding and removing filter on it. Adding checks
 * the file first, then inserts the record and writes the copy inside one store update. Opening and
 * copying by id look up the record before they turn to the file.
 */
#include "templates/office_file_templates.h"

#include <algorithm>
#include <system_error>

#include "base/crypto.h"
#include "base/fs.h"
#include "base/text.h"
#include "base/zip.h"
#include "pptx_file/package.h"
#include "templates/pptx_templates.h"
#include "templates/template_hooks.h"
#include "templates/template_names.h"

namespace pelnor::templates {

namespace fs = std::filesystem;

namespace {

// The largest file taken as a template: as large as any package the Hub opens.
constexpr std::uint64_t kMaxOfficeFileBytes = pptx_file::kMaxDeckFileBytes;

// The `kind` text in stored records is the extension itself, so a change to the extension text
// would hide records saved earlier.
std::string_view kind_text(OfficeFileKind kind) { return office_file_extension(kind); }

// Both formats are zip packages; the presence of this entry is what tells a Word file from an
// Excel one.
std::string_view main_part(OfficeFileKind kind) {
  return kind == OfficeFileKind::Word ? "word/document.xml" : "xl/workbook.xml";
}

bool has_extension(const fs::path& path, std::string_view wanted) {
  const std::string ext = path.extension().string();
  // The extension includes its dot, so five bytes means a dot and four letters. "Plan.DOCX"
  // passes; a file named just ".docx" has no extension by the filesystem library's rules and is
  // refused.
  return ext.size() == 5 && base::is_valid_utf8(ext) && base::equals_ignore_ascii_case(std::string_view(ext).substr(1), wanted);
}

}  // namespace

std::string_view office_file_extension(OfficeFileKind kind) { return kind == OfficeFileKind::Word ? "docx" : "xlsx"; }

std::string_view office_file_label(OfficeFileKind kind) {
  return kind == OfficeFileKind::Word ? "Word document" : "Excel workbook";
}

base::Result<std::vector<OfficeTemplate>> office_file_templates_list(const platform::AppHandle& app,
                                                                     OfficeFileKind kind) {
  const TemplateLists lists = BASE_TRY(template_store(app).load());
  std::vector<OfficeTemplate> out;
  for (const auto& t : lists.office)
    if (t.kind == kind_text(kind)) out.push_back(t);
  return out;
}

base::Result<OfficeTemplate> office_file_template_find(const platform::AppHandle& app, OfficeFileKind kind,
                                                       std::string_view id) {
  for (auto& t : BASE_TRY(office_file_templates_list(app, kind)))
    if (t.id == id) return std::move(t);
  return base::fail(std::string(kTemplateNotSaved));
}

base::Result<fs::path> office_file_template_path(const platform::AppHandle& app, OfficeFileKind kind,
                                                 std::string_view id) {
  return template_file_in_folder(app, id, office_file_extension(kind));
}

base::Status office_file_template_insert(TemplateLists& store, OfficeFileKind kind, OfficeTemplate record) {
  // The check gets the whole store, not just this kind's records, and runs before the list is
  // touched, so a clash leaves the store as it was.
  if (auto taken = template_name_taken(store, record.name)) return base::fail(template_name_taken_message(*taken));
  // Set from the argument, so whatever kind the caller put in the record does not matter.
  record.kind = std::string(kind_text(kind));
  store.office.push_back(std::move(record));
  return {};
}

base::Result<OfficeTemplate> office_file_templates_add(const platform::AppHandle& app, OfficeFileKind kind,
                                                       std::string_view name_text, std::string_view path_text) {
  const std::string name = BASE_TRY(template_name_check(name_text));
  const std::string shown(base::trim(path_text));
  const fs::path path(shown);
  if (!has_extension(path, office_file_extension(kind)))
    return base::fail("Choose a ." + std::string(office_file_extension(kind)) + " file.");
  auto bytes = base::read_file_bounded(path, kMaxOfficeFileBytes);
  if (!bytes) return base::fail("Hub could not read " + shown + ".");
  // The extension proves nothing about the content: a workbook renamed to .docx opens as a zip but
  // lacks "word/document.xml" and is refused.
  auto zip = base::ZipArchive::open_bytes(*bytes);
  if (!zip || !zip->find(std::string(main_part(kind))))
    return base::fail("This is not a " + std::string(office_file_label(kind)) + ".");

  // The copy is named after a fresh id, so two added files with the same name do not collide; the
  // record keeps the original file name without its folder.
  OfficeTemplate record{std::string(kind_text(kind)), base::uuid_v4(), name, base::path_text(path.filename())};
  // The name is checked against the lists being updated, and the copy is written before the
  // callback reports success, so a failed write comes back as an error. The bytes written are the
  // ones examined above, not a second read of the user's file.
  BASE_TRY_VOID(template_store_update(app, [&](TemplateLists& lists) -> base::Result<bool> {
    BASE_TRY_VOID(office_file_template_insert(lists, kind, record));
    const fs::path file = BASE_TRY(office_file_template_path(app, kind, record.id));
    BASE_TRY_VOID(base::write_file_atomic(file, *bytes));
    return true;
  }));
  return record;
}

base::Status office_file_templates_open(const platform::AppHandle& app, OfficeFileKind kind, std::string_view id) {
  const OfficeTemplate t = BASE_TRY(office_file_template_find(app, kind, id));
  const fs::path file = BASE_TRY(office_file_template_path(app, kind, t.id));
  std::error_code ec;
  // With the error code overload a path that cannot be examined counts as missing instead of
  // throwing.
  if (!fs::is_regular_file(file, ec)) return base::fail(template_copy_missing(t.name));
  return template_hooks().open_with_default_app(base::path_text(file));
}

base::Status office_file_templates_remove(const platform::AppHandle& app, OfficeFileKind kind, std::string_view id) {
  // The record goes first and the file after it: if the update fails the copy is still there, and
  // if deleting the file fails only a file without a record is left.
  BASE_TRY_VOID(template_store_update(app, [&](TemplateLists& lists) -> base::Result<bool> {
    const auto dropped = std::erase_if(lists.office, [&](const OfficeTemplate& t) {
      return t.kind == kind_text(kind) && t.id == id;
    });
    // An id saved under the other kind drops nothing and ends here as well.
    if (dropped == 0) return base::fail(std::string(kTemplateNotSaved));
    return true;
  }));
  const fs::path file = BASE_TRY(office_file_template_path(app, kind, id));
  std::error_code ec;
  fs::remove(file, ec);  // a copy already gone does not matter
  return {};
}

base::Result<std::string> office_file_template_bytes(const platform::AppHandle& app, OfficeFileKind kind,
                                                     const OfficeTemplate& t) {
  const fs::path file = BASE_TRY(office_file_template_path(app, kind, t.id));
  // The same size limit as when adding, so a copy that has since grown past it is reported as
  // missing.
  auto bytes = base::read_file_bounded(file, kMaxOfficeFileBytes);
  if (!bytes) return base::fail(template_copy_missing(t.name));
  return std::move(*bytes);
}

base::Result<std::string> office_file_template_copy(const platform::AppHandle& app, std::string_view kind_name,
                                                    std::string_view id) {
  const OfficeFileKind kind = kind_name == "xlsx" ? OfficeFileKind::Excel : OfficeFileKind::Word;
  // The lookup stays within the chosen kind, so a workbook's id under any kind name but "xlsx" is
  // not found.
  return office_file_template_bytes(app, kind, BASE_TRY(office_file_template_find(app, kind, id)));
}

}  // namespace pelnor::templates
