// Adding, duplicating, deleting and moving slides. After each operation the deck is written,
// opened again, and read by the slide reader with the expected number of slides.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "office/slide_operations.h"
#include "slide-editor/pptx/read_entry.h"
#include "pptx_file/chart_picture.h"
#include "pptx_file/chart_read.h"
#include "tests/app/office/editor_deck_fixture.h"

namespace pelnor::office {
namespace editor_slide_operations_test {

using editor_fixture::placeholder;
using pptx_fixture::package_of;
using pptx_fixture::part_text;
using pptx_fixture::rel;
using pptx_fixture::rels;

// Part names in show order, as the slide list gives them; the numbers in the file names need not
// follow it. The list is kept in a local because looping over value() of a temporary result can
// leave a dangling reference.
std::vector<std::string> slide_parts(const PptxPackage& p) {
  std::vector<std::string> parts;
  const auto slides = pptx_file::pptx_slide_id_list(p).value();
  for (const auto& s : slides) parts.push_back(s.part);
  return parts;
}

std::vector<std::uint32_t> slide_ids(const PptxPackage& p) {
  std::vector<std::uint32_t> ids;
  const auto slides = pptx_file::pptx_slide_id_list(p).value();
  for (const auto& s : slides) ids.push_back(s.id);
  return ids;
}

bool has_part(const PptxPackage& p, std::string_view name) { return pptx_file::pptx_package_bytes(p, name).has_value(); }

// Written, opened again and read by the slide reader: the same slides in the same order.
void expect_written_deck_reads(const PptxPackage& p) {
  // Writes to memory and opens the result, so what is compared has been through the file format
  // and not just through the package's own structures.
  const std::string bytes = pptx_file::pptx_package_write(p).value();
  const auto reopened = pptx_file::pptx_package_open(bytes).value();
  EXPECT_EQ(slide_parts(reopened), slide_parts(p));
  const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto model = quarvelin::pptx::pptx_read_presentation(span);
  // A failed ASSERT leaves this helper but not the test that called it; it also stops model being
  // dereferenced when empty.
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ(model->slides.size(), slide_parts(p).size());
}

// Looks the number up in the deck as it is at the call, so after a move slide(p, 1) may be another
// slide. Callers therefore ask again before each operation.
SlideEntry slide(const PptxPackage& p, std::uint64_t number) { return pptx_find_slide(p, number, std::nullopt).value(); }

// Section A holds slides 256 and 257 and section B holds 258, so this fits a deck of three slides
// with the fixture's ids.
constexpr std::string_view kSections =
    "<p:extLst><p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst "
    "xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\"><p14:section name=\"A\" id=\"{A}\">"
    "<p14:sldIdLst><p14:sldId id=\"256\"/><p14:sldId id=\"257\"/></p14:sldIdLst></p14:section><p14:section name=\"B\" "
    "id=\"{B}\"><p14:sldIdLst><p14:sldId id=\"258\"/></p14:sldIdLst></p14:section></p14:sectionLst></p:ext></p:extLst>";

// One list of slide ids for each section, in document order; a section without slides gives an
// empty list and is not skipped. The presentation must have a section list.
std::vector<std::vector<std::string>> sections(const PptxPackage& p) {
  auto doc = pptx_read_xml_part(p, "ppt/presentation.xml").value();
  std::vector<std::vector<std::string>> out;
  for (const auto& node : xml_find_section_list(doc.root)->children) {
    const auto* section = node.element();
    if (!section) continue;
    auto& ids = out.emplace_back();
    // Each child is taken to be an element with an id, so the section list must hold no whitespace
    // between its entries.
    for (const auto& entry : section->child("sldIdLst")->children) ids.push_back(*entry.element()->attr("id"));
  }
  return out;
}

TEST(SlideOperations, NewSlideIds) {
  const auto id_for = [](std::string_view markup) {
    const auto doc = xml_parse_tree(markup).value();
    return pptx_new_slide_id(&doc.root);
  };
  // One more than the largest, so 301 and not the gap at 258: an id that a deleted slide had isn't
  // handed out again while a larger one is in use.
  EXPECT_EQ(id_for("<l><s id=\"256\"/><s id=\"257\"/><s id=\"300\"/></l>"), 301u);
  // 256 is the lowest id given: 7 + 1 = 8 would be below it. Ids that aren't numbers are passed
  // over, and an absent list counts as empty.
  EXPECT_EQ(id_for("<l><s id=\"5\"/><s id=\"7\"/></l>"), 256u);
  EXPECT_EQ(id_for("<l><s id=\"x\"/></l>"), 256u);
  EXPECT_EQ(pptx_new_slide_id(nullptr), 256u);
  // One more than the largest would leave the range office suites accept: the first gap.
  EXPECT_EQ(id_for("<l><s id=\"256\"/><s id=\"2147483647\"/><s id=\"257\"/></l>"), 258u);
  EXPECT_EQ(id_for("<l><s id=\"2147483646\"/></l>"), 2147483647u);
}

TEST(SlideOperations, AddsSlidesFromLayouts) {
  editor_fixture::DeckSpec spec;
  // The first layout mixes what a new slide copies, title and body, with what it leaves out: date,
  // footer, slide number and the plain shape Deco. The second has a placeholder without a type, a
  // picture and one without a name.
  spec.masters = {{{"Title Slide", "title",
                    placeholder(2, "Title 1", "title", "") + placeholder(3, "Body 2", "body", "1") +
                        placeholder(4, "Date 3", "dt", "10") + placeholder(5, "Footer 4", "ftr", "11") +
                        placeholder(6, "Number 5", "sldNum", "12") + "<p:sp><p:nvSpPr><p:cNvPr id=\"9\" name=\"Deco\"/>"
                        "<p:cNvSpPr/><p:nvPr/></p:nvSpPr></p:sp>"},
                   {"Content", "obj",
                    placeholder(2, "Content 1", "", "1") + placeholder(3, "Picture", "pic", "2") +
                        "<p:sp><p:nvSpPr><p:cNvPr id=\"4\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"body\" orient=\"vert\" "
                        "sz=\"quarter\" idx=\"3\"/></p:nvPr></p:nvSpPr></p:sp>"}}};
  auto p = package_of(editor_fixture::deck(spec));
  const auto layouts = pptx_list_layouts(p);

  const auto added = pptx_add_slide(p, layouts[0], std::nullopt).value();
  // Without a position the slide goes last. The three slides have ids up to 258, so it gets 259.
  EXPECT_EQ(added, (SlideEntry{"ppt/slides/slide4.xml", 4, 259}));
  // The whole part is compared. The empty spPr leaves each placeholder to inherit its frame from
  // the layout. The copies keep the layout's shape ids 2 and 3, while id 1 belongs to the root
  // group.
  EXPECT_EQ(part_text(p, "ppt/slides/slide4.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<p:sld "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
            "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree><p:nvGrpSpPr>"
            "<p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"0\" "
            "y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm>"
            "</p:grpSpPr><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Title 1\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/>"
            "</p:cNvSpPr><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>"
            "<a:p/></p:txBody></p:sp><p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Body 2\"/><p:cNvSpPr><a:spLocks "
            "noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph type=\"body\" idx=\"1\"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody>"
            "<a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp></p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/>"
            "</p:clrMapOvr></p:sld>");
  EXPECT_EQ(pptx_slide_layout(p, "ppt/slides/slide4.xml"), "ppt/slideLayouts/slideLayout1.xml");
  // A slide part needs more than its place in the slide list: a relationship to its layout and an
  // entry in the content types.
  EXPECT_NE(part_text(p, "ppt/slides/_rels/slide4.xml.rels").find("Id=\"rId1\""), std::string::npos);
  EXPECT_NE(part_text(p, "[Content_Types].xml").find("<Override PartName=\"/ppt/slides/slide4.xml\""), std::string::npos);
  expect_written_deck_reads(p);

  // First and last by position; a content placeholder without type, a picture placeholder, a
  // placeholder without a name.
  const auto first = pptx_add_slide(p, layouts[1], 1u).value();
  EXPECT_EQ(first.number, 1u);
  EXPECT_EQ(slide_ids(p), (std::vector<std::uint32_t>{260, 256, 257, 258, 259}));
  const std::string content = part_text(p, first.part);
  EXPECT_NE(content.find("<p:cNvPr id=\"2\" name=\"Content 1\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>"
                         "<p:ph idx=\"1\"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody>"),
            std::string::npos);
  // A picture placeholder gets no text body, unlike the untyped one above. The nameless one is
  // named from its shape id 4 and keeps orient and sz.
  EXPECT_NE(content.find("<p:ph type=\"pic\" idx=\"2\"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>"), std::string::npos);
  EXPECT_NE(content.find("<p:cNvPr id=\"4\" name=\"Placeholder 4\"/>"), std::string::npos);
  EXPECT_NE(content.find("<p:ph type=\"body\" orient=\"vert\" sz=\"quarter\" idx=\"3\"/>"), std::string::npos);
  // A position past the end is cut to it: with five slides, 10 becomes 6. Zero is refused and not
  // taken as the front.
  EXPECT_EQ(pptx_add_slide(p, layouts[1], 10u).value().number, 6u);
  EXPECT_EQ(pptx_add_slide(p, layouts[1], 0u).error(), "position is a slide number, starting at 1.");
  expect_written_deck_reads(p);

  LayoutEntry missing = layouts[0];
  missing.part = "ppt/slideLayouts/slideLayout9.xml";
  EXPECT_EQ(pptx_add_slide(p, missing, std::nullopt).error(), "the package has no ppt/slideLayouts/slideLayout9.xml");
}

TEST(SlideOperations, AddsTheSlideListWhenThePresentationHasNone) {
  auto p = package_of(editor_fixture::deck(editor_fixture::spec(1, "<p:sldSz cx=\"1\" cy=\"1\"/>")));
  auto presentation = part_text(p, "ppt/presentation.xml");
  const auto start = presentation.find("<p:sldIdLst>");
  // 13 is the length of the closing tag. The slide's part and its relationship rId10 stay; just
  // the list goes.
  presentation.erase(start, presentation.find("</p:sldIdLst>") + 13 - start);
  pptx_file::pptx_package_put(p, "ppt/presentation.xml", presentation);
  const auto added = pptx_add_slide(p, pptx_list_layouts(p)[0], std::nullopt).value();
  EXPECT_EQ(added.id, 256u);
  // The schema fixes the order of these elements, so the new list goes after the masters and
  // before the slide size. The new relationship is rId11, as rId10 is still taken.
  EXPECT_NE(part_text(p, "ppt/presentation.xml").find("</p:sldMasterIdLst><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId11\"/>"
                                                       "</p:sldIdLst><p:sldSz"),
            std::string::npos);
}

TEST(SlideOperations, MovesSlides) {
  auto p = package_of(editor_fixture::deck(editor_fixture::spec(4)));
  // The position is where the slide ends up once it has been taken out: moving 256 to 3 puts it
  // after 258.
  ASSERT_TRUE(pptx_move_slide(p, slide(p, 1), 3).has_value());
  EXPECT_EQ(slide_ids(p), (std::vector<std::uint32_t>{257, 258, 256, 259}));
  ASSERT_TRUE(pptx_move_slide(p, slide(p, 4), 4).has_value());
  EXPECT_EQ(slide_ids(p), (std::vector<std::uint32_t>{257, 258, 256, 259}));
  // Unlike adding, moving doesn't cut a position to the end; a value outside 1 to 4 is an error.
  EXPECT_EQ(pptx_move_slide(p, slide(p, 1), 5).error(), "position must be between 1 and 4.");
  EXPECT_EQ(pptx_move_slide(p, slide(p, 1), 0).error(), "position must be between 1 and 4.");
  // The slide is found by its id: 999 fails although the part and number are real.
  EXPECT_EQ(pptx_move_slide(p, SlideEntry{"ppt/slides/slide1.xml", 1, 999}, 1).error(), "the slide is not in the slide list");
  expect_written_deck_reads(p);
}

TEST(SlideOperations, MovedSlidesJoinTheSectionOfTheSlideBefore) {
  const auto fresh = [] { return package_of(editor_fixture::deck(editor_fixture::spec(3, std::string(kSections)))); };
  using Sections = std::vector<std::vector<std::string>>;
  auto p = fresh();
  // Nothing comes before position 1, so the slide joins the first section. Section B is left empty
  // and stays in the file.
  ASSERT_TRUE(pptx_move_slide(p, slide(p, 3), 1).has_value());
  EXPECT_EQ(sections(p), (Sections{{"258", "256", "257"}, {}}));
  EXPECT_NE(part_text(p, "ppt/presentation.xml").find("<p14:sldIdLst></p14:sldIdLst>"), std::string::npos);
  expect_written_deck_reads(p);
  p = fresh();
  // After the move 257 comes before 256, and both are in A. Moved one place further, as below, 256
  // follows 258 and changes to B.
  ASSERT_TRUE(pptx_move_slide(p, slide(p, 1), 2).has_value());
  EXPECT_EQ(sections(p), (Sections{{"257", "256"}, {"258"}}));
  p = fresh();
  ASSERT_TRUE(pptx_move_slide(p, slide(p, 1), 3).has_value());
  EXPECT_EQ(sections(p), (Sections{{"257"}, {"258", "256"}}));
  // A new slide at the front joins the first section.
  p = fresh();
  const auto added = pptx_add_slide(p, pptx_list_layouts(p)[0], 1u).value();
  EXPECT_EQ(sections(p), (Sections{{std::to_string(added.id), "256", "257"}, {"258"}}));
}

TEST(SlideOperations, DeletesSlidesWithWhatOnlyTheyUse) {
  const std::string chart_rels = rels(rel("rId1", "package", "../embeddings/book1.xlsx"));
  // A custom show refers to slides by relationship id: rId11 is slide 2, rId10 is slide 1.
  const std::string show = "<p:custShowLst><p:custShow name=\"S\" id=\"0\"><p:sldLst><p:sld r:id=\"rId11\"/>"
                           "<p:sld r:id=\"rId10\"/></p:sldLst></p:custShow></p:custShowLst>";
  // Slide 2 alone uses the notes, the tags and chart1, while chart2 is shared with slide 3. For
  // the charts, that sharing decides between removing and keeping.
  auto p = package_of(editor_fixture::deck(
      editor_fixture::spec(3, show + std::string(kSections)),
      {{"ppt/slides/_rels/slide2.xml.rels",
        rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") + rel("rId2", "notesSlide", "../notesSlides/notesSlide1.xml") +
             rel("rId3", "tags", "../tags/tag1.xml") + rel("rId4", "chart", "../charts/chart1.xml") +
             rel("rId5", "chart", "../charts/chart2.xml") + rel("rId6", "image", "../media/image1.png"))},
       {"ppt/slides/_rels/slide3.xml.rels",
        rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") + rel("rId2", "chart", "../charts/chart2.xml"))},
       {"ppt/notesSlides/notesSlide1.xml", "<p:notes/>"},
       {"ppt/tags/tag1.xml", "<p:tagLst/>"},
       {"ppt/charts/chart1.xml", "<c:chartSpace/>"},
       {"ppt/charts/_rels/chart1.xml.rels", chart_rels},
       {"ppt/embeddings/book1.xlsx", "xlsx"},
       {"ppt/charts/chart2.xml", "<c:chartSpace/>"},
       {"ppt/media/image1.png", pptx_fixture::plain_png()}}));
  ASSERT_TRUE(pptx_delete_slide(p, slide(p, 2)).has_value());
  EXPECT_EQ(slide_parts(p), (std::vector<std::string>{"ppt/slides/slide1.xml", "ppt/slides/slide3.xml"}));
  for (std::string_view gone : {"ppt/slides/slide2.xml", "ppt/slides/_rels/slide2.xml.rels", "ppt/notesSlides/notesSlide1.xml",
                                "ppt/tags/tag1.xml", "ppt/charts/chart1.xml", "ppt/charts/_rels/chart1.xml.rels"}) {
    EXPECT_FALSE(has_part(p, gone)) << gone;
  }
  // A chart another slide uses, pictures and what a removed chart pointed at stay.
  for (std::string_view kept : {"ppt/charts/chart2.xml", "ppt/media/image1.png", "ppt/embeddings/book1.xlsx"}) {
    EXPECT_TRUE(has_part(p, kept)) << kept;
  }
  const std::string presentation = part_text(p, "ppt/presentation.xml");
  // The id has to go from both the slide list and the custom show, since the relationship it names
  // is removed as well.
  EXPECT_EQ(presentation.find("rId11"), std::string::npos);
  EXPECT_NE(presentation.find("<p:sldLst><p:sld r:id=\"rId10\"/></p:sldLst>"), std::string::npos);
  EXPECT_EQ(sections(p), (std::vector<std::vector<std::string>>{{"256"}, {"258"}}));
  EXPECT_EQ(part_text(p, "ppt/_rels/presentation.xml.rels").find("rId11"), std::string::npos);
  expect_written_deck_reads(p);

  ASSERT_TRUE(pptx_delete_slide(p, slide(p, 1)).has_value());
  EXPECT_EQ(pptx_delete_slide(p, slide(p, 1)).error(),
            "a presentation keeps at least one slide; add another before deleting this one.");
  expect_written_deck_reads(p);

  // The id 256 is in the list, but no relationship leads to slide9.xml, so the slide can't be
  // unlinked and the call fails.
  auto orphan = package_of(editor_fixture::deck(editor_fixture::spec(2)));
  EXPECT_EQ(pptx_delete_slide(orphan, SlideEntry{"ppt/slides/slide9.xml", 1, 256}).error(),
            "the slide's relationship from presentation.xml is missing");
}

TEST(SlideOperations, DuplicatesWithTheirOwnChartsAndTags) {
  // The last two tag names differ in case alone, and the copy must give both a new value.
  const std::string tags = pptx_file::pptx_tags_part_xml(
      {{"HALVESTROM", "1"}, {"HALVESTROMID", "11111111-2222-4333-8444-555555555555"}, {"halvestromid", "x"}});
  auto p = package_of(editor_fixture::deck(
      editor_fixture::spec(5),
      {{"ppt/slides/_rels/slide2.xml.rels",
        rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") + rel("rId2", "notesSlide", "../notesSlides/notesSlide1.xml") +
             rel("rId3", "tags", "../tags/tag1.xml") + rel("rId4", "chart", "../charts/chart1.xml") +
             rel("rId5", "image", "../media/image1.png") + rel("rId6", "comments", "../comments/comment1.xml") +
             rel("rId7", "chart", "../charts/chart9.xml"))},
       {"ppt/notesSlides/notesSlide1.xml", "<p:notes/>"},
       {"ppt/comments/comment1.xml", "<p:cmLst/>"},
       {"ppt/tags/tag1.xml", tags},
       {"ppt/charts/chart1.xml", "<c:chartSpace/>"},
       {"ppt/charts/_rels/chart1.xml.rels",
        rels(rel("rId1", "package", "../embeddings/book1.xlsx") + rel("rId2", "image", "../media/image1.png"))},
       {"ppt/embeddings/book1.xlsx", "xlsx"},
       {"ppt/media/image1.png", pptx_fixture::plain_png()}}));
  const auto copy = pptx_duplicate_slide(p, slide(p, 2), std::nullopt).value();
  // With no position the copy follows its source, as number 3. Part and id are the next free ones:
  // slide6.xml after five slides, and 261 after 260.
  EXPECT_EQ(copy, (SlideEntry{"ppt/slides/slide6.xml", 3, 261}));
  // The slide's XML is copied as it is, so the ids it refers to must still work: the copied
  // relationships keep theirs, with gaps at rId2 and rId6 where notes and comments are left out.
  EXPECT_EQ(part_text(p, "ppt/slides/slide6.xml"), part_text(p, "ppt/slides/slide2.xml"));
  const auto copy_rels = pptx_file::pptx_part_rels(p, copy.part).value();
  std::vector<std::pair<std::string, std::string>> targets;
  for (const auto& r : copy_rels) targets.emplace_back(r.id, r.target);
  EXPECT_EQ(targets, (std::vector<std::pair<std::string, std::string>>{
                         {"rId1", "ppt/slideLayouts/slideLayout1.xml"},
                         {"rId3", "ppt/tags/tag2.xml"},
                         {"rId4", "ppt/charts/chart2.xml"},
                         {"rId5", "ppt/media/image1.png"},
                         {"rId7", "ppt/charts/chart9.xml"}}));  // a missing target is left as it is
  // The chart copy has its own workbook and shares the picture.
  const auto chart_rels = pptx_file::pptx_part_rels(p, "ppt/charts/chart2.xml").value();
  EXPECT_EQ(chart_rels[0].target, "ppt/embeddings/book2.xlsx");
  EXPECT_EQ(chart_rels[1].target, "ppt/media/image1.png");
  EXPECT_EQ(part_text(p, "ppt/embeddings/book2.xlsx"), "xlsx");
  // Fresh chart identities in the copied tags; the source keeps its own.
  const auto copied_tags = pptx_file::pptx_read_tags(part_text(p, "ppt/tags/tag2.xml"));
  ASSERT_EQ(copied_tags.size(), 3u);
  EXPECT_EQ(copied_tags[0], (pptx_file::ShapeTag{"HALVESTROM", "1"}));
  EXPECT_EQ(copied_tags[1].name, "HALVESTROMID");
  EXPECT_NE(copied_tags[1].val, "11111111-2222-4333-8444-555555555555");
  // 36 characters is the length of a UUID in its hyphenated form.
  EXPECT_EQ(copied_tags[1].val.size(), 36u);
  EXPECT_NE(copied_tags[2].val, "x");
  EXPECT_NE(copied_tags[1].val, copied_tags[2].val);
  EXPECT_EQ(part_text(p, "ppt/tags/tag1.xml"), tags);
  expect_written_deck_reads(p);

  // There are six slides by now, so 99 is cut to the end and gives 7; position 1 puts the copy
  // before its own source.
  EXPECT_EQ(pptx_duplicate_slide(p, slide(p, 1), 99u).value().number, 7u);
  EXPECT_EQ(pptx_duplicate_slide(p, slide(p, 1), 1u).value().number, 1u);
  EXPECT_EQ(pptx_duplicate_slide(p, slide(p, 1), 0u).error(), "position is a slide number, starting at 1.");
  expect_written_deck_reads(p);
}

TEST(SlideOperations, PartReferencesAndRelationshipSources) {
  // Gives the part that a relationships part belongs to. An empty string means the package itself,
  // while nullopt means the name isn't a relationships part, for want of either the _rels folder
  // or the .rels ending.
  EXPECT_EQ(rels_part_source("ppt/slides/_rels/slide3.xml.rels"), "ppt/slides/slide3.xml");
  EXPECT_EQ(rels_part_source("_rels/.rels"), "");
  EXPECT_EQ(rels_part_source("ppt/slides/slide3.xml"), std::nullopt);
  EXPECT_EQ(rels_part_source("ppt/_rels/x.xml"), std::nullopt);
  auto p = package_of(editor_fixture::deck(editor_fixture::spec(3)));
  EXPECT_EQ(pptx_part_reference_count(p, "ppt/slideLayouts/slideLayout1.xml"), 4u);  // three slides and the master
  EXPECT_EQ(pptx_part_reference_count(p, "ppt/presentation.xml"), 1u);
  EXPECT_EQ(pptx_part_reference_count(p, "ppt/none.xml"), 0u);
  // The error names the relationships part derived from the source, not the source itself.
  EXPECT_EQ(pptx_retarget_relationship(p, "ppt/none.xml", "rId1", "x").error(),
            "the package has no ppt/_rels/none.xml.rels");
}

}  // namespace editor_slide_operations_test
}  // namespace pelnor::office
