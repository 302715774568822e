// Comments: one comment read from its element, and the comment parts of a slide.
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/presentation_lists.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace {

model::Comment read_cm(const std::string& xml, double scale = 8, unsigned depth = 0) {
  auto e = pptx_xml_parse(xml);
  EXPECT_TRUE(e) << xml;
  const CommentAuthors authors = {{"1", {"Ann", "AB"}}};
  return comments_read(*e, authors, depth, scale);
}

TEST(Comments, OneComment) {
  const auto legacy = read_cm(
      "<p:cm xmlns:p=\"urn:p\" authorId=\"1\" dt=\"2020\" created=\"2021\" status=\"Resolved\"><p:pos x=\" 80 \" y=\"16\"/>"
      "<p:text>Hello <b>there</b></p:text><p:txBody><a:p xmlns:a=\"urn:a\">no</a:p></p:txBody></p:cm>");
  EXPECT_EQ(legacy.author_name, "Ann");
  EXPECT_EQ(legacy.author_initials, "AB");
  EXPECT_EQ(legacy.text, "Hello there");
  EXPECT_EQ(legacy.date, "2020");
  EXPECT_EQ(legacy.x, 10);
  EXPECT_EQ(legacy.y, 2);
  EXPECT_FALSE(legacy.resolved);

  const auto modern = read_cm(
      "<cm authorId=\"9\" created=\"2021\" status=\"resolved\"><pos x=\"nan\" y=\"12700\"/>"
      "<txBody><p><r><t>first</t></r></p><p/><p><r><t>third</t></r></p></txBody></cm>",
      12'700);
  EXPECT_EQ(modern.author_name, "");
  EXPECT_EQ(modern.text, "first\n\nthird");
  EXPECT_EQ(modern.date, "2021");
  EXPECT_EQ(modern.x, 0);
  EXPECT_EQ(modern.y, 1);
  EXPECT_TRUE(modern.resolved);

  // Replies nest to depth 4; the replies of depth 4 are not read.
  std::string nested = "<reply/>";
  for (int i = 0; i < 5; ++i) nested = "<reply><replyLst>" + nested + "</replyLst></reply>";
  auto c = read_cm("<cm><replyLst>" + nested + "</replyLst></cm>");
  int levels = 0;
  for (const model::Comment* at = &c; !at->replies.empty(); at = &at->replies[0]) ++levels;
  EXPECT_EQ(levels, 4);

  std::string many;
  for (int i = 0; i < 1'200; ++i) many += "<reply/>";
  EXPECT_EQ(read_cm("<cm><replyLst>" + many + "</replyLst></cm>").replies.size(), 1'000u);
}

TEST(Comments, ModernPartsWinOverLegacyOnes) {
  using fixture::rels;
  const std::string ns = fixture::kNs;
  fixture::Deck deck;
  deck.slides = {fixture::tree(""), fixture::tree("")};
  deck.extra = {
      {"ppt/slides/_rels/slide1.xml.rels",
       rels({{"rId1", "comments", "../comments/old.xml"}, {"rId2", "comments", "../comments/new.xml"}})},
      {"ppt/slides/_rels/slide2.xml.rels",
       rels({{"rId1", "comments", "../comments/old.xml"}, {"rId2", "comments", "../comments/old2.xml"}})},
      {"ppt/comments/old.xml", "<p:cmLst" + ns + "><p:cm authorId=\"0\"><p:pos x=\"8\" y=\"8\"/><p:text>old</p:text></p:cm></p:cmLst>"},
      {"ppt/comments/old2.xml", "<p:cmLst" + ns + "><p:cm><p:text>old2</p:text></p:cm></p:cmLst>"},
      {"ppt/comments/new.xml",
       "<p188:cmLst xmlns:p188=\"urn:x\" xmlns:a=\"urn:a\"><p188:cm authorId=\"{A}\"><p188:pos x=\"12700\" y=\"0\"/>"
       "<p188:txBody><a:p><a:r><a:t>new</a:t></a:r></a:p></p188:txBody></p188:cm></p188:cmLst>"},
      {"ppt/_rels/presentation.xml.rels",
       rels({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
             {"rId10", "slide", "slides/slide1.xml"},
             {"rId11", "slide", "slides/slide2.xml"},
             {"rId5", "commentAuthors", "commentAuthors.xml"},
             {"rId6", "authors", "authors.xml"}})},
      {"ppt/commentAuthors.xml", "<p:cmAuthorLst" + ns + "><p:cmAuthor id=\"0\" name=\"Old\" initials=\"O\"/>"
                                 "<p:cmAuthor id=\"{A}\" name=\"Legacy\"/></p:cmAuthorLst>"},
      {"ppt/authors.xml", "<p188:authorLst xmlns:p188=\"urn:x\"><p188:author id=\"{A}\" name=\"Bea\" initials=\"B\"/>"
                          "</p188:authorLst>"},
  };
  auto p = pptx_read_presentation(deck.build());
  ASSERT_TRUE(p);
  const auto& first = p->slides.at(0)->comments;
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].text, "new");
  EXPECT_EQ(first[0].author_name, "Bea");
  EXPECT_EQ(first[0].x, 1);
  const auto& second = p->slides.at(1)->comments;
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].text, "old");
  EXPECT_EQ(second[0].author_name, "Old");
  EXPECT_EQ(second[0].x, 1);
  EXPECT_EQ(second[1].text, "old2");
}

}  // namespace
}  // namespace quarvelin::pptx
