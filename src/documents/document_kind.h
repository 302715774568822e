#pragma once
// What kind of document a path names, by the extension of its last component (ASCII case
// ignored). Pure: no file system access.
#include <optional>
#include <string>
#include <string_view>

namespace pelnor::documents {

// The text after the last "." of the last component; none without a dot, when the only dot
// comes first (".md"), or when the extension is not valid UTF-8.
std::optional<std::string> path_extension(std::string_view path);

// "presentation", "spreadsheet", "document", "markdown" or "chart".
std::string document_kind_for_path(std::string_view path);
bool is_word_document_path(std::string_view path);  // docx, doc, odt, rtf
bool is_markdown_path(std::string_view path);       // md, markdown

}  // namespace pelnor::documents
