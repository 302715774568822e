// Every .xml and .rels part of every public deck: a second parse and write of a written part
// gives the same bytes, and parts whose tags hold no single quotes or blanks come back byte
// for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/text.h"
#include "office/xml_tree.h"
#include "pptx_file/package.h"
#include "testing/temp_home.h"

namespace pelnor::office {
namespace {

// Whether the writer's normalisation can change the part: a single quote or a blank that is
// not the one before an attribute, inside a tag.
bool tags_are_normal(std::string_view text) {
  bool in_tag = false;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_tag) {
      if (c == '<' && i + 1 < text.size() && text[i + 1] != '!' && text[i + 1] != '?') in_tag = true;
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'') return false;
    if (c == '"') quote = c;
    else if (c == '>') in_tag = false;
    else if (c == '\t' || c == '\n' || c == '\r') return false;
    else if (c == ' ' && (text[i + 1] == ' ' || text[i + 1] == '/' || text[i + 1] == '>' || text[i + 1] == '='
                          || text[i - 1] == '=')) return false;
  }
  return true;
}

TEST(EditorXmlCorpus, PartsOfPublicDecksWriteBackStably) {
  const auto decks = pelnor::testing::public_decks();
  if (decks.empty()) GTEST_SKIP() << "no ../shared/corpus/pptx-public beside the checkout";
  std::size_t parts = 0, identical = 0, refused = 0;
  for (const auto& deck : decks) {
    SCOPED_TRACE(deck.filename().string());
    const auto bytes = pptx_file::read_deck_file(deck);
    ASSERT_TRUE(bytes) << bytes.error();
    const auto package = pptx_file::pptx_package_open(*bytes);
    if (!package) continue;
    for (const auto& part : package->parts) {
      if (!part.name.ends_with(".xml") && !part.name.ends_with(".rels")) continue;
      SCOPED_TRACE(part.name);
      const std::string_view text = part.view();
      if (!base::is_valid_utf8(text)) continue;
      auto first = xml_parse_tree(text);
      if (!first) {
        ++refused;
        continue;
      }
      ++parts;
      const std::string written = xml_write_document(*first);
      const std::string again = xml_write_document(xml_parse_tree(written).value());
      EXPECT_EQ(again, written);
      if (tags_are_normal(text)) {
        EXPECT_EQ(written, text);
        ++identical;
      }
    }
  }
  EXPECT_GT(parts, 0u);
  std::printf("[ corpus   ] %zu parts written back stably, %zu byte for byte, %zu refused\n", parts, identical, refused);
}

}  // namespace
}  // namespace pelnor::office
