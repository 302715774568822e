// Diagrams: the text outline of a data model, the layout, style and colour classes, the
// record with its kept part texts, and the graphic-frame branch that draws a diagram from
// its drawing part.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/read/shapes/shape_tree.h"
#include "slide-editor/pptx/read/smartart/smartart.h"
#include "slide-editor/pptx/tests/corpus_decks.h"
#include "slide-editor/pptx/tests/package_fixture.h"
#include "slide-editor/pptx/tools/presentation_dump.h"

namespace quarvelin::pptx {
namespace smartart_test {

// The leading space lets the string follow an element name directly. It binds dgm, a and r but not
// dsp, so the drawing markup further down declares dsp itself.
const std::string kDgm = " xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\""
                         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                         " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A failure is recorded with the start of the markup, and the caller gets an empty element. EXPECT
// is needed here because a fatal ASSERT only works in a function returning void.
PptxXmlElement parse(const std::string& xml) {
  auto e = pptx_xml_parse(xml);
  EXPECT_TRUE(e) << xml.substr(0, 200);
  return e ? std::move(*e) : PptxXmlElement();
}

// One a:p with a single run per entry. The text goes in unescaped, so an entry must not contain
// markup characters such as < or &.
std::string text_of(const std::vector<std::string>& paragraphs) {
  std::string out = "<dgm:t><a:bodyPr/>";
  for (const auto& p : paragraphs) out += "<a:p><a:r><a:t>" + p + "</a:t></a:r></a:p>";
  return out + "</dgm:t>";
}
// A point; an empty type leaves the attribute out.
std::string pt(const std::string& id, const std::string& type = "", const std::string& inner = "") {
  return "<dgm:pt modelId=\"" + id + "\"" + (type.empty() ? "" : " type=\"" + type + "\"") + ">" + inner + "</dgm:pt>";
}
// The default srcOrd of 0 leaves siblings in a tie unless a test numbers them. An empty type omits
// the attribute, and the reader takes such a connection as parent-of.
std::string cxn(const std::string& src, const std::string& dest, int ord = 0, const std::string& type = "") {
  return "<dgm:cxn modelId=\"c" + src + dest + "\" srcId=\"" + src + "\" destId=\"" + dest + "\" srcOrd=\"" +
         std::to_string(ord) + "\"" + (type.empty() ? "" : " type=\"" + type + "\"") + "/>";
}
// The document point "0" comes first, so tests hang top-level points from it with cxn("0", ...).
// doc_props goes inside that point, and tail after the connection list, which is where kDrawingExt
// belongs. Tests that need the document point elsewhere, or none, write the markup by hand.
std::string data_model(const std::string& points, const std::string& cxns, const std::string& doc_props = "",
                       const std::string& tail = "") {
  return "<dgm:dataModel" + kDgm + "><dgm:ptLst>" + pt("0", "doc", doc_props) + points + "</dgm:ptLst><dgm:cxnLst>" +
         cxns + "</dgm:cxnLst>" + tail + "</dgm:dataModel>";
}
std::vector<std::string> texts(const std::vector<SmartArtPoint>& points) {
  std::vector<std::string> out;
  for (const auto& p : points) out.push_back(p.node.text);
  return out;
}

TEST(SmartArt, OutlineOrderAndLevels) {
  // Untyped points are text points; srcOrd orders the children, document order breaks ties.
  const auto ordered = smartart_read_points(parse(data_model(
      pt("a", "", text_of({"A"})) + pt("b", "", text_of({"B"})) + pt("c", "node", text_of({"C"})),
      cxn("0", "a", 1) + cxn("0", "b", 0) + cxn("0", "c", 0))));
  // b and c tie at srcOrd 0 and keep document order; a, though declared first, comes last with
  // srcOrd 1.
  EXPECT_EQ(texts(ordered), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(ordered[0].model_id, "b");

  // A cycle: each point once, at its first visit.
  const auto cycle = smartart_read_points(parse(
      data_model(pt("a", "", text_of({"A"})) + pt("b", "", text_of({"B"})), cxn("0", "a") + cxn("a", "b") + cxn("b", "a"))));
  // The walk goes 0, a, b, and the connection from b back to a adds nothing. Levels start at 0, so
  // B, one step below A, has level 1.
  ASSERT_EQ(texts(cycle), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(cycle[1].node.level, 1);

  // Depth 12 is level 8.
  std::string chain_points, chain_cxns = cxn("0", "n1");
  for (int i = 1; i <= 12; ++i) {
    chain_points += pt("n" + std::to_string(i));
    if (i > 1) chain_cxns += cxn("n" + std::to_string(i - 1), "n" + std::to_string(i));
  }
  const auto chain = smartart_read_points(parse(data_model(chain_points, chain_cxns)));
  ASSERT_EQ(chain.size(), 12u);
  // Without the cap, index i would have level i. Index 7 lies below the cap, index 8 reaches it,
  // and index 11 is held down from 11 to 8.
  EXPECT_EQ(chain[7].node.level, 7);
  EXPECT_EQ(chain[8].node.level, 8);
  EXPECT_EQ(chain[11].node.level, 8);

  // Only parent-of connections to text points count; unreachable points are left out.
  const auto kinds = smartart_read_points(parse(data_model(
      pt("a", "", text_of({"A"})) + pt("s", "sibTrans") + pt("p", "pres") + pt("x", "", text_of({"X"})) +
          pt("z", "", text_of({"Z"})) + "<dgm:pt type=\"node\"/>",
      cxn("0", "a", 0, "parOf") + cxn("0", "x", 1, "presOf") + cxn("0", "s", 2) + cxn("0", "p", 3))));
  // Only a remains: x hangs on a presOf connection, s and p are connected but have the types
  // sibTrans and pres, z has no connection, and the last point has no modelId.
  EXPECT_EQ(texts(kinds), (std::vector<std::string>{"A"}));

  // Without a document point there is no outline.
  EXPECT_TRUE(smartart_read_points(parse("<dgm:dataModel" + kDgm + "><dgm:ptLst>" + pt("a") +
                                         "</dgm:ptLst><dgm:cxnLst>" + cxn("0", "a") + "</dgm:cxnLst></dgm:dataModel>"))
                  .empty());
}

TEST(SmartArt, PointTextsTitlesAndAssistants) {
  // A title comes from a pres point named titleText whose presAssocID is the node's modelId. Here
  // t1 supplies it for a, while t2 has the near miss "titleTex", so b must stay untitled.
  const auto points = smartart_read_points(parse(data_model(
      pt("a", "", text_of({"First", " ", "Second"})) + pt("b") + pt("c", "asst", text_of({"Helper"})) +
          "<dgm:pt modelId=\"t1\" type=\"pres\"><dgm:prSet presName=\"titleText\" presAssocID=\"a\"/>" +
          text_of({"Heading"}) + "</dgm:pt>" +
          "<dgm:pt modelId=\"t2\" type=\"pres\"><dgm:prSet presName=\"titleTex\" presAssocID=\"b\"/>" +
          text_of({"Nothing"}) + "</dgm:pt>",
      cxn("0", "a", 0) + cxn("0", "b", 1) + cxn("0", "c", 2))));
  ASSERT_EQ(points.size(), 3u);
  // The paragraphs are joined with a space, and the blank one in the middle adds no second space.
  EXPECT_EQ(points[0].node.text, "First Second");
  EXPECT_EQ(points[0].node.title, "Heading");
  EXPECT_EQ(points[1].node.text, "");  // a node without text still stands
  EXPECT_EQ(points[1].node.title, "");
  EXPECT_TRUE(points[2].node.assistant);
  EXPECT_FALSE(points[0].node.assistant);
  EXPECT_FALSE(points[0].node.picture);
}

TEST(SmartArt, PointAndNodeLimits) {
  // 2,500 reachable text points: 2,000 nodes.
  std::string points, cxns;
  // With the document point this makes 2,501 points and 2,500 connections, well under the 8,000
  // read of either, so only the node limit can cut the outline.
  for (int i = 0; i < 2'500; ++i) {
    points += pt("p" + std::to_string(i));
    cxns += cxn("0", "p" + std::to_string(i), i);
  }
  EXPECT_EQ(smartart_read_points(parse(data_model(points, cxns))).size(), kMaxDiagramNodes);

  // A document point past the 8,000 points read is never seen.
  std::string many;
  // Exactly enough points to use up the read limit. In late_doc they push the document point to
  // place 8,001; in early_doc it is first and q1 third, so q1 is still read and becomes the one
  // node.
  for (size_t i = 0; i < kMaxDiagramPoints; ++i) many += pt("q" + std::to_string(i));
  const std::string late_doc = "<dgm:dataModel" + kDgm + "><dgm:ptLst>" + many + pt("0", "doc") + pt("r") +
                               "</dgm:ptLst><dgm:cxnLst>" + cxn("0", "q1") + "</dgm:cxnLst></dgm:dataModel>";
  EXPECT_TRUE(smartart_read_points(parse(late_doc)).empty());
  const std::string early_doc = "<dgm:dataModel" + kDgm + "><dgm:ptLst>" + pt("0", "doc") + many +
                                "</dgm:ptLst><dgm:cxnLst>" + cxn("0", "q1") + "</dgm:cxnLst></dgm:dataModel>";
  EXPECT_EQ(smartart_read_points(parse(early_doc)).size(), 1u);
}

TEST(SmartArt, ConnectionAndPictureScanLimits) {
  // Only the first 8,000 connections are read, whatever their kind.
  std::string cxns;
  // The loop stops one short of the limit, giving 7,999 presOf connections. They create no
  // children yet use up the allowance, so the connection to a is the 8,000th and is read, and the
  // one to b is the 8,001st and is not.
  for (size_t i = 0; i + 1 < kMaxDiagramConnections; ++i) cxns += cxn("0", "a", 0, "presOf");
  cxns += cxn("0", "a") + cxn("0", "b");
  EXPECT_EQ(texts(smartart_read_points(parse(data_model(pt("a", "", text_of({"A"})) + pt("b"), cxns)))),
            (std::vector<std::string>{"A"}));

  // Pictures are looked for in the first 16,000 points only.
  const auto scan = [](size_t fillers) {
    // The picture point stands at place fillers + 3, after the document point, a and the fillers.
    // The fillers are pres points and add no nodes, and a comes early enough for the shorter
    // 8,000-point read to find it.
    std::string points = pt("a");
    for (size_t i = 0; i < fillers; ++i) points += "<dgm:pt modelId=\"f\" type=\"pres\"/>";
    points += "<dgm:pt modelId=\"x\" type=\"pres\"><dgm:prSet presAssocID=\"a\"/><dgm:spPr><a:blipFill>"
              "<a:blip r:embed=\"rId5\"/></a:blipFill></dgm:spPr></dgm:pt>";
    return smartart_picture_refs(parse(data_model(points, cxn("0", "a")))).size();
  };
  EXPECT_EQ(scan(kMaxDiagramPictureScan - 3), 1u);  // doc, a and the fillers before it: 16,000th
  EXPECT_EQ(scan(kMaxDiagramPictureScan - 2), 0u);
}

TEST(SmartArt, PictureReferences) {
  const auto pres = [](const std::string& id, const std::string& assoc, const std::string& rid) {
    return "<dgm:pt modelId=\"" + id + "\" type=\"pres\"><dgm:prSet presAssocID=\"" + assoc +
           "\"/><dgm:spPr><a:blipFill><a:blip r:embed=\"" + rid + "\"/></a:blipFill></dgm:spPr></dgm:pt>";
  };
  const auto refs = smartart_picture_refs(parse(data_model(
      pt("a") + pt("b") + pres("x1", "b", "rId5") + pres("x2", "b", "rId6") + pres("x3", "zz", "rId7") +
          pres("x4", "a", "rId8") + "<dgm:pt modelId=\"x5\"><dgm:prSet presAssocID=\"a\"/></dgm:pt>",
      cxn("0", "a", 0) + cxn("0", "b", 1))));
  // A pair holds a node's index in the outline and a relationship id, in the order the pictures
  // stand in the document. b takes rId5 from x1 and ignores x2, since the first picture wins. x3
  // names no known node and x5 has no picture, so a gets rId8 from x4.
  EXPECT_EQ(refs, (std::vector<std::pair<size_t, std::string>>{{1, "rId5"}, {0, "rId8"}}));
}

TEST(SmartArt, LayoutKinds) {
  EXPECT_EQ(smartart_layout_kinds().size(), 45u);
  EXPECT_EQ(smartart_layout_urn("hierarchy"), "urn:microsoft.com/office/officeart/2005/8/layout/hierarchy1");
  EXPECT_EQ(smartart_layout_urn("stepUp"), "urn:microsoft.com/office/officeart/2009/3/layout/StepUpProcess");
  EXPECT_EQ(smartart_layout_urn("halfCircleOrgChart"),
            "urn:microsoft.com/office/officeart/2008/layout/HalfCircleOrganizationChart");
  EXPECT_EQ(smartart_layout_urn("nothing"), smartart_layout_urn("list"));
  // Every kind is found again from its own identifier (pictureHList too, without a process category).
  for (std::string_view kind : smartart_layout_kinds()) {
    // The category is left empty because it can change the answer: pList2 with the category
    // Process gives pictureProcess in the table below. A new kind needs an identifier that maps
    // back to it, or this loop fails.
    EXPECT_EQ(smartart_layout_kind(smartart_layout_urn(kind), ""), kind);
  }
  struct Case {
    std::string id, category;
    std::string_view kind;
  };
  // Hints are found regardless of case, as PLIST2 and PROCESS show, and the category can decide
  // when the identifier has no hint, as with mine and cycle. The order of the hints matters when
  // several fit: gear-and-venn gives gear. A cut-off hint such as hlis matches nothing and ends at
  // list.
  const Case cases[] = {
      {"urn:custom/layouts/myOrgChart", "hierarchy", "orgChart"},  // orgchart is tried before hierarchy
      {"urn:microsoft.com/office/officeart/2005/8/layout/pList2", "Process", "pictureProcess"},
      {"urn:other/PLIST2", "PROCESS", "pictureProcess"},
      {"", "", "list"},
      {"urn:x/NameAndTitleChart", "", "nameTitleOrgChart"},
      {"urn:x/mine", "cycle", "cycle"},
      {"urn:x/BigArrows", "", "process"},
      {"urn:x/Default", "", "blockList"},
      {"urn:x/hList9", "", "hBulletList"},
      {"urn:x/hlis", "", "list"},
      {"urn:microsoft.com/office/officeart/2005/8/layout/Hierarchy1", "", "hierarchy"},  // by the hint, not exactly
      {"urn:x/gear-and-venn", "", "gear"},
  };
  for (const Case& c : cases) EXPECT_EQ(smartart_layout_kind(c.id, c.category), c.kind) << c.id << " " << c.category;
}

TEST(SmartArt, StyleAndColourClasses) {
  // Ids are recognised with or without the urn prefix, as 3d1 and 3d5 show. The kind is empty for
  // simple1, for an empty id and for one that ends at its slash.
  const std::pair<const char*, const char*> styles[] = {
      {"", ""}, {"urn:q/simple1", ""}, {"urn:q/3d1", "polished"}, {"3d5", "brick"}, {"urn:q/simple3", "subtle"},
      {"simple4", "outline"}, {"urn:q/3d9", "intense"}, {"urn:q/", ""},
  };
  for (const auto& [id, kind] : styles) EXPECT_EQ(smartart_style_kind(id), kind) << id;
  // For colorful ids, 2, 3 and 5 give range23, range34 and range56, while 1, 6 and 256 give
  // nothing, so the digit has to stand alone. Accents run from 1 to 6. The suffixes _3, _4 and _5
  // add Grad but _45 does not, so the whole suffix counts, not its first digit. A plus sign before
  // the number is accepted.
  const std::pair<const char*, const char*> colours[] = {
      {"urn:c/colorful1", ""},        {"urn:c/colorful2", "range23"},  {"colorful+3", "range34"},
      {"urn:c/colorful5", "range56"}, {"colorful6", ""},               {"colorful256", ""},
      {"colorful", ""},               {"urn:c/accent0_1", ""},         {"accent3_4", "accent3Grad"},
      {"accent3_45", "accent3"},      {"urn:c/accent1_2", "accent1"},  {"accent2_3", "accent2Grad"},
      {"accent4", "accent4"},         {"accent6_10", "accent6"},       {"accent+5_5", "accent5Grad"},
      {"accent7", ""},                {"accent", ""},                  {"urn:c/mainScheme", ""},
  };
  for (const auto& [id, kind] : colours) EXPECT_EQ(smartart_color_kind(id), kind) << id;
}

// A slide with one diagram: data model, layout, style, colours and drawing parts.
struct DiagramFixture {
  OpcPackage package;
  ReadContext ctx;
  // These ids must agree with kRelIds, which names rId2 to rId5, and with kDrawingExt, which names
  // rId6. The relationships exist whether or not a test has put the part they point to, so a test
  // can leave a part out.
  PartContext part{"ppt/slides/slide1.xml",
                   {{"rId2", "diagramData", "t/diagramData", "../diagrams/data1.xml", "ppt/diagrams/data1.xml", false},
                    {"rId3", "diagramLayout", "t/l", "../diagrams/layout1.xml", "ppt/diagrams/layout1.xml", false},
                    {"rId4", "diagramQuickStyle", "t/q", "../diagrams/quickStyle1.xml", "ppt/diagrams/quickStyle1.xml", false},
                    {"rId5", "diagramColors", "t/c", "../diagrams/colors1.xml", "ppt/diagrams/colors1.xml", false},
                    {"rId6", "diagramDrawing", "t/d", "../diagrams/drawing1.xml", "ppt/diagrams/drawing1.xml", false}},
                   {}};
  // ctx points to this object's own package, so the fixture is built in place and must not be
  // copied or moved while ctx is in use.
  DiagramFixture() { ctx.package = &package; }
  void put(const std::string& name, const std::string& text) { package.add(name, fixture::bytes(text)); }
};

const std::string kRelIds = "<dgm:relIds" + kDgm + " r:dm=\"rId2\" r:lo=\"rId3\" r:qs=\"rId4\" r:cs=\"rId5\"/>";
// The drawing is not named in dgm:relIds. It is found through this extension at the end of the
// data model, whose relId is looked up in the slide's relationships.
const std::string kDrawingExt =
    "<dgm:extLst><a:ext uri=\"x\"><dsp:dataModelExt xmlns:dsp=\"urn:dsp\" relId=\"rId6\"/></a:ext></dgm:extLst>";

TEST(SmartArt, RecordWithKeptParts) {
  DiagramFixture f;
  const std::string layout = "<dgm:layoutDef" + kDgm +
                             " uniqueId=\"urn:custom/myOrgChart\"><dgm:catLst><dgm:cat type=\"hierarchy\"/>"
                             "</dgm:catLst></dgm:layoutDef>";
  f.put("ppt/diagrams/layout1.xml", layout);
  f.put("ppt/diagrams/quickStyle1.xml", "<dgm:styleDef/>");
  f.put("ppt/diagrams/colors1.xml", "<dgm:colorsDef>\xff</dgm:colorsDef>");  // not UTF-8
  const PptxXmlElement rel_ids = parse(kRelIds);
  // The data model asks for venn1 while the layout part says myOrgChart, so the test can tell
  // which source was used. The part wins when it can be read.
  const PptxXmlElement dm = parse(data_model(
      pt("a", "", text_of({"A"})), cxn("0", "a"),
      "<dgm:prSet loTypeId=\"urn:x/venn1\" qsTypeId=\"urn:q/simple2\" csTypeId=\"urn:c/colorful+3\"/>"));
  auto art = pptx_read_smartart(f.ctx, f.part, rel_ids, dm);
  ASSERT_TRUE(art);
  EXPECT_EQ(art->layout_kind, "orgChart");
  EXPECT_EQ(art->layout_id, "urn:custom/myOrgChart");
  // Neither the style nor the colour part states an id, so both kinds come from the data model:
  // simple2 gives subtle and colorful+3 gives range34.
  EXPECT_EQ(art->style_kind, "subtle");
  EXPECT_EQ(art->color_kind, "range34");
  EXPECT_EQ(art->layout_xml, layout);
  EXPECT_EQ(art->style_xml, "<dgm:styleDef/>");
  // The colour text is dropped because the byte 0xff never occurs in valid UTF-8, but color_kind
  // above is unaffected.
  EXPECT_FALSE(art->color_xml);
  EXPECT_TRUE(art->from_data_model);
  ASSERT_EQ(art->nodes.size(), 1u);

  // A layout part one byte over 4 MiB is neither kept nor read: the data model's id decides.
  std::string big = "<dgm:layoutDef" + kDgm + " uniqueId=\"urn:custom/myOrgChart\"><!--";
  big += std::string(kMaxDiagramPartText + 1 - big.size() - std::string("--></dgm:layoutDef>").size(), 'x');
  big += "--></dgm:layoutDef>";
  ASSERT_EQ(big.size(), kMaxDiagramPartText + 1);
  f.put("ppt/diagrams/layout1.xml", big);
  art = pptx_read_smartart(f.ctx, f.part, rel_ids, dm);
  ASSERT_TRUE(art);
  EXPECT_FALSE(art->layout_xml);
  EXPECT_EQ(art->layout_id, "urn:x/venn1");
  EXPECT_EQ(art->layout_kind, "venn");
  big.pop_back();
  big.back() = '>';  // exactly 4 MiB, still well formed
  f.put("ppt/diagrams/layout1.xml", big);
  EXPECT_EQ(pptx_read_smartart(f.ctx, f.part, rel_ids, dm)->layout_kind, "orgChart");

  // No layout part and no loTypeId: an empty id, kind list. No node: no record.
  const PptxXmlElement bare_ids = parse("<dgm:relIds" + kDgm + " r:dm=\"rId2\"/>");
  art = pptx_read_smartart(f.ctx, f.part, bare_ids, parse(data_model(pt("a"), cxn("0", "a"))));
  ASSERT_TRUE(art);
  EXPECT_EQ(art->layout_id, "");
  EXPECT_EQ(art->layout_kind, "list");
  EXPECT_EQ(art->style_kind, "");
  EXPECT_FALSE(art->layout_xml || art->style_xml || art->color_xml);
  // The point exists but nothing connects it to the document point, so the outline is empty.
  EXPECT_FALSE(pptx_read_smartart(f.ctx, f.part, bare_ids, parse(data_model(pt("a"), ""))));
}

// The extent is 100 x 40 pt at 12,700 EMU to the point: 1,270,000 / 12,700 = 100 and 508,000 /
// 12,700 = 40.
std::string drawing_sp(int id, const std::string& text, const std::string& tx_xfrm = "") {
  return "<dsp:sp><dsp:nvSpPr><dsp:cNvPr id=\"" + std::to_string(id) +
         "\" name=\"\"/><dsp:cNvSpPr/></dsp:nvSpPr><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
         "<a:ext cx=\"1270000\" cy=\"508000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></dsp:spPr>"
         "<dsp:txBody><a:bodyPr/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></dsp:txBody>" + tx_xfrm + "</dsp:sp>";
}
std::string drawing(const std::string& shapes) {
  return "<dsp:drawing xmlns:dsp=\"urn:dsp\"" + kDgm + "><dsp:spTree><dsp:nvGrpSpPr><dsp:cNvPr id=\"0\" name=\"\"/>"
         "<dsp:cNvGrpSpPr/></dsp:nvGrpSpPr><dsp:grpSpPr/>" + shapes + "</dsp:spTree></dsp:drawing>";
}
// Passing an empty string leaves the frame without a p:xfrm. The frame is wrapped in a p:spTree
// because the reader under test takes a whole shape tree.
std::string diagram_frame(const std::string& xfrm = "<p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2540000\" cy=\"1270000\"/></p:xfrm>") {
  return std::string("<p:spTree") + fixture::kNs + "><p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Diagram\"/>"
         "</p:nvGraphicFramePr>" + xfrm + "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\">" +
         kRelIds + "</a:graphicData></a:graphic></p:graphicFrame></p:spTree>";
}

TEST(SmartArtFrames, DrawnGroupWithRecordAndPictures) {
  DiagramFixture f;
  f.put("ppt/diagrams/data1.xml",
        data_model(pt("a", "", text_of({"abc"})) + pt("b", "", text_of({"def"})) +
                       "<dgm:pt modelId=\"x\" type=\"pres\"><dgm:prSet presAssocID=\"b\"/><dgm:spPr><a:blipFill>"
                       "<a:blip r:embed=\"rId1\"/></a:blipFill></dgm:spPr></dgm:pt>",
                   cxn("0", "a", 0) + cxn("0", "b", 1), "", kDrawingExt));
  // The rId1 in the picture point is resolved against the data part's own relationships; the
  // slide's have no rId1.
  f.put("ppt/diagrams/_rels/data1.xml.rels", fixture::rels({{"rId1", "image", "../media/image1.png"}}));
  f.put("ppt/media/image1.png", "png");
  // Both shapes claim id 3, so ids copied from the drawing would collide on the slide.
  f.put("ppt/diagrams/drawing1.xml", drawing(drawing_sp(3, "abc") + drawing_sp(3, "def")));
  f.ctx.next_id = 500;
  ShapeTreeState state;
  const auto shapes = pptx_read_shape_tree(f.ctx, f.part, state, parse(diagram_frame()), 0);
  ASSERT_EQ(shapes.size(), 1u);
  const model::Shape& s = shapes[0];
  EXPECT_EQ(s.name, "Diagram");
  const auto* group = model::shape_group(s);
  ASSERT_TRUE(group);
  ASSERT_EQ(group->children.size(), 2u);
  EXPECT_GT(group->children[0].id, 500u);  // every drawing shape takes a fresh id
  EXPECT_NE(group->children[0].id, group->children[1].id);
  // The child frame takes the size of the graphic frame, 2,540,000 / 12,700 = 200 by 100 pt, with
  // its origin at 0.
  EXPECT_EQ(group->child_frame, (model::Xfrm{0, 0, 200, 100, 0, false, false}));
  ASSERT_TRUE(s.smart_art);
  ASSERT_EQ(s.smart_art->nodes.size(), 2u);
  EXPECT_FALSE(s.smart_art->nodes[0].picture);
  ASSERT_TRUE(s.smart_art->nodes[1].picture);
  EXPECT_EQ(*s.smart_art->nodes[1].picture, f.ctx.media_index.at("ppt/media/image1.png"));
  // The layout relationship exists but its part was never put, so the kind falls back to list.
  EXPECT_EQ(s.smart_art->layout_kind, "list");
}

TEST(SmartArtFrames, FallbacksAndMissingPieces) {
  DiagramFixture f;
  const std::string with_text = data_model(pt("a", "", text_of({"abc"})), cxn("0", "a"), "", kDrawingExt);
  // No text nodes: a group of drawing shapes without a record; no xfrm: child extent 0.
  f.put("ppt/diagrams/data1.xml", data_model(pt("a", "sibTrans"), "", "", kDrawingExt));
  f.put("ppt/diagrams/drawing1.xml", drawing(drawing_sp(3, "abc")));
  ShapeTreeState state;
  auto shapes = pptx_read_shape_tree(f.ctx, f.part, state, parse(diagram_frame("")), 0);
  ASSERT_EQ(shapes.size(), 1u);
  ASSERT_TRUE(model::shape_group(shapes[0]));
  EXPECT_FALSE(shapes[0].smart_art);
  EXPECT_EQ(model::shape_group(shapes[0])->child_frame, model::Xfrm{});

  struct Case {
    const char* what;
    std::string data, drawing;
  };
  // Each case breaks one link on the way from the data model through its extension to the
  // drawing's shapes. The result is the same object frame each time, and no record is kept even
  // where the data model has readable text.
  const Case cases[] = {
      {"an empty drawing", with_text, drawing("")},
      {"a drawing without spTree", with_text, "<dsp:drawing xmlns:dsp=\"urn:dsp\"/>"},
      {"a drawing that does not parse", with_text, "<dsp:drawing"},
      {"a data model without drawing extension", data_model(pt("a", "", text_of({"abc"})), cxn("0", "a")),
       drawing(drawing_sp(3, "abc"))},
      {"a data model that does not parse", "<dgm:dataModel", drawing(drawing_sp(3, "abc"))},
  };
  for (const Case& c : cases) {
    f.put("ppt/diagrams/data1.xml", c.data);
    f.put("ppt/diagrams/drawing1.xml", c.drawing);
    // A fresh state per case keeps shape counts and used ids from one read out of the next.
    ShapeTreeState st;
    shapes = pptx_read_shape_tree(f.ctx, f.part, st, parse(diagram_frame()), 0);
    ASSERT_EQ(shapes.size(), 1u) << c.what;
    const auto* object = std::get_if<model::ObjectFrame>(&shapes[0].kind);
    ASSERT_TRUE(object) << c.what;
    EXPECT_EQ(object->label, "SmartArt") << c.what;
    EXPECT_FALSE(shapes[0].smart_art) << c.what;
  }
}

TEST(SmartArtFrames, DiagramsInsideDrawingsAreNotExpanded) {
  // The drawing holds two frames naming its own diagram: expanding them would read the drawing
  // again at every level, twice as often each time.
  DiagramFixture f;
  f.put("ppt/diagrams/data1.xml", data_model(pt("a", "", text_of({"abc"})), cxn("0", "a"), "", kDrawingExt));
  // With these relationships both inner frames could reach the data model and the drawing. Without
  // them the frames would stay unexpanded simply because their ids lead nowhere, and the test
  // would prove nothing.
  f.put("ppt/diagrams/_rels/drawing1.xml.rels",
        fixture::rels({{"rId2", "diagramData", "data1.xml"}, {"rId6", "diagramDrawing", "drawing1.xml"}}));
  const std::string inner = diagram_frame();
  const std::string frame_xml = inner.substr(inner.find("<p:graphicFrame>"),
                                             inner.find("</p:spTree>") - inner.find("<p:graphicFrame>"));
  f.put("ppt/diagrams/drawing1.xml", drawing(drawing_sp(3, "abc") + frame_xml + frame_xml));
  ShapeTreeState state;
  const auto shapes = pptx_read_shape_tree(f.ctx, f.part, state, parse(diagram_frame()), 0);
  ASSERT_EQ(shapes.size(), 1u);
  const auto* group = model::shape_group(shapes[0]);
  ASSERT_TRUE(group);
  ASSERT_EQ(group->children.size(), 3u);
  // Child 0 is the ordinary shape; the two inner frames become object frames instead of groups.
  for (size_t i : {1u, 2u}) {
    const auto* object = std::get_if<model::ObjectFrame>(&group->children[i].kind);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->label, "SmartArt");
  }
  EXPECT_TRUE(shapes[0].smart_art);
}

TEST(SmartArtDecks, PublicDecks) {
  const auto decks = public_decks();
  if (!decks) GTEST_SKIP() << "shared corpus folder pptx-public is absent; nothing to read";
  // Failures come back as text, so a missing or unreadable deck makes the searches below fail and
  // print the reason in place of a dump.
  auto dump_of = [&](std::string_view name) -> std::string {
    for (const auto& path : *decks) {
      if (path.filename() != name) continue;
      std::ifstream in(path, std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      auto p = pptx_read_presentation(bytes);
      return p ? pptx_dump(*p) : "error: " + p.error().display();
    }
    return "missing deck";
  };
  const std::string block = dump_of("SmartArt.pptx");
  EXPECT_NE(block.find("smartart kind blockList style \"\" color \"accent1\" layout "
                       "\"urn:microsoft.com/office/officeart/2005/8/layout/default\" nodes 5\n"),
            std::string::npos)
      << block;
  const std::string venn = dump_of("smartart-simple.pptx");
  EXPECT_NE(venn.find("smartart kind venn style \"\" color \"range45\""), std::string::npos) << venn;
  // The fourth node has no text and is still listed, the same rule as for the text-free point b
  // above.
  EXPECT_NE(venn.find("nodes 4\n      node 0 \"abc\"\n      node 0 \"def\"\n      node 0 \"ghi\"\n      node 0 \"\"\n"),
            std::string::npos)
      << venn;
}

}  // namespace smartart_test
}  // namespace quarvelin::pptx
