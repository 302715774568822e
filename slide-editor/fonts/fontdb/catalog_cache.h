#pragma once
// The system font catalogue kept between processes: one file per set of font folders, keyed
// by the folders' contents (every folder the scan reads with its modification time, and the
// name, size and modification time of each of its font files), so that a process whose folders have not changed reads the catalogue in
// one file read instead of opening every font file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/fonts/fontdb/database.h"

namespace quarvelin::fonts {

// The cache file for these folders: in PELNOR_FONT_CACHE_DIR when set (empty: no cache), else
// $XDG_CACHE_HOME/pelnor or ~/.cache/pelnor; nothing without any of them.
std::optional<std::filesystem::path> font_catalog_cache_file(const std::vector<std::filesystem::path>& directories);

// The key of the folders' contents, walked as the scan walks them (same order, depth and
// links rule) but without opening a file: the text of what was seen, compared whole, so that no
// two contents share a key; nothing when the walk meets the scan's entry limit.
std::optional<std::string> font_folders_key(const std::vector<std::filesystem::path>& directories);

// The entries stored under `key`; nothing when the file is missing, malformed or of another key.
std::optional<std::vector<CatalogEntry>> font_catalog_cache_read(const std::filesystem::path& file,
                                                                 std::string_view key);
// Replaces the file atomically; false when it cannot be written (the catalogue is only slower
// next time).
bool font_catalog_cache_write(const std::filesystem::path& file, std::string_view key,
                              const std::vector<CatalogEntry>& entries);

}  // namespace quarvelin::fonts
