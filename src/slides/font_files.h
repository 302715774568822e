#pragma once
// Listing the font files of a font folder and its subfolders.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace pelnor::slides {

inline constexpr std::size_t kFontFolderMaxDepth = 3;

// Appends the full path of every file whose extension (after the last ".", the name's first
// character not counting) is ttf, otf or ttc in any ASCII case, in listing order, descending
// into subfolders (links to folders included) while `depth` is below 3. Folders that cannot
// be listed add nothing; nothing is reported. Duplicates are kept.
void font_files_collect(const std::filesystem::path& folder, std::size_t depth, std::vector<std::filesystem::path>& list);

}  // namespace pelnor::slides
