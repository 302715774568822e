// Every public sample deck through the whole reader: a presentation with the slides its
// slide list names, layouts that exist, shape ids unique per tree and media that resolve;
// or, for the damaged archives, a clear error.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/test/log_capture.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/pptx/opc/relationships.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tests/corpus_decks.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// A file that cannot be opened gives an empty vector, because the stream iterator is then at its
// end from the start. Binary mode keeps the bytes unchanged on platforms that translate line ends.
std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sldId entries whose relationship leads to a part that parses, counted independently of
// the reader: the presentation part named by the package relationships, its relationships
// resolved against its folder.
size_t readable_slide_entries(const std::filesystem::path& deck) {
  const auto entries = read_deck_entries(deck);
  // Names are compared through opc_part_key, so spellings that share a key match. The pointer
  // returned points into entries and is valid as long as that container is.
  auto find = [&](const std::string& name) -> const std::string* {
    for (const auto& [n, bytes] : entries) {
      if (opc_part_key(n) == opc_part_key(name)) return &bytes;
    }
    return nullptr;
  };
  // A relationship part that is absent or does not parse gives an empty list, so a broken deck
  // lowers the count instead of failing here. An empty part name stands for the package's own
  // relationships.
  auto rels_of = [&](const std::string& part) {
    std::vector<std::pair<std::string, std::string>> out;  // id, resolved
    const std::string* text = find(opc_rels_part_name(part));
    if (!text) return out;
    auto root = pptx_xml_parse(*text);
    if (!root) return out;
    for (const Relationship& r : opc_parse_relationships(root->children, part)) out.emplace_back(r.id, r.resolved);
    return out;
  };
  // The usual name serves as the fallback. A package relationship whose resolved target ends in
  // .xml and contains "presentation" replaces it, and the last such target wins.
  std::string main = "ppt/presentation.xml";
  for (const auto& [id, target] : rels_of("")) {
    (void)id;
    if (target.ends_with(".xml") && target.find("presentation") != std::string::npos) main = target;
  }
  const std::string* text = find(main);
  if (!text) return 0;
  auto root = pptx_xml_parse(*text);
  if (!root) return 0;
  const auto rels = rels_of(main);
  const PptxXmlElement* list = pptx_xml_child(*root, "sldIdLst");
  if (!list) return 0;
  size_t n = 0;
  // Counting goes by list entry and not by part: a slide listed twice counts twice, as the reader
  // makes two slides of it. For each entry the first relationship with its id decides, and the
  // break keeps it from counting more than once.
  for (const PptxXmlNode& node : list->children) {
    const PptxXmlElement* e = node.element();
    if (!e || !pptx_xml_is_named(*e, "sldId")) continue;
    const auto rid = pptx_xml_attr(*e, "r:id");
    if (!rid) continue;
    for (const auto& [id, target] : rels) {
      if (id != *rid) continue;
      const std::string* slide = find(target);
      if (slide && pptx_xml_parse(*slide)) ++n;
      break;
    }
  }
  return n;
}

// Descends into groups at every depth, so a shape inside a group is checked against the shapes
// outside it. The multiset keeps repeated ids, which a set would hide.
void collect_ids(const std::vector<model::Shape>& shapes, std::multiset<uint32_t>& ids) {
  for (const model::Shape& s : shapes) {
    ids.insert(s.id);
    if (const auto* g = model::shape_group(s)) collect_ids(g->children, ids);
  }
}

void expect_unique_ids(const std::vector<model::Shape>& shapes, const std::string& where) {
  std::multiset<uint32_t> ids;
  collect_ids(shapes, ids);
  // The loop runs over occurrences: ids 2, 2, 3 report the clash on 2 twice.
  for (uint32_t id : ids) EXPECT_EQ(ids.count(id), 1u) << where << " shape id " << id;
}

TEST(PptxReadCorpus, EveryPublicDeckReads) {
  const auto decks = public_decks();
  if (!decks) GTEST_SKIP() << "shared corpus folder pptx-public is absent; nothing to read";
  size_t read = 0, slides = 0;
  base::LogCapture quiet;  // warnings of damaged decks are expected
  for (const auto& deck : *decks) {
    SCOPED_TRACE(deck.filename().string());
    const std::string name = deck.filename().string();
    const auto bytes = file_bytes(deck);
    auto result = pptx_read_presentation(bytes);
    // This deck must be refused, and the length check demands a reason after the fixed prefix.
    if (name == "Divino_Revelado.pptx") {
      ASSERT_FALSE(result);
      EXPECT_TRUE(result.error().display().starts_with("not a PPTX file: ")) << result.error().display();
      EXPECT_GT(result.error().display().size(), std::string("not a PPTX file: ").size());
      continue;
    }
    // A fuzzed archive may read or be refused, but a refusal has to be NotPptx. These decks are
    // left out of the count of decks read.
    if (name.starts_with("clusterfuzz-testcase")) {
      if (!result) {
        EXPECT_EQ(result.error().kind, PptxErrorKind::NotPptx) << result.error().display();
      }
      continue;
    }
    ASSERT_TRUE(result) << result.error().display();
    const model::Presentation& p = *result;
    ++read;
    EXPECT_EQ(p.slides.size(), readable_slide_entries(deck));
    // ASSERT leaves the whole test body, so a failure here also ends the check of the remaining
    // decks.
    ASSERT_FALSE(p.masters.empty());
    for (const auto& master : p.masters) {
      EXPECT_FALSE(master->layouts.empty());
      expect_unique_ids(master->shapes, "master " + master->name);
      for (const auto& layout : master->layouts) expect_unique_ids(layout.shapes, "layout " + layout.name);
    }
    std::set<uint32_t> media;
    for (const auto& m : p.media) {
      EXPECT_TRUE(m.data);
      media.insert(m.id);
    }
    for (const auto& slide : p.slides) {
      ++slides;
      EXPECT_TRUE(model::presentation_find_layout(p, slide->layout_id)) << "slide " << slide->id;
      expect_unique_ids(slide->shapes, "slide " + std::to_string(slide->id));
      model::shapes_visit(std::span<const model::Shape>(slide->shapes), [&](const model::Shape& s, unsigned) {
        // A media id of 0 means that the picture names no media, so there is nothing to resolve.
        // Other ids must be among those collected from p.media above.
        if (const auto* pic = std::get_if<model::PictureShape>(&s.kind); pic && pic->blip.media != 0) {
          EXPECT_TRUE(media.contains(pic->blip.media)) << "picture " << s.id;
        }
      });
    }
  }
  // Keeps the test from passing on a folder that is nearly empty.
  EXPECT_GT(read, 40u);
  // The counts go into the test report as properties, where a drop in coverage can be seen.
  RecordProperty("decks", static_cast<int>(read));
  RecordProperty("slides", static_cast<int>(slides));
}

}  // namespace
}  // namespace quarvelin::pptx
