/*
 * Classifies a path by string work alone. path_extension isolates the lowercased extension,
 * document_kind_for_path maps it to a kind name, and the two predicates compare that name, so they
 * follow the mapping without lists of their own.
 */
#include "documents/document_kind.h"

#include "base/text.h"

namespace pelnor::documents {

std::optional<std::string> path_extension(std::string_view path) {
  // Cutting at the last slash first keeps a dotted folder from counting: "a.b/c" has no extension.
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  // A trailing dot passes this test: "deck." yields an empty extension, which maps to "chart".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const auto ext = name.substr(dot + 1);
  if (!base::is_valid_utf8(ext)) return std::nullopt;
  return base::ascii_lower(ext);
}

std::string document_kind_for_path(std::string_view path) {
  const auto ext = path_extension(path);
  if (!ext) return "chart";
  if (*ext == "pptx") return "presentation";
  if (*ext == "xlsx") return "spreadsheet";
  if (*ext == "docx" || *ext == "doc" || *ext == "odt" || *ext == "rtf") return "document";
  if (*ext == "md" || *ext == "markdown") return "markdown";
  return "chart";
}

bool is_word_document_path(std::string_view path) { return document_kind_for_path(path) == "document"; }
bool is_markdown_path(std::string_view path) { return document_kind_for_path(path) == "markdown"; }

}  // namespace pelnor::documents
