#pragma once
// Which "(edited)" copy a save may write instead of its target: the one rule that the deck and
// Word savers check and that the save command applies before it hands a copy path on.
#include <filesystem>
#include <string>

namespace pelnor::documents {

// The target's file name without its last extension; "Document" when it has none.
std::string docx_base_name(const std::filesystem::path& target);

// Deck: same folder, a file name starting "<stem> (edited" (case-sensitive) and ending ".pptx"
// (ASCII case ignored).
bool pptx_copy_path_accepted(const std::filesystem::path& target, const std::filesystem::path& copy);
// Word document: same folder, extension ".docx" (ASCII case ignored), not the target itself, and
// named "<base>.docx" (ASCII case ignored) or starting "<base> (edited" (case-sensitive), base
// being docx_base_name of the target.
bool docx_copy_path_accepted(const std::filesystem::path& target, const std::filesystem::path& copy);
// By the target's kind: the Word rule for docx, doc, odt and rtf, no copy for a workbook or
// Markdown, the deck rule for everything else.
bool copy_path_accepted(const std::filesystem::path& target, const std::filesystem::path& copy);

}  // namespace pelnor::documents
