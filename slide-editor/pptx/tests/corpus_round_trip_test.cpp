// Every XML part of the public sample decks parses, and its written text reads
// back to the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/xml.h"
#include "slide-editor/pptx/xml_tree.h"
#include "testing/temp_home.h"

#if PPTX_TESTS_HAVE_LIBZIP
#include <zip.h>
#endif

namespace quarvelin::pptx {
namespace {

std::string write(const PptxXmlElement& e) {
  std::string out;
  xml_subtree_write(e, out, 0);
  return out;
}

TEST(PptxCorpus, EveryXmlPartRoundTrips) {
#if !PPTX_TESTS_HAVE_LIBZIP
  GTEST_SKIP() << "libzip is not available to the tests";
#else
  const auto corpus = pelnor::testing::shared_corpus_dir();
  if (!corpus || !std::filesystem::is_directory(*corpus / "pptx-public")) {
    GTEST_SKIP() << "shared corpus folder pptx-public is absent; nothing to read";
  }
  std::vector<std::filesystem::path> decks;
  for (const auto& entry : std::filesystem::directory_iterator(*corpus / "pptx-public")) {
    if (entry.path().extension() == ".pptx") decks.push_back(entry.path());
  }
  std::sort(decks.begin(), decks.end());
  size_t parts = 0;
  for (const auto& deck : decks) {
    int err = 0;
    zip_t* zip = zip_open(deck.c_str(), ZIP_RDONLY, &err);
    if (!zip) continue;  // a broken archive: the package reader's concern, not the tree's
    const zip_int64_t entries = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
      const std::string name = zip_get_name(zip, i, 0);
      if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
      zip_stat_t st;
      if (zip_stat_index(zip, i, 0, &st) != 0 || st.size > 96u * 1024 * 1024) continue;
      std::string bytes(st.size, '\0');
      zip_file_t* f = zip_fopen_index(zip, i, 0);
      if (!f) continue;
      const zip_int64_t got = zip_fread(f, bytes.data(), bytes.size());
      zip_fclose(f);
      if (got != static_cast<zip_int64_t>(bytes.size())) continue;  // a damaged entry

      auto tree = pptx_xml_parse(bytes);
      if (!tree) {
        ADD_FAILURE() << deck.filename() << " " << name << ": " << tree.error().display();
        continue;
      }
      ++parts;
      const std::string first = write(*tree);
      auto again = pptx_xml_parse(first);
      ASSERT_TRUE(again.has_value()) << deck.filename() << " " << name;
      std::string expected;
      base::xml::append_normalized_line_ends(expected, first);
      EXPECT_EQ(write(*again), expected) << deck.filename() << " " << name;
    }
    zip_close(zip);
  }
  EXPECT_GT(parts, 0u);
  RecordProperty("xml_parts", static_cast<int>(parts));
#endif
}

}  // namespace
}  // namespace quarvelin::pptx
