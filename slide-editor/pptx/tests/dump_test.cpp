// Golden dumps of hand-built decks: what the whole reader makes of them, in one text.
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tests/package_fixture.h"
#include "slide-editor/pptx/tools/presentation_dump.h"

namespace quarvelin::pptx {
namespace {

// A failed read reports the error text and returns an empty string, so the golden comparison fails
// as well instead of crashing.
std::string dump(const fixture::Deck& deck) {
  auto p = pptx_read_presentation(deck.build());
  EXPECT_TRUE(p) << (p ? "" : p.error().display());
  return p ? pptx_dump(*p) : "";
}

// With nothing set, the deck still yields a master, a layout and default sizes.
TEST(PptxDump, EmptyDeck) {
  EXPECT_EQ(dump(fixture::Deck{}),
            "slide size 960 x 540; notes size 540 x 720; first number 1\n"
            "master #2 \"Slide editor\" theme \"Slide editor\"\n"
            "  layout #3 \"\" kind 6\n");
}

TEST(PptxDump, ShapesGroupsAndPaths) {
  fixture::Deck deck;
  // In EMU at 12700 to a point: 9144000 gives 720 and 6858000 gives 540.
  deck.presentation_extra = "<p:sldSz cx=\"9144000\" cy=\"6858000\"/>";
  // Shared by both shapes: offset 1, 2 and size 100 by 50 in points.
  const std::string xfrm = "<a:xfrm><a:off x=\"12700\" y=\"25400\"/><a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm>";
  deck.slides = {fixture::tree(
      fixture::sp(4, xfrm + "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 20000\"/></a:avLst>"
                            "</a:prstGeom><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>", "Box") +
      "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"5\" name=\"G\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
      fixture::sp(6, xfrm + "<a:custGeom><a:pathLst><a:path w=\"10\" h=\"10\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
                            "<a:lnTo><a:pt x=\"10\" y=\"5\"/></a:lnTo><a:close/></a:path></a:pathLst></a:custGeom>", "Tri") +
      "</p:grpSp>")};
  // The shapes and the group keep their ids 4, 5 and 6 from the markup, and the slide, master and
  // layout follow with 7, 8 and 9, so changing a shape id can shift the others. Path coordinates
  // stay in the path's own 10 by 10 units. The group has no transform and so prints no frame.
  EXPECT_EQ(dump(deck),
            "slide size 720 x 540; notes size 540 x 720; first number 1\n"
            "master #8 \"Slide editor\" theme \"Slide editor\"\n"
            "  layout #9 \"\" kind 6\n"
            "slide #7 number 256 layout #9\n"
            "  shape #4 \"Box\" frame 1 2 100 50 geom roundRect 20000 fill 1\n"
            "  group #5 \"G\" geom rect\n"
            "    shape #6 \"Tri\" frame 1 2 100 50 geom custom\n"
            "      path 10x10 \"M 0 0 L 10 5 Z\"\n");
}

}  // namespace
}  // namespace quarvelin::pptx
