#pragma once
// Storing the files the embedded editors hand back: a deck, a Word document or a workbook
// replaces its target atomically after the day's backup, or goes to an "(edited)" copy beside it
// when replacing would lose chart data or Word content the editor does not keep. A target in
// .doc, .odt or .rtf form is never overwritten: the editor's .docx goes beside it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "documents/copy_path.h"
#include "documents/document_jobs.h"
#include "documents/document_save.h"

namespace pelnor::office {

using documents::SaveReply;

// Deck: a copy path, when given, must be an "(edited" copy of the target in its folder.
base::Result<SaveReply> office_save_pptx(const std::filesystem::path& target,
                                         const std::optional<std::filesystem::path>& copy_path,
                                         const std::filesystem::path& backup_folder, std::string_view bytes,
                                         base::Clock& clock = base::real_clock());
// Word document (.docx, or .doc, .odt, .rtf that get a .docx beside them).
base::Result<SaveReply> office_save_docx(const std::filesystem::path& target,
                                         const std::optional<std::filesystem::path>& copy_path,
                                         const std::filesystem::path& backup_folder, std::string_view bytes,
                                         base::Clock& clock = base::real_clock());
// Workbook: the bytes must be a ZIP package holding [Content_Types].xml.
base::Result<SaveReply> office_save_xlsx(const std::filesystem::path& target, const std::filesystem::path& backup_folder,
                                         std::string_view bytes, base::Clock& clock = base::real_clock());

// The entry names and word/document.xml of a Word package. Errors: "not a .docx (a zip
// archive): <why>", "the file has no word/document.xml, so it is not a Word document.", "could
// not read word/document.xml: <why>".
base::Result<documents::WordPackageView> docx_check_document(std::string_view bytes);

SaveReply office_save_result(const std::filesystem::path& path, bool copy, std::string message);
// "a", "a or b", "a, b or c".
std::string join_or_list(const std::vector<std::string>& labels);
using documents::docx_base_name;
// "<stem> (edited).<ext>", then "<stem> (edited <n>).<ext>" from 2, beside the target.
std::filesystem::path edited_copy_path(const std::filesystem::path& target, std::string_view default_stem,
                                       std::string_view ext, std::uint64_t n);

// The document services with the office savers and the package opener filled in.
documents::DocumentServices office_document_services();

}  // namespace pelnor::office
