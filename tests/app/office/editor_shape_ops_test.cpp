// The shape ops of a slide edit and the workers behind them, on a slide open for editing:
// finding shapes, facts with inherited frames and sizes, rotation, drawing order, fill and line,
// text, frames, the new shapes and their defaults, pictures and chart stand-ins.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/json.h"
#include "office/shape_markup.h"
#include "office/shape_ops.h"
#include "office/shape_workers.h"
#include "tests/app/office/editor_deck_fixture.h"

namespace pelnor::office {
namespace editor_shape_ops_test {

using base::json::Json;
using editor_fixture::placeholder;
using editor_fixture::xfrm;
using pptx_fixture::package_of;
using pptx_fixture::part_text;

// The two extra arguments land in different places: sp_pr_extra goes inside p:spPr after the
// frame, where fill, line and effects belong, while extra follows p:spPr, where a text body goes.
// Names go in unescaped, so a name passed here must already be valid inside an XML attribute.
std::string shape(std::uint32_t id, std::string_view name, std::string_view frame = "", std::string_view extra = "",
                  std::string_view sp_pr_extra = "") {
  return fmt::format("<p:sp><p:nvSpPr><p:cNvPr id=\"{}\" name=\"{}\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>{}{}</p:spPr>{}"
                     "</p:sp>",
                     id, name, frame, sp_pr_extra, extra);
}

// The p:blipFill is empty, so this picture points at no media part. That is enough for ops that
// look only at its name, its kind and its p:spPr.
std::string picture(std::uint32_t id, std::string_view name, std::string_view frame) {
  return fmt::format("<p:pic><p:nvPicPr><p:cNvPr id=\"{}\" name=\"{}\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill/>"
                     "<p:spPr>{}<a:prstGeom prst=\"rect\"/></p:spPr></p:pic>",
                     id, name, frame);
}

// Serializes the element so that tests compare the exact markup. The expected strings therefore
// also pin the order of children and attributes, and an empty element has to come out self-closed.
std::string written(const EditorXmlElement& element) {
  std::string out;
  xml_write_tree(element, out);
  return out;
}

// One slide (on a layout with a titled and an indexed body placeholder) open for editing.
struct SlideUnderEdit {
  // The slide is edited as a parsed tree beside the package it was loaded from. Ops need both,
  // because new pictures put media parts into the package while shapes go into the tree.
  PptxPackage package;
  EditedSlide slide;
  // The 256 is the slide id that later shows up in the records of inserted charts and resized
  // pictures.
  SlideEntry entry{"ppt/slides/slide1.xml", 1, 256};
  // Charts and resized pictures pile up over all the ops run on one instance, so an expectation on
  // them depends on every earlier op of the same test.
  std::vector<InsertedChart> charts;
  std::vector<ResizedPicture> resized;

  // The layout is lopsided on purpose. Its title has a frame but no text size, and its body, idx
  // 1, has a size of 20 pt but no frame, so a test can tell which fact was inherited from which
  // placeholder.
  explicit SlideUnderEdit(std::string_view tree, std::string_view presentation_extra = "",
                          std::string_view master_tree = "", std::string_view master_styles = "") {
    auto spec = editor_fixture::spec(1, std::string(presentation_extra));
    spec.masters = {{{"Title Slide", "title",
                      placeholder(2, "Title", "title", "", xfrm(100, 200, 300, 400)) +
                          placeholder(3, "Body", "body", "1", "", editor_fixture::sized_body(2000))}}};
    pptx_fixture::Parts extra = {{"ppt/slides/slide1.xml", pptx_fixture::slide(tree)}};
    // The master is replaced only when a test asks for its own tree or styles. The replacement
    // stands in for the whole part, so it has to list the layout again through rId1.
    if (!master_tree.empty() || !master_styles.empty()) {
      extra.emplace_back("ppt/slideMasters/slideMaster1.xml",
                         fmt::format("{}<p:sldMaster {}><p:cSld><p:spTree>{}</p:spTree></p:cSld><p:sldLayoutIdLst>"
                                     "<p:sldLayoutId id=\"2147483701\" r:id=\"rId1\"/></p:sldLayoutIdLst>{}</p:sldMaster>",
                                     pptx_fixture::kDecl, pptx_fixture::kNs, master_tree, master_styles));
    }
    package = package_of(editor_fixture::deck(spec, extra));
    slide = pptx_load_slide_for_edit(package, entry.part).value();
  }

  // Takes an op through the real parser and then applies it. Parser errors get the prefix "parse:
  // ", so an expected message without it shows that the op was parsed and then refused while being
  // applied.
  base::Result<Json> run(std::string_view op_json) {
    const auto op = slides::shape_op_parse(base::json::parse(op_json).value());
    if (!op) return base::fail("parse: " + op.error());
    return pptx_apply_shape_ops(package, slide, entry, *op, charts, resized);
  }
  // Folds the three outcomes into one string: the error, a plain text result, or a result object
  // written as JSON. A test that expects a message has to know from its wording whether the op
  // succeeded.
  std::string message(std::string_view op_json) {
    auto result = run(op_json);
    if (!result) return result.error();
    return result->is_string() ? result->get<std::string>() : base::json::write(*result);
  }
  // The index counts each child node of the shape tree, not only shapes, and the node must be an
  // element because the result is dereferenced unchecked.
  const EditorXmlElement& at(std::size_t index) { return *slide.sp_tree().children.at(index).element(); }
  // Goes through the same reference parsing as an op does, so a string of digits here would be
  // looked up as an id and not as a name.
  std::string shape_xml(std::string_view ref) {
    const Json value = std::string(ref);
    const auto parsed = mcp::shape_ref_parse(&value);
    return written(at(pptx_find_shape(slide, parsed.value()).value()));
  }
  // Children without a shape name, such as extLst, appear under their element name without its
  // prefix. Each entry ends in a space, which is why the expected strings do too.
  std::string tree_names() {
    std::string out;
    for (const auto& node : slide.sp_tree().children) {
      if (const auto* e = node.element()) {
        const std::string name = pptx_shape_name(*e);
        out += name.empty() ? std::string(xml_local_name(e->name)) : name;
        out += ' ';
      }
    }
    return out;
  }
};

// The shapes are chosen to collide: one is named "7" while another has the id 7, and "Title 1"
// competes with a title placeholder whose name is "Heading".
TEST(EditorShapeWorkers, FindsShapesByIdNameCaseAndRole) {
  SlideUnderEdit s(shape(2, "7") + shape(7, "Title 1") + placeholder(4, "Heading", "ctrTitle", "") +
                   placeholder(5, "Content", "", "1") + shape(9, "Extra"));
  const auto find = [&](Json ref) -> std::string {
    const auto parsed = mcp::shape_ref_parse(&ref);
    if (!parsed) return parsed.error();
    const auto index = pptx_find_shape(s.slide, *parsed);
    return index ? pptx_shape_name(s.at(*index)) : index.error();
  };
  EXPECT_EQ(find(Json("7")), "Title 1");  // digits are an id, never a name
  EXPECT_EQ(find(Json("title 1")), "Title 1");
  // A role matches without regard to case, and a ctrTitle placeholder answers to "title". The
  // shape "Title 1" is not picked, since a name has to match as a whole.
  EXPECT_EQ(find(Json("TITLE")), "Heading");
  EXPECT_EQ(find(Json("body")), "Content");  // a ph without type reads as obj
  EXPECT_EQ(find(Json("subtitle")), "this slide has no top-level shape with name \"subtitle\"; inspect_presentation lists them.");
  EXPECT_EQ(find(Json(3)), "this slide has no top-level shape with id 3; inspect_presentation lists them.");

  // A name beats a role: the title placeholder comes first in the tree, yet "Title" finds the
  // plain shape that is named "title".
  SlideUnderEdit named_title(placeholder(4, "Heading", "title", "") + shape(5, "title"));
  const auto index = pptx_find_shape(named_title.slide, mcp::ShapeRef{std::string("Title")}).value();
  EXPECT_EQ(pptx_shape_name(named_title.at(index)), "title");
}

TEST(EditorShapeWorkers, FactsInheritFramesAndSizes) {
  // The title inherits the layout's frame; the body's size comes from the layout by idx.
  SlideUnderEdit s(placeholder(2, "T", "title", "") + placeholder(3, "B", "body", "1") +
                   placeholder(4, "Lonely", "pic", "9") + shape(5, "Own", xfrm(1, 2, 3, 4)));
  const auto facts = [&](std::size_t i) { return pptx_shape_facts_at(s.slide, s.package, i); };
  const ShapeFacts title = facts(0);
  EXPECT_EQ(title.frame, (ShapeFrame{100, 200, 300, 400}));
  EXPECT_TRUE(title.frame_from_layout);
  // Sizes in the markup are hundredths of a point, so the layout's 2000 reads as 20.0.
  EXPECT_EQ(facts(1).default_size_pt, 20.0);
  // No layout placeholder has the type pic or the idx 9, so there is nothing to inherit. The frame
  // stays empty, and the flag must not claim that it came from the layout.
  EXPECT_EQ(facts(2).frame, std::nullopt);
  EXPECT_FALSE(facts(2).frame_from_layout);
  // A shape with its own xfrm keeps it, and the flag stays off although a frame is present.
  EXPECT_FALSE(facts(3).frame_from_layout);
  EXPECT_EQ(facts(3).kind, "shape");

  // The master's body style says 28 pt and its title style 44 pt. The expected 20 pt shows that a
  // size found in the layout wins over both.
  SlideUnderEdit styled(placeholder(2, "B", "body", "7"), "", "",
                        "<p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz=\"4400\"/></a:lvl1pPr></p:titleStyle>"
                        "<p:bodyStyle><a:lvl1pPr><a:defRPr sz=\"2800\"/></a:lvl1pPr></p:bodyStyle></p:txStyles>");
  // The layout's body placeholder has idx 1, so idx 7 matches it only by type.
  EXPECT_EQ(pptx_shape_facts_at(styled.slide, styled.package, 0).default_size_pt, 20.0);
  // A subtitle whose layout has none takes the layout's body, as the slide is drawn; a date
  // whose layout and master have none takes the master's other-text style.
  SlideUnderEdit by_master(placeholder(2, "S", "subTitle", "7") + placeholder(3, "D", "dt", "10"), "", "",
                           "<p:txStyles><p:bodyStyle><a:lvl1pPr><a:defRPr sz=\"2800\"/></a:lvl1pPr></p:bodyStyle>"
                           "<p:otherStyle><a:lvl1pPr><a:defRPr sz=\"1200\"/></a:lvl1pPr></p:otherStyle></p:txStyles>");
  // The master's 28 pt body style is there to be passed over, as the layout's body is asked first.
  // For the date no layout or master placeholder fits, so 1200 in the other-text style gives 12.0.
  EXPECT_EQ(pptx_shape_facts_at(by_master.slide, by_master.package, 0).default_size_pt, 20.0);
  EXPECT_EQ(pptx_shape_facts_at(by_master.slide, by_master.package, 1).default_size_pt, 12.0);
}

// Angles are stored in 60000ths of a degree after being brought into one turn: -90 becomes 270,
// and 270 × 60000 is 16200000, while 30.5 gives 1830000. An angle of 0, a full turn and a value
// that is not a number all leave the attribute out.
TEST(EditorShapeWorkers, RotatesByWholeTurns) {
  const std::pair<double, std::string_view> cases[] = {
      {-90, " rot=\"16200000\""}, {360, ""}, {0, ""}, {30.5, " rot=\"1830000\""}, {std::nan(""), ""}};
  for (const auto& [degrees, attr] : cases) {
    SlideUnderEdit s(picture(2, "P", ""));
    ASSERT_TRUE(pptx_rotate_shape(s.slide, 0, degrees));
    // The picture starts without an xfrm, so one is created even when no angle is written. It has
    // to come before a:prstGeom, as the schema fixes the order of children in p:spPr.
    EXPECT_EQ(written(*s.at(0).child("spPr")),
              fmt::format("<p:spPr><a:xfrm{}/><a:prstGeom prst=\"rect\"/></p:spPr>", attr))
        << degrees;
  }
  SlideUnderEdit group("<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"2\" name=\"G\"/></p:nvGrpSpPr><p:grpSpPr/></p:grpSp>");
  EXPECT_EQ(pptx_rotate_shape(group.slide, 0, 10).error(), "only shapes, pictures and connectors can be rotated.");
}

TEST(EditorShapeWorkers, ZOrderMovesAmongTopLevelShapesOnly) {
  // The tree holds two property elements before the shapes and an extLst after them. A is
  // therefore child 2 and C child 4, and no move may carry a shape past either end of the shape
  // run.
  const std::string tree = "<p:nvGrpSpPr/><p:grpSpPr/>" + shape(2, "A") + shape(3, "B") + shape(4, "C") + "<p:extLst/>";
  const std::pair<slides::ZOrderTarget, std::string_view> cases[] = {
      {slides::ZOrderTarget::forward, "nvGrpSpPr grpSpPr B A C extLst "},
      {slides::ZOrderTarget::backward, "nvGrpSpPr grpSpPr A B C extLst "},
      {slides::ZOrderTarget::front, "nvGrpSpPr grpSpPr B C A extLst "},
  };
  // Each case gets a fresh slide, since a move changes the indexes. Sending A backward when it is
  // already the lowest shape succeeds and changes nothing.
  for (const auto& [to, order] : cases) {
    SlideUnderEdit s(tree);
    ASSERT_TRUE(pptx_z_order_shape(s.slide, 2, to));
    EXPECT_EQ(s.tree_names(), order);
  }
  SlideUnderEdit s(tree);
  ASSERT_TRUE(pptx_z_order_shape(s.slide, 4, slides::ZOrderTarget::back));
  // The back is the place right after grpSpPr, not child 0.
  EXPECT_EQ(s.tree_names(), "nvGrpSpPr grpSpPr C A B extLst ");
  // Child 0 is nvGrpSpPr, a valid index in the tree but not a shape, so it is refused.
  EXPECT_EQ(pptx_z_order_shape(s.slide, 0, slides::ZOrderTarget::back).error(), "not a shape");
}

TEST(EditorShapeWorkers, FillAndLine) {
  SlideUnderEdit s(shape(2, "A", "", "", "<a:solidFill/><a:ln w=\"1\"><a:prstDash val=\"dash\"/></a:ln><a:effectLst/>"));
  ASSERT_TRUE(s.run(R"({"op":"set_fill","shape":"A","fill":"none","line":{"width":2,"color":"FF0000"}})"));
  // The new fill takes the old one's place, and the new line keeps nothing of the old: the dash is
  // gone. Two points at 12700 EMU each make w 25400. The a:effectLst is left alone and still
  // follows the line.
  EXPECT_EQ(written(*s.at(0).child("spPr")),
            "<p:spPr><a:noFill/><a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln>"
            "<a:effectLst/></p:spPr>");
  // The width must be a number here, although positions elsewhere accept strings with units such
  // as "1in".
  EXPECT_EQ(s.message(R"({"op":"set_fill","shape":"A","line":{"width":"2pt"}})"), "line.width must be points");
  // A line given as a plain string is read as its color.
  EXPECT_EQ(s.message(R"({"op":"set_fill","shape":"A","line":"red"})"), "color \"red\" must be a hex color like #1B7A6E");
  // Three-digit hex colors are accepted, as are colors without the leading #, like the one above.
  EXPECT_EQ(s.message(R"({"op":"set_fill","shape":"A","fill":"#abc"})"), "styled \"A\"");
  // A group keeps its properties in p:grpSpPr, so there is no p:spPr to put a fill into.
  SlideUnderEdit group("<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"2\" name=\"G\"/></p:nvGrpSpPr><p:grpSpPr/></p:grpSp>");
  EXPECT_EQ(group.message(R"({"op":"set_fill","shape":"G","fill":"none"})"), "this shape has no fill (no p:spPr).");
}

TEST(EditorShapeWorkers, TextGoesOnlyIntoShapes) {
  SlideUnderEdit s(picture(2, "P", "") + shape(3, "S", "", "", "") + "<p:extLst/>");
  EXPECT_EQ(s.message(R"({"op":"set_text","shape":"P","text":"x"})"),
            "only text boxes, shapes and placeholders hold text; this is a picture.");
  // The \n is a JSON escape, so the text reaches the op as two lines, and each line becomes a
  // paragraph. The shape has no p:txBody yet, which means that the whole body, with its a:bodyPr
  // and a:lstStyle, must be created.
  EXPECT_EQ(s.message(R"({"op":"set_text","shape":"S","text":"a\nb"})"), "set the text of \"S\" (2 paragraphs)");
  EXPECT_EQ(written(*s.at(1).child("txBody")),
            "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>a</a:t></a:r></a:p>"
            "<a:p><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>b</a:t></a:r></a:p></p:txBody>");
}

TEST(EditorShapeWorkers, MovesShapesTablesAndGroups) {
  // Each kind of child keeps its position somewhere else: a shape in p:spPr, a table in a p:xfrm
  // directly below the frame, a group in p:grpSpPr. The last two children have no place the mover
  // accepts.
  SlideUnderEdit s(
      shape(2, "S") +
      "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"3\" name=\"T\"/></p:nvGraphicFramePr><p:xfrm><a:off x=\"1\" "
      "y=\"1\"/><a:ext cx=\"1\" cy=\"1\"/></p:xfrm><a:graphic/></p:graphicFrame>"
      "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"4\" name=\"G\"/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
      "<a:ext cx=\"10\" cy=\"10\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"10\" cy=\"10\"/></a:xfrm></p:grpSpPr></p:grpSp>"
      "<mc:AlternateContent xmlns:mc=\"mc\"><mc:Choice><p:sp/></mc:Choice></mc:AlternateContent><p:contentPart/>");
  // A negative size is cut to 0, since the format allows no negative extent. The offset is written
  // as given.
  ASSERT_TRUE(pptx_move_shape(s.slide, 0, ShapeFrame{5, 6, -7, 8}));
  EXPECT_EQ(written(*s.at(0).child("spPr")), "<p:spPr><a:xfrm><a:off x=\"5\" y=\"6\"/><a:ext cx=\"0\" cy=\"8\"/></a:xfrm></p:spPr>");
  ASSERT_TRUE(pptx_move_shape(s.slide, 1, ShapeFrame{5, 6, 7, 8}));
  EXPECT_EQ(written(*s.at(1).child("xfrm")), "<p:xfrm><a:off x=\"5\" y=\"6\"/><a:ext cx=\"7\" cy=\"8\"/></p:xfrm>");
  // Only the outer off and ext change. The child space stays 10 × 10, so an outer size of 20 × 20
  // draws the group's members twice as large without touching any of them.
  ASSERT_TRUE(pptx_move_shape(s.slide, 2, ShapeFrame{5, 6, 20, 20}));
  EXPECT_EQ(written(*s.at(2).child("grpSpPr")),
            "<p:grpSpPr><a:xfrm><a:off x=\"5\" y=\"6\"/><a:ext cx=\"20\" cy=\"20\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt "
            "cx=\"10\" cy=\"10\"/></a:xfrm></p:grpSpPr>");
  EXPECT_EQ(pptx_move_shape(s.slide, 3, ShapeFrame{}).error(),
            "this shape is wrapped in mc:AlternateContent (an add-in or newer object); moving it is not supported.");
  EXPECT_EQ(pptx_move_shape(s.slide, 4, ShapeFrame{}).error(), "a contentPart cannot be moved.");
}

TEST(EditorShapeOps, MovesAndAligns) {
  // Frames in the markup are in EMU while a bare number in an op is in pixels, 9525 EMU each.
  // Values such as 20 or 100 EMU therefore print as 0.0 px.
  SlideUnderEdit s(shape(2, "A", xfrm(10, 20, 1828800, 100)) + shape(3, "B", xfrm(0, 0, 200, 50)) +
                   placeholder(4, "T", "title", "") + picture(5, "P", xfrm(0, 0, 100, 100)));
  // Only x is given, so the other three values are kept: the width 1828800 / 9525 is the 192.0 px
  // in the message.
  EXPECT_EQ(s.message(R"({"op":"move","shape":"A","x":1})"), "moved \"A\" to x 1.0 y 0.0 w 192.0 h 0.0 px");
  // A percentage is taken from the slide, not from the shape: half of 1280 px is 640.
  EXPECT_EQ(s.message(R"({"op":"resize","shape":"A","width":"50%"})"), "moved \"A\" to x 1.0 y 0.0 w 640.0 h 0.0 px");
  EXPECT_EQ(s.message(R"({"op":"move","shape":"A","height":0})"), "width and height must be positive.");
  // A placeholder starts from its layout frame and gets its own xfrm.
  EXPECT_EQ(s.message(R"({"op":"move","shape":"title","y":"1in"})"), "moved \"T\" to x 0.0 y 96.0 w 0.0 h 0.0 px");
  // The y of 1 inch is 914400 EMU, and the other three values are copied unchanged from the
  // layout's title frame. The message shows them as 0.0 only because they are so small.
  EXPECT_EQ(written(*s.at(2).child("spPr")),
            "<p:spPr><a:xfrm><a:off x=\"100\" y=\"914400\"/><a:ext cx=\"300\" cy=\"400\"/></a:xfrm></p:spPr>");

  // Puts back the width that the resize above changed, because the expected x below depends on it.
  ASSERT_TRUE(s.run(R"({"op":"move","shape":"A","width":"1828800emu"})"));
  // Leaving out relative_to means the same as "slide". With a margin of 457200 EMU, x is 12192000
  // - 1828800 - 457200 = 9906000, and aligning again gives the same place.
  for (std::string_view relative : {"", R"(,"relative_to":"slide")"}) {
    EXPECT_EQ(s.message(fmt::format(R"({{"op":"align","shape":"A","horizontal":"right","margin":"0.5in"{}}})", relative)),
              "aligned \"A\" right");
    EXPECT_EQ(s.at(0).child("spPr")->child("xfrm")->child("off")->attr("x"), "9906000");
  }
  EXPECT_EQ(s.message(R"({"op":"align","shapes":["A","B"],"horizontal":"center","vertical":"bottom","relative_to":"P"})"),
            "aligned \"A\", \"B\" center bottom");
  // B is 200 wide and P is 100 wide at 0, so centering gives (100 - 200) / 2 = -50. A shape may
  // stick out of its reference. Bottom alignment gives 100 - 50 = 50.
  EXPECT_EQ(s.at(1).child("spPr")->child("xfrm")->child("off")->attr("x"), "-50");
  EXPECT_EQ(s.at(1).child("spPr")->child("xfrm")->child("off")->attr("y"), "50");

  // Pictures: a move of x and y is no resize; a width change counts once.
  EXPECT_TRUE(s.run(R"({"op":"move","shape":"P","x":5,"y":5})"));
  EXPECT_TRUE(s.resized.empty());
  EXPECT_TRUE(s.run(R"({"op":"move","shape":"P","width":5})"));
  EXPECT_TRUE(s.run(R"({"op":"move","shape":"P","width":6})"));
  // The record pairs the slide id with the shape id. The second width change finds the pair
  // already there and adds no other.
  EXPECT_EQ(s.resized, (std::vector<ResizedPicture>{{256, 5}}));

  // The layout has no match for this placeholder, so neither the slide nor the layout gives it a
  // frame, and a partial move has nothing to complete itself from.
  SlideUnderEdit frameless(placeholder(2, "Free", "pic", "9"));
  EXPECT_EQ(frameless.message(R"({"op":"move","shape":"Free","x":1})"),
            "the shape has no position to start from; give x, y, width and height.");
  EXPECT_EQ(frameless.message(R"({"op":"align","shape":"Free","vertical":"top"})"), "\"Free\" has no position.");
}

TEST(EditorShapeOps, AddsTextBoxesAndShapesWithTheirDefaults) {
  SlideUnderEdit s(shape(2, "A") + shape(3, "B") + shape(7, "C"));
  // The largest id is 7, so the box gets 8. The number in its name is the id less one, not a count
  // of shapes. Its default frame starts a tenth into the slide each way and is 80 % of the slide
  // wide and an eighth of it high: 720 / 8 = 90 px.
  EXPECT_EQ(s.message(R"({"op":"add_text_box","text":"Hi","autofit":"none"})"),
            R"({"added":"text_box","frame_px":{"height":90.0,"width":1024.0,"x":128.0,"y":72.0},"name":"TextBox 7","shape_id":8})");
  EXPECT_EQ(written(*s.at(3).child("spPr")->child("xfrm")),
            "<a:xfrm><a:off x=\"1219200\" y=\"685800\"/><a:ext cx=\"9753600\" cy=\"857250\"/></a:xfrm>");
  EXPECT_EQ(written(*s.at(3).child("txBody")),
            "<p:txBody><a:bodyPr wrap=\"square\" rtlCol=\"0\"><a:noAutofit/></a:bodyPr><a:lstStyle/><a:p><a:r><a:rPr "
            "lang=\"en-US\" dirty=\"0\"/><a:t>Hi</a:t></a:r></a:p></p:txBody>");
  // Text settings without paragraphs are not applied to a new box.
  ASSERT_TRUE(s.run(R"({"op":"add_text_box","autofit":"none","name":"Empty"})"));
  EXPECT_EQ(s.shape_xml("Empty").find("noAutofit"), std::string::npos);

  // A new shape takes a quarter of the slide each way and sits in its center: (1280 - 320) / 2 =
  // 480 and (720 - 180) / 2 = 270. The geometry matches in any case but is reported and written in
  // its own spelling.
  EXPECT_EQ(s.message(R"({"op":"add_shape","geometry":"ELLIPSE","fill":"#FF0000"})"),
            R"({"added":"shape","frame_px":{"height":180.0,"width":320.0,"x":480.0,"y":270.0},"geometry":"ellipse","name":"ellipse 9","shape_id":10})");
  EXPECT_EQ(written(*s.at(5).child("spPr")),
            "<p:spPr><a:xfrm><a:off x=\"4572000\" y=\"2571750\"/><a:ext cx=\"3048000\" cy=\"1714500\"/></a:xfrm>"
            "<a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
            "</p:spPr>");
  // The 29 characters cover just the start of a success message. The point is that an x left of
  // the slide is accepted.
  EXPECT_EQ(s.message(R"({"op":"add_shape","geometry":"Heart","x":"-1in","text":"L"})").substr(0, 29), R"({"added":"shape","frame_px":{)");
  // Text in a new shape is centered, unlike the text box above, whose paragraph has no a:pPr.
  EXPECT_NE(s.shape_xml("heart 10").find("<a:pPr algn=\"ctr\"/><a:r>"), std::string::npos);
  EXPECT_TRUE(s.message(R"({"op":"add_shape","geometry":"star"})").starts_with("geometry \"star\" is not one of rect,"));
}

TEST(EditorShapeOps, PicturesKeepTheirAspectAndOddFilesAreRefused) {
  // The process id keeps test runs at the same time from sharing a directory.
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("editor-pictures-{}", ::getpid());
  std::filesystem::create_directories(dir);
  // These 24 bytes are the PNG signature and just enough of the header chunk to hold the size:
  // big-endian width at bytes 16 to 19, height at 20 to 23. Only the low two bytes of each are set
  // below, 0x0190 = 400 and 0x00C8 = 200.
  std::string png = "\x89PNG\r\n\x1a\n" + std::string(16, '\0');
  png[18] = 0x01, png[19] = 0x90, png[22] = 0x00, png[23] = 0xC8;  // 400 × 200
  std::ofstream(dir / "chart.PNG", std::ios::binary) << png;
  std::ofstream(dir / "photo.JPG", std::ios::binary) << "not really a jpeg";
  ::mkfifo((dir / "pipe.png").c_str(), 0600);

  SlideUnderEdit s("");
  // The missing height follows from the 2:1 aspect, 200 / 2 = 100, and the picture is centered:
  // (1280 - 200) / 2 = 540 and (720 - 100) / 2 = 310.
  EXPECT_EQ(s.message(fmt::format(R"({{"op":"add_picture","path":"{}","width":200}})", (dir / "chart.PNG").string())),
            R"({"added":"picture","frame_px":{"height":100.0,"width":200.0,"x":540.0,"y":310.0},"name":"Picture 1","shape_id":2})");
  // The file goes into the package byte for byte, with its extension in lower case.
  EXPECT_EQ(part_text(s.package, "ppt/media/image1.png"), png);
  EXPECT_TRUE(s.run(fmt::format(R"({{"op":"add_picture","path":"{}","description":"A & B"}})", (dir / "photo.JPG").string())));
  // The number starts at 1 again although image1.png exists, since the extension makes the part
  // name different.
  EXPECT_EQ(part_text(s.package, "ppt/media/image1.jpg"), "not really a jpeg");
  EXPECT_NE(s.shape_xml("Picture 2").find("descr=\"A &amp; B\""), std::string::npos);
  // Without a size the picture is half the slide each way (its header did not read) and centred.
  EXPECT_NE(s.shape_xml("Picture 2").find("<a:off x=\"3048000\" y=\"1714500\"/><a:ext cx=\"6096000\" cy=\"3429000\"/>"),
            std::string::npos);

  // This slide is 200 px square, smaller than the 400 × 200 picture. The picture shrinks to the
  // slide's width and keeps its aspect, so it is 952500 high and starts at (1905000 - 952500) / 2
  // = 476250.
  SlideUnderEdit small("", "<p:sldSz cx=\"1905000\" cy=\"1905000\"/>");
  ASSERT_TRUE(small.run(fmt::format(R"({{"op":"add_picture","path":"{}"}})", (dir / "chart.PNG").string())));
  EXPECT_NE(small.shape_xml("Picture 1").find("<a:off x=\"0\" y=\"476250\"/><a:ext cx=\"1905000\" cy=\"952500\"/>"),
            std::string::npos);

  // Opening a pipe that nobody writes to would block, so the kind of file has to be checked before
  // it is opened. Without that check this test would hang instead of failing.
  EXPECT_EQ(s.message(fmt::format(R"({{"op":"add_picture","path":"{}"}})", (dir / "pipe.png").string())),
            fmt::format("could not read {}: not a regular file", (dir / "pipe.png").string()));
  EXPECT_EQ(s.message(fmt::format(R"({{"op":"add_picture","path":"{}"}})", dir.string())),
            fmt::format("could not read {}: not a regular file", dir.string()));
  // The rest of the message is the system's own text, so only its start is compared.
  EXPECT_TRUE(s.message(R"({"op":"add_picture","path":"/nonexistent/x.png"})").starts_with("could not read /nonexistent/x.png: "));
  // A sparse file above the media part limit is refused before it is read.
  std::ofstream(dir / "huge.png", std::ios::binary) << png;
  // One byte above the limit is enough to be refused. The file begins like the good PNG, which
  // leaves its size as the only reason.
  std::filesystem::resize_file(dir / "huge.png", kMaxPictureFileBytes + 1);
  EXPECT_EQ(s.message(fmt::format(R"({{"op":"add_picture","path":"{}"}})", (dir / "huge.png").string())),
            fmt::format("could not read {}: the file is larger than 512 MB", (dir / "huge.png").string()));
  std::filesystem::remove_all(dir);
}

TEST(EditorShapeOps, ChartStandInsAndTheRest) {
  SlideUnderEdit s(shape(2, "A", xfrm(0, 0, 10, 10)) + placeholder(7, "Content", "", "1", xfrm(11, 12, 13, 14)) +
                   shape(5, "B", xfrm(0, 0, 10, 10)));
  const std::string chart = R"({"title":"Sales","seriesData":[]})";
  // The default chart frame is three quarters of the slide each way, centered: 960 × 540 px at
  // 160, 90. The chart's title is returned in the message and also becomes the alternative text
  // checked below.
  EXPECT_EQ(s.message(fmt::format(R"({{"op":"insert_chart","chart_data":{}}})", chart)),
            R"({"added":"chart","frame_px":{"height":540.0,"width":960.0,"x":160.0,"y":90.0},"name":"Halvestrom Chart 7","shape_id":8,"title":"Sales"})");
  EXPECT_NE(s.shape_xml("Halvestrom Chart 7").find("<a:off x=\"1524000\" y=\"857250\"/><a:ext cx=\"9144000\" cy=\"5143500\"/>"),
            std::string::npos);
  EXPECT_NE(s.shape_xml("Halvestrom Chart 7").find("descr=\"Sales\""), std::string::npos);
  // On the slide a chart is a picture backed by a one-pixel PNG. The data itself travels
  // separately, in the charts list.
  EXPECT_EQ(part_text(s.package, "ppt/media/halvestrom1.png"), png_one_pixel());
  // A canvas sets the aspect; the width is capped at 80 % of the slide.
  EXPECT_TRUE(s.run(R"({"op":"insert_chart","chart_data":{"canvas":{"width":2000,"height":500}},"name":"Wide"})"));
  // The canvas of 2000 × 500 is wider than the slide, so the width becomes 80 % of 12192000 =
  // 9753600, and the 4:1 aspect gives the height 2438400.
  EXPECT_NE(s.shape_xml("Wide").find("<a:ext cx=\"9753600\" cy=\"2438400\"/>"), std::string::npos);
  // Replacing a placeholder takes its place in the drawing order and its frame.
  EXPECT_EQ(s.message(R"({"op":"insert_chart","chart_data":{},"replace":"body","name":"C"})"),
            R"({"added":"chart","frame_px":{"height":0.0,"width":0.0,"x":0.0,"y":0.0},"name":"C","replaced":"Content","shape_id":10})");
  // C stands where Content stood, between A and B, while the charts without "replace" were added
  // at the end. It has the new id 10 and does not take over the placeholder's 7.
  EXPECT_EQ(s.tree_names(), "A C B Halvestrom Chart 7 Wide ");
  ASSERT_EQ(s.charts.size(), 3u);
  EXPECT_EQ(s.charts[0].shape_id, 8u);
  EXPECT_EQ(s.charts[0].slide_id, 256u);
  // Compared as parsed JSON, so the data must be kept whole, including the empty seriesData.
  EXPECT_EQ(s.charts[0].chart_data, base::json::parse(chart).value());

  // The message repeats the angle as it was asked for, while the attribute holds it within one
  // turn: 450 - 360 = 90, times 60000 is 5400000.
  EXPECT_EQ(s.message(R"({"op":"rotate","shape":"A","degrees":450})"), "rotated \"A\" to 450\u00B0");
  EXPECT_EQ(s.at(0).child("spPr")->child("xfrm")->attr("rot"), "5400000");
  EXPECT_EQ(s.message(R"({"op":"rotate","shape":"A","degrees":30.5})"), "rotated \"A\" to 30.5\u00B0");
  // With only a description the name stays, so the next op can still find the shape as "A". After
  // the second rename it answers to "Z".
  EXPECT_EQ(s.message(R"({"op":"rename","shape":"A","description":"alt"})"), "renamed \"A\"");
  EXPECT_EQ(s.message(R"({"op":"rename","shape":"A","name":"Z"})"), "renamed \"A\" to \"Z\"");
  EXPECT_EQ(s.message(R"({"op":"z_order","shape":"Z","to":"front"})"), "sent \"Z\" front");
  EXPECT_EQ(s.message(R"({"op":"delete","shape":5})"), "deleted \"B\" (shape 5)");
  // The last position of Z shows that the move to the front took effect, and B is gone after being
  // deleted by its id.
  EXPECT_EQ(s.tree_names(), "C Halvestrom Chart 7 Wide Z ");
  // Both ops parse, as the missing "parse: " prefix shows, and are refused only when they are
  // applied to this kind of deck.
  EXPECT_EQ(s.message(R"({"op":"set_notes","text":"n"})"), "set_notes works on Google Slides decks only for now.");
  EXPECT_EQ(s.message(R"({"op":"set_cell","shape":"C","row":0,"column":0,"text":"n"})"),
            "set_cell works on Google Slides decks only for now.");
}

}  // namespace editor_shape_ops_test
}  // namespace pelnor::office
