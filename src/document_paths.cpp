#include "document_paths.h"

#include "base/fs.h"
#include "base/text.h"

namespace pelnor {

base::json::Json SaveReply::to_json() const {
  return base::json::Json{{"copy", copy}, {"message", message}, {"saved_path", saved_path}};
}

std::optional<std::string> path_extension(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  if (ext.size() < 2 || !base::is_valid_utf8(ext)) return std::nullopt;
  return ext.substr(1);
}

bool is_markdown_path(const std::filesystem::path& path) {
  const auto ext = path_extension(path);
  if (!ext) return false;
  const std::string e = base::ascii_lower(*ext);
  return e == "md" || e == "markdown";
}

bool is_word_document_path(const std::filesystem::path& path) {
  const auto ext = path_extension(path);
  if (!ext) return false;
  const std::string e = base::ascii_lower(*ext);
  return e == "docx" || e == "doc" || e == "odt" || e == "rtf";
}

base::Result<SaveReply> markdown_save(const std::filesystem::path& target, std::string_view bytes) {
  if (!base::is_valid_utf8(bytes)) return std::unexpected("The Markdown text is not valid UTF-8.");
  BASE_TRY_VOID(base::write_file_atomic(target, bytes));
  return SaveReply{target.string(), false, "Saved"};
}

}  // namespace pelnor
