#pragma once
// The public sample decks of the shared corpus, and the entries of a deck's archive.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_home.h"

#if PPTX_TESTS_HAVE_LIBZIP
#include <zip.h>
#endif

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

#if PPTX_TESTS_HAVE_LIBZIP
// Entry name to bytes for the entries whose name `wanted` accepts; a broken archive gives none,
// damaged or oversized entries are left out.
inline std::map<std::string, std::string> read_deck_entries(
    const std::filesystem::path& deck, const std::function<bool(const std::string&)>& wanted = {}) {
  std::map<std::string, std::string> out;
  int err = 0;
  zip_t* zip = zip_open(deck.c_str(), ZIP_RDONLY, &err);
  if (!zip) return out;
  const zip_int64_t entries = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const std::string name = zip_get_name(zip, i, 0);
    if (wanted && !wanted(name)) continue;
    zip_stat_t st;
    if (zip_stat_index(zip, i, 0, &st) != 0 || st.size > 96u * 1024 * 1024) continue;
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(zip, i, 0);
    if (!f) continue;
    const zip_int64_t got = zip_fread(f, bytes.data(), bytes.size());
    zip_fclose(f);
    if (got == static_cast<zip_int64_t>(bytes.size())) out[name] = std::move(bytes);
  }
  zip_close(zip);
  return out;
}
#endif

}  // namespace quarvelin::pptx
