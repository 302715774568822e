// Embedded fonts: faces registered as media within their size bounds, font attributes.
#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "base/test/log_capture.h"
#include "slide-editor/pptx/read/presentation_reader.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace {

TEST(EmbeddedFonts, FacesAndAttributes) {
  using fixture::rels;
  fixture::Deck deck;
  // The first font has spaces around its name and a charset too large for a byte. The second has
  // no faces at all. The third has a panose of 18 digits, not 20, and a negative charset.
  deck.presentation_extra =
      "<p:embeddedFontLst>"
      "<p:embeddedFont><p:font typeface=\" Body \" panose=\"020B0604030504040204\" pitchFamily=\"34\" charset=\"300\"/>"
      "<p:regular r:id=\"rId20\"/><p:bold r:id=\"rId21\"/><p:italic r:id=\"rId22\"/><p:boldItalic r:id=\"rId23\"/>"
      "</p:embeddedFont>"
      "<p:embeddedFont><p:font typeface=\"NoFaces\" panose=\"020B060403050404020G\"/></p:embeddedFont>"
      "<p:embeddedFont><p:font typeface=\"Short\" panose=\"020B06040305040402\" charset=\"-3\"/>"
      "<p:regular r:id=\"rId20\"/></p:embeddedFont></p:embeddedFontLst>";
  // The master relationship has to be listed beside the fonts. The last two faces sit on either
  // side of the size limit: 33554432 bytes is still accepted, one byte more is not.
  deck.extra = {
      {"ppt/_rels/presentation.xml.rels", rels({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                {"rId20", "font", "fonts/font1.fntdata"},
                                                {"rId21", "font", "fonts/empty.fntdata"},
                                                {"rId22", "font", "fonts/limit.fntdata"},
                                                {"rId23", "font", "fonts/over.fntdata"}})},
      {"ppt/fonts/font1.fntdata", "abc"},
      {"ppt/fonts/empty.fntdata", ""},
      {"ppt/fonts/limit.fntdata", std::string(33'554'432, 'x')},
      {"ppt/fonts/over.fntdata", std::string(33'554'433, 'x')},
  };
  // Must exist before the read, or the messages about skipped faces would be missed.
  base::LogCapture log;
  // The faces at the bounds are runs of one byte, packed at thousands to one.
  auto p = pptx_read_presentation(deck.build());
  ASSERT_TRUE(p);
  // The font without faces is left out of the list.
  ASSERT_EQ(p->embedded_fonts.size(), 2u);
  const auto& body = p->embedded_fonts[0];
  EXPECT_EQ(body.typeface, "Body");
  EXPECT_EQ(body.panose, "020B0604030504040204");
  EXPECT_EQ(body.pitch_family, 34);
  EXPECT_FALSE(body.charset);
  // Asserted because both ids are dereferenced further down.
  ASSERT_TRUE(body.regular && body.italic);
  // The empty face and the oversized one are skipped one by one; the font keeps its other faces.
  EXPECT_FALSE(body.bold);
  EXPECT_FALSE(body.bold_italic);
  EXPECT_TRUE(log.contains("[quarvelin_pptx::read] pptx: embedded font ppt/fonts/empty.fntdata skipped (0 bytes)"));
  EXPECT_TRUE(log.contains("pptx: embedded font ppt/fonts/over.fntdata skipped (33554433 bytes)"));
  const auto& shorter = p->embedded_fonts[1];
  EXPECT_FALSE(shorter.panose);
  // A negative charset becomes 0 here, while the typeface hints of runs wrap it to an unsigned
  // byte.
  EXPECT_EQ(shorter.charset, 0);
  EXPECT_EQ(shorter.regular, body.regular);  // one part, one media item
  bool found = false;
  // Matching both id and size shows that the face at the limit was stored whole.
  for (const auto& m : p->media) found = found || (m.id == *body.italic && m.data->size() == 33'554'432);
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace quarvelin::pptx
