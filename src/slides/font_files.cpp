/*
 * Walks a font folder by recursion, each level adding to the one list the caller owns.
 */
#include "slides/font_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "base/text.h"

namespace pelnor::slides {

namespace {

bool is_font_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.empty() || !base::is_valid_utf8(ext)) return false;
  const std::string lower = base::ascii_lower(ext);
  return lower == "ttf" || lower == "otf" || lower == "ttc";
}

// Lets unique_ptr close the folder on each way out of the listing.
struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

void font_files_collect(const std::filesystem::path& folder, std::size_t depth, std::vector<std::filesystem::path>& list) {
  if (folder.empty()) return;
  std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
  if (!dir) return;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) return;  // the end, or a failed listing: the rest of this folder is skipped
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::filesystem::path full = folder / std::string(name);
    struct stat st {};
    // stat follows links, so a link to a folder is entered like a folder; a link that leads back
    // to a parent is ended by the depth limit.
    if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (depth < kFontFolderMaxDepth) font_files_collect(full, depth + 1, list);
      continue;
    }
    // A font name whose stat failed, such as a broken link, is listed too; installed_font_files
    // tests for a regular file before it reads.
    if (is_font_extension(name)) list.push_back(std::move(full));
  }
}

}  // namespace pelnor::slides
