// Customer-data tags: shared tags parts, the read's budget, and where tags are read.
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/read/tags.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace {

TEST(Tags, SharedPartsAndBudget) {
  OpcPackage package;
  package.add("ppt/tags/tag1.xml", fixture::bytes("<p:tagLst xmlns:p=\"urn:p\"><p:tag name=\"A\" val=\"1\"/><p:tag val=\"x\"/>"
                                                  "<p:tag name=\"B\"/></p:tagLst>"));
  ReadContext ctx;
  ctx.package = &package;
  // Three tags are fewer than the lists ask for. The first use of rId1 takes two, since the tag
  // without a name is skipped at no cost, and the second use gets one before the budget ends.
  ctx.tag_budget = 3;
  // rId2 resolves to a part that the package does not hold; it adds no tags and does not stop the
  // read.
  PartContext part("ppt/slides/slide1.xml", {{"rId1", "tags", "t/tags", "../tags/tag1.xml", "ppt/tags/tag1.xml", false},
                                             {"rId2", "tags", "t/tags", "../tags/none.xml", "ppt/tags/none.xml", false}});
  auto e = pptx_xml_parse(std::string_view(
      "<p:nvPr xmlns:p=\"urn:p\" xmlns:r=\"urn:r\"><p:custDataLst><p:tags r:id=\"rId1\"/><p:tags r:id=\"rId2\"/>"
      "<p:tags/><p:tags r:id=\"rId1\"/></p:custDataLst><p:custDataLst><p:tags r:id=\"rId1\"/></p:custDataLst></p:nvPr>"));
  ASSERT_TRUE(e);
  const auto tags = pptx_read_cust_data_tags(ctx, part, *e);
  EXPECT_EQ(tags, (std::vector<model::Tag>{{"A", "1"}, {"B", ""}, {"A", "1"}}));
  EXPECT_EQ(ctx.tag_budget, 0u);
  // The part used repeatedly has one cache entry, and the missing part has none.
  EXPECT_EQ(ctx.tags_cache.size(), 1u);
  // Once the budget is spent, even a cached part gives nothing.
  EXPECT_TRUE(pptx_read_cust_data_tags(ctx, part, *e).empty());
}

TEST(Tags, SlidesShapesAndThePresentation) {
  using fixture::rels;
  // The same text goes into the presentation, the slide and the shape. rId5 is looked up in the
  // relationships of the part it stands in, so both files below define it, with targets relative
  // to their own folders, and both lead to tag1.xml.
  const std::string tagged = "<p:custDataLst><p:tags r:id=\"rId5\"/></p:custDataLst>";
  fixture::Deck deck;
  deck.slides = {"<p:cSld>" + tagged +
                 "<p:spTree><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" + tagged +
                 "</p:nvPr></p:nvSpPr></p:sp></p:spTree></p:cSld>"};
  deck.presentation_extra = tagged;
  deck.extra = {
      {"ppt/slides/_rels/slide1.xml.rels", rels({{"rId5", "tags", "../tags/tag1.xml"}})},
      {"ppt/_rels/presentation.xml.rels", rels({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                {"rId10", "slide", "slides/slide1.xml"},
                                                {"rId5", "tags", "tags/tag1.xml"}})},
      {"ppt/tags/tag1.xml", "<p:tagLst xmlns:p=\"urn:p\"><p:tag name=\"K\" val=\"V\"/></p:tagLst>"},
  };
  auto p = pptx_read_presentation(deck.build());
  ASSERT_TRUE(p);
  const std::vector<model::Tag> kv = {{"K", "V"}};
  EXPECT_EQ(p->tags, kv);
  EXPECT_EQ(p->slides.at(0)->tags, kv);
  EXPECT_EQ(p->slides[0]->shapes.at(0).tags, kv);
}

}  // namespace
}  // namespace quarvelin::pptx
