// Every XML part of the public sample decks parses, and its written text reads
// back to the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/xml.h"
#include "slide-editor/pptx/xml_tree.h"
#include "slide-editor/pptx/tests/corpus_decks.h"

namespace quarvelin::pptx {
namespace {

std::string write(const PptxXmlElement& e) {
  std::string out;
  xml_subtree_write(e, out, 0);
  return out;
}

TEST(PptxCorpus, EveryXmlPartRoundTrips) {
  const auto decks = public_decks();
  if (!decks) GTEST_SKIP() << "shared corpus folder pptx-public is absent; nothing to read";
  size_t parts = 0;
  for (const auto& deck : *decks) {
    const auto xml_parts = read_deck_entries(
        deck, [](const std::string& name) { return name.ends_with(".xml") || name.ends_with(".rels"); });
    for (const auto& [name, bytes] : xml_parts) {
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
  }
  EXPECT_GT(parts, 0u);
  RecordProperty("xml_parts", static_cast<int>(parts));
}

}  // namespace
}  // namespace quarvelin::pptx
