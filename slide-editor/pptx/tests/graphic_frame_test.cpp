// Graphic frames: tables, object frames with their labels, previews (pictures and
// legacy drawings) and related parts.
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/read/shapes/shape_tree.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace {

// Holds the opening tag only; each use appends its Relationship elements and the closing tag.
const std::string kRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// An in-memory package plus the context of one slide, so the shape tree reader runs without a full
// presentation. `ctx` points at the `package` member, so a Fixture must stay where it was built: a
// copy would still point into the first one.
struct Fixture {
  OpcPackage package;
  ReadContext ctx;
  // The relationships the frames refer to by id, followed by the namespace declaration that kept
  // XML picks up as xmlns:a="urn:a".
  PartContext part{"ppt/slides/slide1.xml",
                   {{"rId1", "image", "t/image", "../media/image1.png", "ppt/media/image1.png", false},
                    {"rId9", "package", "t/package", "../embeddings/sheet.xlsx", "ppt/embeddings/sheet.xlsx", false},
                    {"rId10", "image", "t/image", "../media/image2.emf", "ppt/media/image2.emf", false},
                    {"rId11", "oleObject", "t/oleObject", "../embeddings/obj.bin", "ppt/embeddings/obj.bin", false},
                    {"rId12", "vmlDrawing", "t/vmlDrawing", "../drawings/vml1.vml", "ppt/drawings/vml1.vml", false}},
                   {{"xmlns:a", "urn:a"}}};
  // obj.bin gets a relationships part of its own and sheet.xlsx gets none, which decides whether a
  // frame records them. The legacy drawing also has its own ids: its rId1 is image3.png, whereas
  // the slide's rId1 is image1.png.
  Fixture() {
    package.add("ppt/media/image1.png", {1});
    package.add("ppt/media/image2.emf", {2});
    package.add("ppt/media/image3.png", {3});
    package.add("ppt/media/image4.png", {4});
    package.add("ppt/embeddings/sheet.xlsx", {'P', 'K'});
    package.add("ppt/embeddings/obj.bin", {0});
    package.add("ppt/embeddings/_rels/obj.bin.rels",
                fixture::bytes(kRels + "<Relationship Id=\"r\" Type=\"t/x\" Target=\"x.bin\"/></Relationships>"));
    package.add("ppt/drawings/vml1.vml",
                fixture::bytes("<xml xmlns:v=\"urn:v\" xmlns:o=\"urn:o\"><v:shape id=\"_x0000_s1025\"><v:imagedata "
                               "o:relid=\"rId1\"/></v:shape><v:shape id=\"_x0000_s1025\"><v:imagedata o:relid=\"rId2\"/>"
                               "</v:shape><v:shape id=\"s2\"><v:imagedata r:id=\"rId2\" xmlns:r=\"urn:r\"/></v:shape>"
                               "<v:shape id=\"Object_x0020_2\" o:spid=\"_x0000_s1026\"><v:imagedata o:relid=\"rId2\"/>"
                               "</v:shape></xml>"));
    package.add("ppt/drawings/_rels/vml1.vml.rels",
                fixture::bytes(kRels + "<Relationship Id=\"rId1\" Type=\"t/image\" Target=\"../media/image3.png\"/>"
                                       "<Relationship Id=\"rId2\" Type=\"t/image\" Target=\"../media/image4.png\"/>"
                                       "</Relationships>"));
    ctx.package = &package;
  }
  // Reads frames as children of one p:spTree at depth 0. The tree state is new on each call, but
  // `ctx` lives on, so media indexes and the legacy drawing cache can be checked afterwards.
  std::vector<model::Shape> read(const std::string& frames) {
    auto tree = pptx_xml_parse(std::string("<p:spTree") + fixture::kNs + ">" + frames + "</p:spTree>");
    EXPECT_TRUE(tree);
    ShapeTreeState state;
    return pptx_read_shape_tree(ctx, part, state, *tree, 0);
  }
  // Indexes are given out during reading, so call this after read(). at() throws for a part that
  // was not taken up, which makes the lookup a check too.
  uint32_t media(std::string_view name) const { return ctx.media_index.at(std::string(name)); }
};

// Without `xfrm` the frame has no position; `data` goes verbatim inside a:graphicData.
std::string frame(const std::string& uri, const std::string& data, const std::string& xfrm = "") {
  return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"7\" name=\"f\"/></p:nvGraphicFramePr>" + xfrm +
         "<a:graphic><a:graphicData uri=\"" + uri + "\">" + data + "</a:graphicData></a:graphic></p:graphicFrame>";
}

// The result refers into `s`, or to a shared empty object when the shape is of another kind; in
// that case the failure is recorded and the remaining checks still run.
const model::ObjectFrame& object(const model::Shape& s) {
  static const model::ObjectFrame none;
  const auto* o = std::get_if<model::ObjectFrame>(&s.kind);
  EXPECT_TRUE(o) << s.name;
  return o ? *o : none;
}

TEST(GraphicFrames, TablesAndLabels) {
  Fixture f;
  const std::string table_uri = "http://schemas.openxmlformats.org/drawingml/2006/table";
  const std::string chart_uri = "http://schemas.openxmlformats.org/drawingml/2006/chart";
  // In order: a table uri without a table, a chart uri with one, a chart with an unknown
  // relationship, a diagram, an unrecognised uri, and a frame with no a:graphicData at all.
  const auto shapes = f.read(
      frame(table_uri, "<a:other/>") + frame(chart_uri, "<x/><a:tbl><a:tr><a:tc/></a:tr></a:tbl>",
                                             "<p:xfrm><a:off x=\"12700\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></p:xfrm>") +
      frame(chart_uri, "<c:chart xmlns:c=\"urn:c\" r:id=\"rId99\"/>") +
      frame("http://schemas.openxmlformats.org/drawingml/2006/diagram", "") + frame("plain", "") +
      "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"8\" name=\"g\"/></p:nvGraphicFramePr>"
      "<p:x><a:blip r:embed=\"rId1\"/></p:x></p:graphicFrame>");
  ASSERT_EQ(shapes.size(), 6u);
  EXPECT_EQ(object(shapes[0]).label, "table");
  // The kept fragment gains xmlns:a after its own attributes, so it can be parsed apart from the
  // slide.
  EXPECT_EQ(object(shapes[0]).xml, "<a:graphicData uri=\"" + table_uri + "\" xmlns:a=\"urn:a\"><a:other/></a:graphicData>");
  // The a:tbl found inside decides, not the uri: this frame claims to be a chart.
  const auto* table = std::get_if<model::TableShape>(&shapes[1].kind);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->table.rows.size(), 1u);
  ASSERT_TRUE(shapes[1].frame);
  // 12700 EMU make one point.
  EXPECT_EQ(shapes[1].frame->x, 1);
  EXPECT_EQ(object(shapes[2]).label, "Chart");
  // rId99 is not among the slide's relationships, so nothing is recorded for it.
  EXPECT_TRUE(object(shapes[2]).relationships.empty());
  EXPECT_EQ(object(shapes[3]).label, "SmartArt");
  EXPECT_EQ(object(shapes[4]).label, "plain");
  const model::ObjectFrame& bare = object(shapes[5]);
  EXPECT_EQ(bare.label, "");
  EXPECT_EQ(bare.xml, "");
  // The preview is found although the a:blip sits outside any a:graphicData.
  EXPECT_EQ(bare.fallback_picture, f.media("ppt/media/image1.png"));
  // The slide does have a legacy drawing, but no frame here names a spid, so it was not opened.
  EXPECT_TRUE(f.ctx.vml_cache.empty());
}

TEST(GraphicFrames, OleObjectsPreviewsAndRelationships) {
  Fixture f;
  const std::string ole_uri = "http://schemas.openxmlformats.org/presentationml/2006/ole";
  const auto shapes = f.read(
      // Embedding and preview picture: both relationships, in byte order of their ids.
      frame(ole_uri, "<p:oleObj progId=\"Excel.Sheet.12\" name=\"n\" r:id=\"rId9\"><p:embed/><p:pic><p:blipFill>"
                     "<a:blip r:embed=\"rId10\"/></p:blipFill></p:pic></p:oleObj>") +
      // No picture: the legacy drawing's image for the shape id, the first of two with that id.
      frame(ole_uri, "<p:oleObj name=\"Doc\" spid=\"_x0000_s1025\" r:id=\"rId11\"/>") +
      frame(ole_uri, "<p:oleObj spid=\"s2\"/>") + frame(ole_uri, "<p:oleObj spid=\"nope\" progId=\"\"/>") +
      // A shape named by its id and numbered by its o:spid: the spid names the number only.
      frame(ole_uri, "<p:oleObj spid=\"_x0000_s1026\"/>") + frame(ole_uri, "<p:oleObj spid=\"Object_x0020_2\"/>"));
  ASSERT_EQ(shapes.size(), 6u);
  const model::ObjectFrame& sheet = object(shapes[0]);
  // progId wins over the name "n".
  EXPECT_EQ(sheet.label, "Excel.Sheet.12");
  EXPECT_EQ(sheet.fallback_picture, f.media("ppt/media/image2.emf"));
  ASSERT_EQ(sheet.relationships.size(), 2u);
  // "rId10" comes first because the bytes are compared and '1' is below '9'. The target stays as
  // written in the relationship, and the part itself is given as a media index.
  EXPECT_EQ(sheet.relationships[0], (model::ObjectRelationship{"rId10", "../media/image2.emf", f.media("ppt/media/image2.emf")}));
  EXPECT_EQ(sheet.relationships[1],
            (model::ObjectRelationship{"rId9", "../embeddings/sheet.xlsx", f.media("ppt/embeddings/sheet.xlsx")}));

  const model::ObjectFrame& doc = object(shapes[1]);
  EXPECT_EQ(doc.label, "Doc");
  // rId1 is resolved against the drawing's relationships, giving image3.png; the slide's rId1
  // would give image1.png, and the second shape with this id image4.png.
  EXPECT_EQ(doc.fallback_picture, f.media("ppt/media/image3.png"));
  EXPECT_TRUE(doc.relationships.empty());  // the embedded part has relationships of its own
  EXPECT_FALSE(doc.xml.empty());
  // With neither progId nor name, the label falls back to "Object".
  EXPECT_EQ(object(shapes[2]).label, "Object");
  // This v:imagedata names its picture with r:id instead of o:relid; both forms must work.
  EXPECT_EQ(object(shapes[2]).fallback_picture, f.media("ppt/media/image4.png"));
  // progId is present but empty, and it is used as it is: the fallback is for a missing attribute.
  EXPECT_EQ(object(shapes[3]).label, "");
  EXPECT_FALSE(object(shapes[3]).fallback_picture);
  EXPECT_EQ(object(shapes[4]).fallback_picture, f.media("ppt/media/image4.png"));
  EXPECT_FALSE(object(shapes[5]).fallback_picture);
  EXPECT_EQ(f.ctx.vml_cache.size(), 1u);  // one legacy drawing, read once
  // Five spids were looked up in one parsed drawing. Its four shapes leave three keys:
  // _x0000_s1025 (shared by two), s2 and _x0000_s1026.
  EXPECT_EQ(f.ctx.vml_cache.begin()->second.size(), 3u);
}

}  // namespace
}  // namespace quarvelin::pptx
