/*
 * Decides whether a save may write to a given copy path: the target's document kind picks the
 * rule, and the rule compares folder and file name as text.
 */
#include "documents/copy_path.h"

#include "base/fs.h"
#include "base/text.h"
#include "documents/document_kind.h"

namespace pelnor::documents {

namespace fs = std::filesystem;

std::string docx_base_name(const fs::path& target) {
  std::string stem = base::utf8_lossy(target.stem().string());
  return stem.empty() ? std::string("Document") : stem;
}

bool pptx_copy_path_accepted(const fs::path& target, const fs::path& copy) {
  const std::string name = base::path_text(copy.filename());
  // Folders are compared as written, not resolved: /a/b and /a/./b count as different.
  return copy.parent_path() == target.parent_path() &&
         name.starts_with(base::utf8_lossy(target.stem().string()) + " (edited") &&
         base::ascii_lower(name).ends_with(".pptx");
}

bool docx_copy_path_accepted(const fs::path& target, const fs::path& copy) {
  const std::string name = base::path_text(copy.filename());
  const std::string base_name = docx_base_name(target);
  // The plain base name lets Notes.doc be saved as Notes.docx. For a target Notes.docx the same
  // form names the target itself, which the inequality below refuses.
  const bool named = base::equals_ignore_ascii_case(name, base_name + ".docx") || name.starts_with(base_name + " (edited");
  return copy.parent_path() == target.parent_path() &&
         base::equals_ignore_ascii_case(base::utf8_lossy(copy.extension().string()), ".docx") && copy != target && named;
}

bool copy_path_accepted(const fs::path& target, const fs::path& copy) {
  const std::string kind = document_kind_for_path(target.string());
  if (kind == "markdown" || kind == "spreadsheet") return false;
  if (kind == "document") return docx_copy_path_accepted(target, copy);
  return pptx_copy_path_accepted(target, copy);
}

}  // namespace pelnor::documents
