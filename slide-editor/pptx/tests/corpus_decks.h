#pragma once
// The public sample decks of the shared corpus, and the entries of a deck's archive.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/test/zip_file.h"
#include "base/zip.h"
#include "testing/temp_home.h"

namespace quarvelin::pptx {

// The .pptx files of the corpus folder pptx-public in name order; nothing when the folder is absent.
inline std::optional<std::vector<std::filesystem::path>> public_decks() {
  const auto corpus = pelnor::testing::shared_corpus_dir();
  if (!corpus || !std::filesystem::is_directory(*corpus / "pptx-public")) return std::nullopt;
  std::vector<std::filesystem::path> decks;
  for (const auto& entry : std::filesystem::directory_iterator(*corpus / "pptx-public")) {
    if (entry.path().extension() == ".pptx") decks.push_back(entry.path());
  }
  std::sort(decks.begin(), decks.end());
  return decks;
}

// Entry name to bytes for the entries whose name `wanted` accepts; a broken archive gives none,
// damaged entries and entries over 96 MiB are left out.
inline std::map<std::string, std::string> read_deck_entries(
    const std::filesystem::path& deck, const std::function<bool(const std::string&)>& wanted = {}) {
  std::map<std::string, std::string> out;
  base::ZipLimits limits;
  limits.max_entry_size = 96u * 1024 * 1024;
  auto archive = base::test::open_zip_file(deck, limits);
  if (!archive) return out;
  for (uint64_t i = 0; i < archive->entry_count(); ++i) {
    auto entry = archive->open_entry(i);
    if (!entry || (wanted && !wanted(entry->name()))) continue;
    const std::string name = entry->name();
    if (auto bytes = archive->read(i)) out[name] = std::move(*bytes);
  }
  return out;
}

}  // namespace quarvelin::pptx
