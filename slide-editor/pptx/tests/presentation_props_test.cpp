// Presentation-level lists and properties read through the whole reader.
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace presentation_props_test {

using fixture::rels;

// A failed read is recorded as a non-fatal failure with the error's text, and a default
// Presentation comes back so the test body goes on. Callers therefore ASSERT on list sizes before
// they index into them.
model::Presentation read(const fixture::Deck& deck) {
  auto out = pptx_read_presentation(deck.build());
  EXPECT_TRUE(out) << (out ? "" : out.error().display());
  return out ? std::move(*out) : model::Presentation{};
}

// Replaces the relationships of the presentation part, so the ids used in the test XML are fixed
// here: rId10 is the first slide, rId11 the second. Callers add their own parts with emplace_back
// afterwards, since assigning deck.extra again would drop this relationship part.
fixture::Deck deck_with(const std::string& presentation_extra, fixture::Parts extra_rels_targets) {
  fixture::Deck deck;
  deck.slides = {fixture::tree(""), fixture::tree("")};
  deck.presentation_extra = presentation_extra;
  std::vector<std::tuple<std::string, std::string, std::string>> list = {
      {"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
      {"rId10", "slide", "slides/slide1.xml"},
      {"rId11", "slide", "slides/slide2.xml"}};
  // Extra targets are numbered in the order given: two of them become rId20 and rId21, clear of
  // rId1, rId10 and rId11.
  int n = 20;
  for (const auto& [kind, target] : extra_rels_targets) list.emplace_back("rId" + std::to_string(n++), kind, target);
  deck.extra = {{"ppt/_rels/presentation.xml.rels", rels(list)}};
  return deck;
}

TEST(PresentationProps, SectionsShowsAndExtensions) {
  // The custom show names a slide (rId11), the master (rId1) and an id with no relationship
  // (rId99). The section names file ids 257, 999 and 256, and a second section has neither name
  // nor slides.
  const std::string ext =
      "<p:custShowLst><p:custShow name=\"Short\" id=\"3\"><p:sldLst><p:sld r:id=\"rId11\"/><p:sld r:id=\"rId1\"/>"
      "<p:sld r:id=\"rId99\"/></p:sldLst></p:custShow></p:custShowLst>"
      "<p:extLst><p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst xmlns:p14=\"urn:p14\">"
      "<p14:section name=\"A\"><p14:sldIdLst><p14:sldId id=\"257\"/><p14:sldId id=\"999\"/><p14:sldId id=\"256\"/>"
      "</p14:sldIdLst></p14:section><p14:section/></p14:sectionLst></p:ext></p:extLst>";
  auto deck = deck_with(ext, {{"presProps", "presProps.xml"}});
  deck.extra.emplace_back("ppt/presProps.xml",
                          std::string("<p:presentationPr") + fixture::kNs +
                              "><p:showPr showNarration=\"0\" loop=\"1\"><p:kiosk/><p:browse/><p:sldRg st=\"0\" end=\"5\"/>"
                              "<p:custShow id=\"3\"/><p:penClr><a:srgbClr val=\"00FF00\"><a:lumMod val=\"50000\"/>"
                              "</a:srgbClr></p:penClr></p:showPr></p:presentationPr>");
  const auto p = read(deck);
  ASSERT_EQ(p.slides.size(), 2u);
  ASSERT_EQ(p.sections.size(), 2u);
  EXPECT_EQ(p.sections[0].name, "A");
  // Sections refer to slides by the file's sldId numbers, which become model ids in the section's
  // own order: 257 is the second slide, 256 the first, and 999 matches none and is dropped.
  EXPECT_EQ(p.sections[0].slide_ids, (std::vector<uint32_t>{p.slides[1]->id, p.slides[0]->id}));
  EXPECT_TRUE(p.sections[1].slide_ids.empty());
  // Only the section list's extension was there: nothing kept.
  EXPECT_FALSE(p.extension_xml);
  ASSERT_EQ(p.custom_shows.size(), 1u);
  // Of the three entries just rId11 leads to a slide, so the show holds one id.
  EXPECT_EQ(p.custom_shows[0].slide_ids, std::vector<uint32_t>{p.slides[1]->id});
  const auto& s = p.show_settings;
  // Both kiosk and browse are present in showPr, and browse, the later one, is expected.
  EXPECT_EQ(s.show_type, "browsed");
  EXPECT_TRUE(s.loop && s.hide_narration);
  EXPECT_FALSE(s.hide_animation);
  // The start 0 is raised to 1, while the end 5 stays although the deck has two slides.
  EXPECT_EQ(s.slide_range, std::pair(1u, 5u));
  // showPr gives the show's id, 3; the model holds the name found for it in the custom show list.
  EXPECT_EQ(s.custom_show, "Short");
  // The lumMod inside the colour is not applied: the pen keeps the full 00FF00.
  EXPECT_EQ(s.pen_color, model::rgba(0, 255, 0));
}

TEST(PresentationProps, GuidesMastersAndDocumentProperties) {
  auto deck = deck_with("", {{"viewProps", "viewProps.xml"}, {"notesMaster", "notesMasters/nm.xml"},
                             {"handoutMaster", "handoutMasters/hm.xml"}});
  const std::string ns = fixture::kNs;
  // Guide positions come out divided by 8: 1440 gives 180 and 8 gives 1. A guide without orient is
  // vertical, which is the true in the expected Guide. The position 1e400 is beyond the range of a
  // double.
  deck.extra.emplace_back("ppt/viewProps.xml",
                          "<p:viewPr" + ns + "><p:slideViewPr><p:cSldViewPr><p:guideLst><p:guide pos=\"1440\"/>"
                          "<p:guide orient=\"horz\" pos=\"8\"/><p:guide pos=\"1e400\"/></p:guideLst></p:cSldViewPr>"
                          "</p:slideViewPr></p:viewPr>");
  deck.extra.emplace_back("ppt/notesMasters/nm.xml", "<p:notesMaster" + ns + ">" + fixture::tree(fixture::sp(5)) +
                                                         "<p:clrMap bg1=\"lt1\"/></p:notesMaster>");
  deck.extra.emplace_back("ppt/handoutMasters/hm.xml",
                          "<p:handoutMaster" + ns + "><p:cSld name=\"Mine\"><p:spTree/></p:cSld></p:handoutMaster>");
  deck.extra.emplace_back("_rels/.rels", rels({{"rId1", "officeDocument", "ppt/presentation.xml"},
                                               {"rId2", "package/2006/relationships/metadata/core-properties", "docProps/core.xml"},
                                               {"rId3", "extended-properties", "docProps/app.xml"}}));
  deck.extra.emplace_back("docProps/core.xml",
                          "<cp:coreProperties xmlns:cp=\"urn:cp\" xmlns:dc=\"urn:dc\"><dc:title>T<b>x</b></dc:title>"
                          "<dc:creator>Me</dc:creator><cp:revision> 42 </cp:revision></cp:coreProperties>");
  deck.extra.emplace_back("docProps/app.xml", "<Properties><Pages>1</Pages></Properties>");
  const auto p = read(deck);
  // Three guides go in and two come out: the one whose position overflows is dropped without
  // failing the read.
  ASSERT_EQ(p.guides.size(), 2u);
  EXPECT_EQ(p.guides[0], (model::Guide{180, true}));
  EXPECT_EQ(p.guides[1], (model::Guide{1, false}));
  ASSERT_TRUE(p.notes_master);
  EXPECT_EQ(p.notes_master->name, "Notes Master");
  // The test supplies no theme for either extra master. The notes master gets the default theme,
  // the handout master that of the first slide master.
  EXPECT_EQ(p.notes_master->theme, model::theme_default());
  EXPECT_EQ(p.notes_master->shapes.size(), 1u);
  ASSERT_TRUE(p.handout_master);
  EXPECT_EQ(p.handout_master->name, "Mine");
  EXPECT_EQ(p.handout_master->theme, p.masters.at(0)->theme);
  // Text is gathered through nested elements, so T and the x inside the inner element join to
  // "Tx".
  EXPECT_EQ(p.properties.title, "Tx");
  EXPECT_EQ(p.properties.creator, "Me");
  EXPECT_EQ(p.properties.revision, 42u);
  // The app part holds just a Pages element, and the absent company reads as an empty string.
  EXPECT_EQ(p.properties.company, "");
}

}  // namespace presentation_props_test
}  // namespace quarvelin::pptx
