// Every spPr, txBody and bgPr of the public sample decks, and the style lists
// of every theme's fmtScheme, go through the property readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_outline.h"
#include "slide-editor/pptx/dml_text.h"
#include "slide-editor/pptx/kept_xml.h"
#include "slide-editor/pptx/media_intern.h"
#include "slide-editor/pptx/xml_query.h"
#include "slide-editor/pptx/tests/corpus_decks.h"

namespace quarvelin::pptx {
namespace {

// A part's relationships, targets resolved against its folder (a stand-in for
// the package reader's).
std::vector<Relationship> read_rels(const std::map<std::string, std::string>& entries, const std::string& part) {
  // For a part at the package root rfind gives npos, and npos + 1 wraps to 0, so the whole name is
  // used below. Otherwise "ppt/slides/slide1.xml" leads to "ppt/slides/_rels/slide1.xml.rels".
  const size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash);
  const std::string rels_name = (folder.empty() ? "" : folder + "/") + "_rels/" + part.substr(slash + 1) + ".rels";
  std::vector<Relationship> out;
  const auto it = entries.find(rels_name);
  // A part without a relationships entry, or with one that does not parse, simply gets an empty
  // list.
  if (it == entries.end()) return out;
  auto root = pptx_xml_parse(it->second);
  if (!root) return out;
  for (const PptxXmlNode& node : root->children) {
    const PptxXmlElement* r = node.element();
    if (!r || !pptx_xml_is_named(*r, "Relationship")) continue;
    Relationship rel;
    rel.id = std::string(pptx_xml_attr(*r, "Id").value_or(""));
    rel.target = std::string(pptx_xml_attr(*r, "Target").value_or(""));
    rel.external = pptx_xml_attr(*r, "TargetMode") == "External";
    if (rel.external) {
      // External targets are not paths inside the package, so they are copied without resolving.
      rel.resolved = rel.target;
    } else {
      // Views into `folder` and `rel.target`, both alive until the relationship is stored.
      std::vector<std::string_view> segs =
          opc_path_segments(rel.target.starts_with('/') ? std::string_view() : std::string_view(folder));
      // Walks the target over the folder's segments: "../media/image1.png" in "ppt/slides" drops
      // "slides" and ends as "ppt/media/image1.png". A target that starts with a slash begins with
      // no segments, and a ".." with nothing left to drop is ignored.
      for (std::string_view s : opc_path_segments(rel.target)) {
        if (s == "..") {
          if (!segs.empty()) segs.pop_back();
        } else if (s != ".") {
          segs.push_back(s);
        }
      }
      // Joined without a leading slash, the form in which the package entries are named.
      for (std::string_view s : segs) rel.resolved += (rel.resolved.empty() ? "" : "/") + std::string(s);
    }
    out.push_back(std::move(rel));
  }
  return out;
}

// Counts direct children only, giving the test an expected paragraph count that does not come from
// the reader under test.
size_t count_children(const PptxXmlElement& e, std::string_view name) {
  size_t n = 0;
  for (const PptxXmlNode& node : e.children) {
    if (const PptxXmlElement* c = node.element(); c && pptx_xml_is_named(*c, name)) ++n;
  }
  return n;
}

// Mostly a survival test: the results of the fill, line, effect and frame readers are dropped, and
// what is checked is the paragraph counts, the media gathered in the context and the totals at the
// end.
TEST(DmlCorpus, EveryPropertyElementReads) {
  const auto decks = public_decks();
  if (!decks) GTEST_SKIP() << "shared corpus folder pptx-public is absent; nothing to read";
  size_t sp_prs = 0, bodies = 0, bg_prs = 0, schemes = 0, media = 0;
  for (const auto& deck : *decks) {
    const auto entries = read_deck_entries(deck);
    OpcPackage package;
    for (const auto& [name, bytes] : entries) {
      // XML parts are parsed straight from entries, so the package holds just the other files,
      // such as pictures. This leaves out [Content_Types].xml as well.
      if (!name.ends_with(".xml") && !name.ends_with(".rels")) package.add(name, {bytes.begin(), bytes.end()});
    }
    // One context serves the whole deck, so media from its parts gather in one list. It points at
    // the package, which is declared first and therefore outlives it.
    ReadContext ctx;
    ctx.package = &package;
    for (const auto& [name, bytes] : entries) {
      if (!name.ends_with(".xml")) continue;
      auto root = pptx_xml_parse(bytes);
      // An entry that does not parse is passed over without failing the test.
      if (!root) continue;
      // Relationships and namespaces belong to this one part and must be in place before a reader
      // runs, since picture ids are looked up through them.
      PartContext part(name, read_rels(entries, name));
      part_context_collect_ns(*root, part);
      for (const char* kind : {"spPr", "grpSpPr", "bgPr"}) {
        // The pointers collected here lead into root and are good only for this pass of the loop.
        std::vector<const PptxXmlElement*> found;
        pptx_xml_find_all(*root, kind, 0, found);
        for (const PptxXmlElement* e : found) {
          dml_read_fill_in(ctx, part, *e);
          if (const PptxXmlElement* ln = pptx_xml_child(*e, "ln")) dml_read_line(ctx, part, *ln);
          if (const PptxXmlElement* fx = pptx_xml_child(*e, "effectLst")) dml_read_effects(*fx);
          if (const PptxXmlElement* xfrm = pptx_xml_child(*e, "xfrm")) dml_read_xfrm(*xfrm);
          // The string_view makes this a comparison of text; comparing the raw pointers would not.
          // Shape and group properties share one counter.
          ++(std::string_view(kind) == "bgPr" ? bg_prs : sp_prs);
        }
      }
      std::vector<const PptxXmlElement*> found;
      pptx_xml_find_all(*root, "txBody", 0, found);
      for (const PptxXmlElement* e : found) {
        const auto body = dml_read_text_body(ctx, part, *e);
        // The reader stops at kMaxParagraphs, so the expected count is capped the same way.
        EXPECT_EQ(body.paragraphs.size(), std::min(count_children(*e, "p"), kMaxParagraphs))
            << deck.filename() << " " << name;
        ++bodies;
      }
      found.clear();
      pptx_xml_find_all(*root, "fmtScheme", 0, found);
      for (const PptxXmlElement* scheme : found) {
        // Two levels down: the children of fmtScheme are lists, and their children are the styles.
        // Lines and effect styles are picked out by name, and whatever else is there goes to the
        // fill reader.
        for (const PptxXmlNode& node : scheme->children) {
          const PptxXmlElement* list = node.element();
          if (!list) continue;
          for (const PptxXmlNode& n : list->children) {
            const PptxXmlElement* item = n.element();
            if (!item) continue;
            if (pptx_xml_is_named(*item, "ln")) {
              dml_read_line(ctx, part, *item);
            } else if (pptx_xml_is_named(*item, "effectStyle")) {
              if (const PptxXmlElement* fx = pptx_xml_child(*item, "effectLst")) dml_read_effects(*fx);
            } else {
              dml_read_fill_choice(ctx, part, *item);
            }
          }
        }
        ++schemes;
      }
    }
    // A linked picture has a data buffer that is present but empty, so the check asks for a
    // buffer, while the count takes only items with bytes.
    for (const auto& item : ctx.media) {
      EXPECT_TRUE(item.data) << deck.filename() << " " << item.name;
      if (item.data && !item.data->empty()) ++media;
    }
  }
  // Without these totals the test would also pass if the searches had found nothing at all. The
  // background and scheme counts are reported but not required.
  EXPECT_GT(sp_prs, 0u);
  EXPECT_GT(bodies, 0u);
  EXPECT_GT(media, 0u);  // pictures of the decks were found through their relationships
  RecordProperty("sp_pr", static_cast<int>(sp_prs));
  RecordProperty("tx_body", static_cast<int>(bodies));
  RecordProperty("bg_pr", static_cast<int>(bg_prs));
  RecordProperty("fmt_scheme", static_cast<int>(schemes));
  RecordProperty("media", static_cast<int>(media));
}

}  // namespace
}  // namespace quarvelin::pptx
