#pragma once
// Word and Excel templates: a copy of a .docx or .xlsx file the user added under a name, kept as
// "{id}.docx" or "{id}.xlsx" in the templates folder, its record in the store's "word" or "excel"
// list. One set of operations serves both kinds.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/template_store.h"

namespace pelnor::templates {

enum class OfficeFileKind { Word, Excel };

// "docx" / "xlsx".
std::string_view office_file_extension(OfficeFileKind kind);
// "Word document" / "Excel workbook".
std::string_view office_file_label(OfficeFileKind kind);

base::Result<std::vector<OfficeTemplate>> office_file_templates_list(const platform::AppHandle& app, OfficeFileKind kind);
base::Result<OfficeTemplate> office_file_templates_add(const platform::AppHandle& app, OfficeFileKind kind,
                                                       std::string_view name, std::string_view path);
base::Status office_file_templates_open(const platform::AppHandle& app, OfficeFileKind kind, std::string_view id);
base::Status office_file_templates_remove(const platform::AppHandle& app, OfficeFileKind kind, std::string_view id);
// The kind's template with exactly this id, or "That template is no longer saved.".
base::Result<OfficeTemplate> office_file_template_find(const platform::AppHandle& app, OfficeFileKind kind,
                                                       std::string_view id);
base::Result<std::filesystem::path> office_file_template_path(const platform::AppHandle& app, OfficeFileKind kind,
                                                              std::string_view id);
// Appends the record to the kind's list unless its name clashes ("A template named "{}" is
// already saved.").
base::Status office_file_template_insert(TemplateLists& store, OfficeFileKind kind, OfficeTemplate record);
// The bytes of a template's copy; `kind` "xlsx" is Excel, any other text Word.
base::Result<std::string> office_file_template_copy(const platform::AppHandle& app, std::string_view kind,
                                                    std::string_view id);
// The bytes of a template's copy ("Hub's copy of "{}" is missing. …" when it cannot be read).
base::Result<std::string> office_file_template_bytes(const platform::AppHandle& app, OfficeFileKind kind,
                                                     const OfficeTemplate& t);

}  // namespace pelnor::templates
