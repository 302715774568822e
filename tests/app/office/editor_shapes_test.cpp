// A slide opened for editing, and the readers of shape tree members: ids, placeholders, kinds,
// frames, and what a placeholder inherits from its layout or master.
#include <gtest/gtest.h>

#include "office/shape_read.h"
#include "office/shape_workers.h"
#include "office/slide_context.h"
#include "tests/app/office/editor_deck_fixture.h"

namespace pelnor::office {
namespace {

using editor_fixture::placeholder;
using editor_fixture::xfrm;
using pptx_fixture::package_of;

// Wraps a fragment in a root that declares its prefixes, as it would not parse alone. The
// namespaces are bound to dummy names, so readers tested through it cannot depend on the real
// ones. The markup must begin with an element, because the first child is taken unchecked and
// moved out of the document before that is destroyed.
EditorXmlElement element(std::string_view markup) {
  const std::string wrapped = fmt::format(
      "<r xmlns:p=\"p\" xmlns:a=\"a\" xmlns:mc=\"mc\">{}</r>", markup);
  auto doc = xml_parse_tree(wrapped).value();
  return std::move(*doc.root.children.front().element());
}

TEST(SlideContext, OpensSlidesWithTheirPrefixes) {
  // The three slides differ in what their root declares: only p, then DrawingML as the default
  // namespace, and last an unrelated namespace with no shape tree at all.
  auto p = package_of(editor_fixture::deck({}, {{"ppt/slides/slide1.xml",
                                                 "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
                                                 "<p:cSld><p:spTree><p:extLst/></p:spTree></p:cSld></p:sld>"},
                                                {"ppt/slides/slide2.xml",
                                                 "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                                                 "xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><p:cSld><p:spTree/>"
                                                 "</p:cSld></p:sld>"},
                                                {"ppt/slides/slide3.xml", "<p:sld xmlns:p=\"urn:x\"><p:cSld/></p:sld>"}}));
  auto slide = pptx_load_slide_for_edit(p, "ppt/slides/slide1.xml").value();
  // The slide declares neither a nor r, yet both prefixes are ready for use. The next check shows
  // that the declaration for a was added to the root, without which new a: elements would leave
  // the slide malformed.
  EXPECT_EQ(slide.prefixes, (NsPrefixes{"p", "a", "r"}));
  EXPECT_EQ(*slide.document.root.attr("xmlns:a"), "http://schemas.openxmlformats.org/drawingml/2006/main");
  EXPECT_EQ(dml_name(slide.prefixes, "xfrm"), "a:xfrm");
  // New shapes go before the shape tree's extLst.
  EXPECT_EQ(slide.append_shape(EditorXmlElement{"p:sp"}), 0u);
  EXPECT_EQ(xml_local_name(slide.sp_tree().children.back().element()->name), "extLst");
  // Without any id on the slide the numbering starts at 2.
  EXPECT_EQ(pptx_next_shape_id(slide), 2u);

  auto default_a = pptx_load_slide_for_edit(p, "ppt/slides/slide2.xml").value();
  // When DrawingML is the default namespace its prefix is empty, and names must then be built
  // without a colon.
  EXPECT_EQ(default_a.prefixes.a, "");
  EXPECT_EQ(dml_name(default_a.prefixes, "ln"), "ln");
  EXPECT_EQ(pptx_load_slide_for_edit(p, "ppt/slides/slide3.xml").error(),
            "ppt/slides/slide3.xml has no shape tree (p:cSld/p:spTree).");
  EXPECT_EQ(pptx_load_slide_for_edit(p, "ppt/slides/slide7.xml").error(), "the package has no ppt/slides/slide7.xml");
}

TEST(SlideContext, NextShapeIdAndTopLevelShapes) {
  // The package is local to the lambda, so the returned slide has to own its document and must not
  // point back into the package.
  const auto with_ids = [](std::string_view tree) {
    auto p = package_of(editor_fixture::deck({}, {{"ppt/slides/slide1.xml", pptx_fixture::slide(tree)}}));
    return pptx_load_slide_for_edit(p, "ppt/slides/slide1.xml").value();
  };
  auto slide = with_ids(
      "<p:sp><p:nvSpPr><p:cNvPr id=\"1\"/></p:nvSpPr></p:sp> <p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"12\"/></p:nvGrpSpPr>"
      "<p:sp><p:nvSpPr><p:cNvPr id=\"4\"/></p:nvSpPr></p:sp></p:grpSp><p:sp><p:nvSpPr><p:cNvPr id=\"x\"/></p:nvSpPr></p:sp>");
  // One past the largest id, 12. The id "x" is not a number and is passed over without an error.
  EXPECT_EQ(pptx_next_shape_id(slide), 13u);
  const auto shapes = pptx_top_level_shapes(slide);
  // Three shapes are listed, as the one nested in the group is not top-level.
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[1].index, 2u);  // the blank text node counts
  // Takes the same kind of index as the listing above: child 2 is the group, since the blank text
  // between the first two shapes is child 1.
  auto removed = slide.remove_shape_at(2);
  EXPECT_EQ(xml_local_name(removed.name), "grpSp");
  // An index beyond the end is no error; the shape goes last.
  slide.insert_shape_at(99, std::move(removed));
  EXPECT_EQ(xml_local_name(slide.sp_tree().children.back().element()->name), "grpSp");

  // An unreadable id counts as no id at all, so the answer is the same as for an empty tree.
  EXPECT_EQ(pptx_next_shape_id(with_ids("<p:sp><p:nvSpPr><p:cNvPr id=\"abc\"/></p:nvSpPr></p:sp>")), 2u);
  // The largest id wraps past 32 bits: the first free id from 2 instead of 0.
  EXPECT_EQ(pptx_next_shape_id(with_ids("<p:sp><p:nvSpPr><p:cNvPr id=\"4294967295\"/></p:nvSpPr></p:sp>"
                                        "<p:sp><p:nvSpPr><p:cNvPr id=\"2\"/></p:nvSpPr></p:sp>")),
            3u);
  // One past 4294967296 comes out as 1 in 32 bits. That is not 0, so the search for a free id from
  // 2 does not start here.
  EXPECT_EQ(pptx_next_shape_id(with_ids("<p:sp><p:nvSpPr><p:cNvPr id=\"4294967296\"/></p:nvSpPr></p:sp>")), 1u);
}

TEST(SlideContext, ParagraphSummaries) {
  const auto body = element(
      "<p:txBody><a:bodyPr/><a:p><a:pPr lvl=\"0\"><a:buAutoNum type=\"arabicPeriod\"/></a:pPr><a:r><a:rPr lang=\"en\"/>"
      "<a:t>Hello</a:t></a:r><a:br/><a:r><a:rPr sz=\"1800\"/><a:t>World</a:t></a:r></a:p>"
      "<a:p><a:pPr lvl=\"2\"><a:buChar char=\"&#8226;\"/></a:pPr><a:fld><a:t>3</a:t></a:fld></a:p>"
      "<a:p><a:pPr><a:buNone/></a:pPr></a:p><a:p/></p:txBody>");
  const auto summaries = pptx_paragraph_summaries(body);
  ASSERT_EQ(summaries.size(), 4u);
  // A line break becomes a newline in the text. The first run has no size of its own, so the 18 pt
  // come from the second run: 1800 hundredths of a point.
  EXPECT_EQ(summaries[0], (ParagraphSummary{"Hello\nWorld", 18.0, 0, "arabicPeriod"}));
  // Text in a field counts like text in a run. The expected bullet is the UTF-8 form of character
  // 8226.
  EXPECT_EQ(summaries[1], (ParagraphSummary{"3", std::nullopt, 2, "\xE2\x80\xA2"}));
  // An explicit a:buNone is reported as "none", which keeps it apart from the empty paragraph
  // below that says nothing about bullets and may still inherit one.
  EXPECT_EQ(summaries[2], (ParagraphSummary{"", std::nullopt, 0, "none"}));
  EXPECT_EQ(summaries[3], (ParagraphSummary{}));
}

TEST(ShapeRead, UnwrapsIdsAndPlaceholders) {
  const auto alternate = element(
      "<mc:AlternateContent><mc:Choice Requires=\"x\"><p:sp><p:nvSpPr><p:cNvPr id=\"7\"/><p:cNvSpPr/><p:nvPr><p:ph "
      "type=\"body\" idx=\"3\"/></p:nvPr></p:nvSpPr><p:spPr>" +
      xfrm(1, 2, 3, 4) + "</p:spPr></p:sp></mc:Choice><mc:Fallback><p:pic/></mc:Fallback></mc:AlternateContent>");
  // Each reader looks through the wrapper at the shape in mc:Choice by itself, so a caller does
  // not have to unwrap first. The picture in mc:Fallback plays no part.
  EXPECT_EQ(pptx_shape_id(alternate), 7);
  EXPECT_EQ(pptx_shape_placeholder(alternate), (ShapePlaceholder{"body", 3u}));
  EXPECT_EQ(pptx_shape_kind(alternate).kind, "placeholder");
  EXPECT_EQ(pptx_read_xfrm_frame(*pptx_shape_xfrm(alternate)), (ShapeFrame{1, 2, 3, 4}));

  const auto fallback_only = element("<mc:AlternateContent><mc:Fallback><p:sp/></mc:Fallback></mc:AlternateContent>");
  // A wrapper with only a fallback has no shape to read. The readers then answer with null, no
  // value or "other" instead of failing.
  EXPECT_EQ(pptx_unwrap_alternate_content(fallback_only), nullptr);
  EXPECT_EQ(pptx_shape_kind(fallback_only).kind, "other");
  EXPECT_EQ(pptx_shape_id(fallback_only), std::nullopt);
  EXPECT_EQ(pptx_shape_xfrm(fallback_only), nullptr);

  // The non-visual properties are expected as the first child. Here p:spPr comes before them, so
  // neither the id nor the placeholder is found, although both are in the markup.
  const auto no_nv = element("<p:sp><p:spPr/><p:nvSpPr><p:cNvPr id=\"3\"/><p:nvPr><p:ph/></p:nvPr></p:nvSpPr></p:sp>");
  EXPECT_EQ(pptx_shape_id(no_nv), std::nullopt);
  EXPECT_EQ(pptx_shape_placeholder(no_nv), std::nullopt);

  EXPECT_EQ(pptx_shape_placeholder(element(placeholder(2, "P", "", ""))), (ShapePlaceholder{"obj", std::nullopt}));
  // An idx that is not a number is dropped, but the type beside it is still used.
  EXPECT_EQ(pptx_shape_placeholder(element(placeholder(2, "P", "title", "abc"))), (ShapePlaceholder{"title", std::nullopt}));
}

TEST(ShapeRead, Kinds) {
  // Three cases show precedence. Only txBox "1" makes a text box, so "true" reads as a shape. A
  // placeholder stays one even with txBox set, and its ellipse is not reported. A custom geometry
  // has no preset name, so that field stays empty.
  const std::vector<std::pair<std::string, EditorShapeKind>> cases = {
      {"<p:sp><p:nvSpPr><p:cNvPr id=\"2\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr></p:sp>", {"text_box", {}}},
      {"<p:sp><p:nvSpPr><p:cNvPr id=\"2\"/><p:cNvSpPr txBox=\"true\"/><p:nvPr/></p:nvSpPr></p:sp>", {"shape", {}}},
      {"<p:sp><p:nvSpPr><p:cNvPr id=\"2\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr><p:ph/></p:nvPr></p:nvSpPr>"
       "<p:spPr><a:prstGeom prst=\"ellipse\"/></p:spPr></p:sp>",
       {"placeholder", {}}},
      {"<p:sp><p:nvSpPr><p:cNvPr id=\"2\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:prstGeom prst=\"ellipse\"/></p:spPr></p:sp>",
       {"shape", "ellipse"}},
      {"<p:sp><p:nvSpPr><p:cNvPr id=\"2\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:custGeom/></p:spPr></p:sp>", {"shape", {}}},
      {"<p:pic/>", {"picture", {}}},
      {"<p:grpSp/>", {"group", {}}},
      {"<p:cxnSp/>", {"connector", {}}},
      {"<p:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"/></a:graphic></p:graphicFrame>",
       {"table", {}}},
      {"<p:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/></a:graphic></p:graphicFrame>",
       {"native_chart", {}}},
      {"<p:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"/></a:graphic></p:graphicFrame>",
       {"smartart", {}}},
      {"<p:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/presentationml/2006/ole\"/></a:graphic></p:graphicFrame>",
       {"object", {}}},
      {"<p:graphicFrame/>", {"object", {}}},
      {"<p:contentPart/>", {"other", {}}},
  };
  // The markup is printed on failure, since the cases have no names to tell them apart.
  for (const auto& [markup, kind] : cases) EXPECT_EQ(pptx_shape_kind(element(markup)), kind) << markup;
}

TEST(ShapeRead, Frames) {
  // A missing offset reads as 0, 0, and a coordinate that is not a number reads as 0 by itself,
  // leaving the other one intact.
  EXPECT_EQ(pptx_read_xfrm_frame(element("<a:xfrm><a:ext cx=\"5\" cy=\"6\"/></a:xfrm>")), (ShapeFrame{0, 0, 5, 6}));
  EXPECT_EQ(pptx_read_xfrm_frame(element("<a:xfrm><a:off x=\"q\" y=\"-3\"/><a:ext cx=\"5\" cy=\"6\"/></a:xfrm>")),
            (ShapeFrame{0, -3, 5, 6}));
  // The size is not optional: without a:ext, or with only one of its two sides, there is no frame,
  // as a size of 0 would be mistaken for a real one.
  EXPECT_EQ(pptx_read_xfrm_frame(element("<a:xfrm><a:off x=\"1\" y=\"1\"/></a:xfrm>")), std::nullopt);
  EXPECT_EQ(pptx_read_xfrm_frame(element("<a:xfrm><a:ext cx=\"5\"/></a:xfrm>")), std::nullopt);
  // The xfrm sits at a different depth for each kind. A contentPart yields null even though it has
  // a p:xfrm child, which goes with the mover refusing that kind.
  EXPECT_NE(pptx_shape_xfrm(element("<p:grpSp><p:grpSpPr><a:xfrm/></p:grpSpPr></p:grpSp>")), nullptr);
  EXPECT_NE(pptx_shape_xfrm(element("<p:graphicFrame><p:xfrm/></p:graphicFrame>")), nullptr);
  EXPECT_EQ(pptx_shape_xfrm(element("<p:contentPart><p:xfrm/></p:contentPart>")), nullptr);
}

TEST(ShapeRead, InheritedFramesAndTextSizes) {
  using editor_fixture::sized_body;
  // Two bodies are incomplete on purpose: "Body 2" has a text body without a list style, and "Body
  // 3" has a text size but no frame. They show what happens when the matching placeholder lacks
  // the wanted fact.
  const std::string layout_tree = placeholder(2, "Title", "ctrTitle", "", xfrm(10, 20, 30, 40), sized_body(4400)) +
                                  placeholder(3, "Body", "body", "1", xfrm(1, 2, 3, 4), sized_body(2000)) +
                                  placeholder(4, "Other", "pic", "2", xfrm(5, 6, 7, 8)) +
                                  placeholder(5, "Body 2", "body", "5", xfrm(1, 1, 1, 1),
                                              "<p:txBody><a:bodyPr/><a:p/></p:txBody>") +
                                  placeholder(6, "Body 3", "body", "6", "", sized_body(1200));
  editor_fixture::DeckSpec spec;
  spec.masters = {{{"Title", "title", layout_tree}}};
  auto p = package_of(editor_fixture::deck(spec));
  const std::string layout = "ppt/slideLayouts/slideLayout1.xml";
  const EditorXmlDocument doc = pptx_read_xml_part(p, layout).value();
  // A title on the slide matches the layout's ctrTitle.
  EXPECT_EQ(pptx_layout_frame(doc, "title", std::nullopt, false), (ShapeFrame{10, 20, 30, 40}));
  // The shared idx 1 is enough, although obj and body are different types.
  EXPECT_EQ(pptx_layout_frame(doc, "obj", 1u, true), (ShapeFrame{1, 2, 3, 4}));
  EXPECT_EQ(pptx_layout_frame(doc, "body", 1u, false), (ShapeFrame{1, 2, 3, 4}));
  // No placeholder has idx 9, so the type decides and the first body in the tree is taken.
  EXPECT_EQ(pptx_layout_frame(doc, "body", 9u, true), (ShapeFrame{1, 2, 3, 4}));
  // This lookup does not let a subtitle fall back to the body. That step happens further up, where
  // the facts of a shape are put together.
  EXPECT_EQ(pptx_layout_frame(doc, "subTitle", std::nullopt, false), std::nullopt);
  EXPECT_EQ(pptx_layout_frame(doc, "body", 6u, true), std::nullopt);  // matched, but no frame

  EXPECT_EQ(placeholder_default_size(doc, "obj", 1u, true), 20.0);
  EXPECT_EQ(placeholder_default_size(doc, "title", std::nullopt, false), 44.0);
  EXPECT_EQ(placeholder_default_size(doc, "subTitle", std::nullopt, false), std::nullopt);
  // The matching placeholder has no list style: none, even though a later body has one.
  EXPECT_EQ(placeholder_default_size(doc, "body", 5u, true), std::nullopt);
  // The layout does have a pic placeholder, but it has no text body to take a size from.
  EXPECT_EQ(placeholder_default_size(doc, "pic", std::nullopt, false), std::nullopt);

  // A slide's layout and master are found and read once; a slide without them has neither.
  SlideLayoutParts parts(p, "ppt/slides/slide1.xml");
  // Has to stop the test on failure, because the next line dereferences the pointer.
  ASSERT_NE(parts.layout(), nullptr);
  EXPECT_EQ(pptx_layout_frame(*parts.layout(), "title", std::nullopt, false), (ShapeFrame{10, 20, 30, 40}));
  EXPECT_NE(parts.master(), nullptr);
  SlideLayoutParts none(p, "ppt/none.xml");
  EXPECT_EQ(none.layout(), nullptr);
  EXPECT_EQ(none.master(), nullptr);
  // Overwrites the layout with an unclosed tag. The parts object above has already read the good
  // layout, so a new one is needed to see the change.
  pptx_file::pptx_package_put(p, "ppt/slideLayouts/slideLayout1.xml", std::string("<p:sldLayout>"));
  SlideLayoutParts unreadable(p, "ppt/slides/slide1.xml");  // a layout that does not parse is none
  EXPECT_EQ(unreadable.layout(), nullptr);
  // The master is still found, so reaching it must not depend on the layout's markup being
  // readable. Text styles from the master remain available for such a slide.
  EXPECT_NE(unreadable.master(), nullptr);
}

}  // namespace
}  // namespace pelnor::office
