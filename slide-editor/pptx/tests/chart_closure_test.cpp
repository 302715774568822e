// The parts a chart depends on, the chart branch of graphic frames, one read
// per chart part with shared bytes, and the public decks with charts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/test/log_capture.h"
#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"
#include "slide-editor/pptx/read/shapes/shape_tree.h"
#include "slide-editor/pptx/tests/corpus_decks.h"
#include "slide-editor/pptx/tests/package_fixture.h"
#include "slide-editor/pptx/tools/presentation_dump.h"

namespace quarvelin::pptx {
namespace {

// Checks which parts are kept with a chart, which reader a graphic frame gets, and that frames
// over one chart share its bytes. The closure tests fill a Package and walk the relationships of
// this chart part; the frame tests fill a Frames and read frame XML through pptx_read_shape_tree,
// whose context lives as long as the fixture. Warnings are part of the expected result, so a
// LogCapture has to exist before the read it observes and is cleared between two reads. The last
// test reads decks from a shared folder and is skipped when that folder is absent.
const std::string kChart = "ppt/charts/chart1.xml";
// About the smallest chart the classic reader accepts here: one pie series without data, which is
// expected to read as kPie.
const std::string kClassic =
    "<c:chartSpace xmlns:c=\"urn:c\"><c:chart><c:plotArea><c:pieChart><c:ser/></c:pieChart></c:plotArea></c:chart>"
    "</c:chartSpace>";

std::string rels(const std::string& body) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
         "</Relationships>";
}

// The type is derived from the id, so a test can tell whose type it got back. `target` and `extra`
// are pasted unescaped, so callers write `&amp;` and `&lt;` themselves.
std::string rel(const std::string& id, const std::string& target, const std::string& extra = "") {
  return "<Relationship Id=\"" + id + "\" Type=\"http://t/" + id + "\" Target=\"" + target + "\"" + extra + "/>";
}

// Order is kept on purpose: the expectations pin the order of the walk, not just the set of parts.
std::vector<std::string> names(const model::PartClosure& c) {
  std::vector<std::string> out;
  for (const auto& p : c.parts) out.push_back(p.name);
  return out;
}

std::vector<std::string> ids(const model::PartClosure& c) {
  std::vector<std::string> out;
  for (const auto& r : c.relationships) out.push_back(r.id);
  return out;
}

TEST(ChartClosure, KeptNames) {
  struct Case {
    std::string name;
    bool kept;
  };
  // A leading slash and letter case make no difference. In the charts folder a numbered chart part
  // and its .rels are refused, while chart.xml, chartEx1.xml and the colour and style parts are
  // kept. A "." or ".." segment refuses the name even when it starts in a kept folder, so a path
  // cannot climb from media into slides.
  const Case cases[] = {
      {"ppt/embeddings/Microsoft_Excel_Worksheet1.xlsx", true},
      {"/PPT/Media/image1.png", true},
      {"ppt/drawings/drawing1.xml", true},
      {"ppt/charts/colors3.xml", true},
      {"ppt/charts/style3.xml", true},
      {"ppt/charts/chart.xml", true},
      {"ppt/charts/chartEx1.xml", true},
      {"ppt/charts/chart7.xml", false},
      {"ppt/charts/_rels/chart12.xml.rels", false},
      {"ppt/slides/slide1.xml", false},
      {"ppt/theme/themeOverride1.xml", false},
      {"ppt", false},
      {"word/media/a.png", false},
      {"ppt/media/../slides/x.xml", false},
      {"ppt/media/./a.png", false},
  };
  for (const Case& c : cases) EXPECT_EQ(chart_closure_keeps_part(c.name), c.kept) << c.name;
}

// A package with the chart, the parts it may point at and parts it must not pull in. The chart has
// no .rels until chart_rels adds one, so that call has to come before closure(). The drawing's own
// .rels points to an image and back to chart1.xml, which makes a loop the walk has to survive.
// Content types come both from extension defaults and from an override.
struct Package {
  OpcPackage package;
  Package() {
    package.add("[Content_Types].xml",
                fixture::bytes("<Types><Default Extension=\"xlsx\" ContentType=\"application/sheet\"/>"
                               "<Default Extension=\"png\" ContentType=\"image/png\"/><Override "
                               "PartName=\"/ppt/drawings/drawing1.xml\" ContentType=\"application/shapes\"/></Types>"));
    package.add(kChart, fixture::bytes(kClassic));
    package.add("ppt/embeddings/Microsoft_Excel_Worksheet1.xlsx", {'P', 'K'});
    package.add("ppt/drawings/drawing1.xml", fixture::bytes("<d/>"));
    package.add("ppt/drawings/_rels/drawing1.xml.rels",
                fixture::bytes(rels(rel("rId1", "../media/image1.png") + rel("rId2", "../charts/chart1.xml"))));
    package.add("ppt/media/image1.png", {1, 2, 3});
    package.add("ppt/charts/chart2.xml", fixture::bytes(kClassic));
    package.add("ppt/slides/slide1.xml", fixture::bytes("<s/>"));
  }
  void chart_rels(const std::string& body) { package.add("ppt/charts/_rels/chart1.xml.rels", fixture::bytes(rels(body))); }
  model::PartClosure closure() const { return chart_build_part_closure(package, kChart); }
};

TEST(ChartClosure, WalkOrderSharingAndRefusals) {
  Package p;
  // rId3 and rId4 name the same workbook, and rId9 tests that the target mode is matched without
  // regard to case. rId5 and rId6 point to parts that are not kept, rId7 to a part that does not
  // exist, rId8 has a `<` in its target, and the last one has an empty id.
  p.chart_rels(rel("rId3", "../embeddings/Microsoft_Excel_Worksheet1.xlsx") + rel("rId2", "../drawings/drawing1.xml") +
               rel("rId9", "file:///C:/data/book.xlsx", " TargetMode=\"EXTERNAL\"") +
               rel("rId4", "../embeddings/Microsoft_Excel_Worksheet1.xlsx") + rel("rId5", "../charts/chart2.xml") +
               rel("rId6", "../slides/slide1.xml") + rel("rId7", "../media/none.png") +
               rel("rId8", "../media/a&lt;b.png", " TargetMode=\"External\"") + rel("", "../media/image1.png"));
  base::LogCapture log;
  const model::PartClosure c = p.closure();
  // The walk goes depth first: the drawing is followed by its .rels and its image before rId4 is
  // looked at. The workbook appears once although two relationships lead to it.
  EXPECT_EQ(names(c), (std::vector<std::string>{"ppt/embeddings/Microsoft_Excel_Worksheet1.xlsx",
                                                "ppt/drawings/drawing1.xml", "ppt/drawings/_rels/drawing1.xml.rels",
                                                "ppt/media/image1.png"}));
  // Only the chart's own relationships are listed, in file order, and both links to the shared
  // workbook stay. Those of the drawing are carried by its .rels part instead.
  EXPECT_EQ(ids(c), (std::vector<std::string>{"rId3", "rId2", "rId9", "rId4"}));
  EXPECT_EQ(c.parts[0].content_type, "application/sheet");
  EXPECT_EQ(c.parts[1].content_type, "application/shapes");
  // The content types part has no entry for "rels", so this type does not come from the package.
  EXPECT_EQ(c.parts[2].content_type, "application/vnd.openxmlformats-package.relationships+xml");
  EXPECT_FALSE(c.parts[0].text);
  // The kept bytes are the package's own buffer, not a copy.
  EXPECT_EQ(c.parts[3].data, p.package.find("ppt/media/image1.png")->bytes);
  const model::RawRelationship& workbook = c.relationships[0];
  EXPECT_EQ(workbook.target, "../embeddings/Microsoft_Excel_Worksheet1.xlsx");
  EXPECT_EQ(workbook.resolved, "ppt/embeddings/Microsoft_Excel_Worksheet1.xlsx");
  EXPECT_FALSE(workbook.external);
  EXPECT_EQ(workbook.rel_type, "http://t/rId3");
  EXPECT_TRUE(c.relationships[2].external);
  // An external target keeps its text but resolves to no part name, so nothing is looked up in the
  // package for it.
  EXPECT_EQ(c.relationships[2].resolved, "");
  EXPECT_TRUE(log.contains("[quarvelin_pptx::read::chart] pptx: chart relationship target ppt/charts/chart2.xml is not kept"));
  EXPECT_TRUE(log.contains("pptx: chart relationship target ppt/slides/slide1.xml is not kept"));
  EXPECT_TRUE(log.contains("pptx: chart relationship target ppt/media/none.png is missing"));
  EXPECT_TRUE(log.contains("pptx: skipping chart relationship rId8"));
  EXPECT_TRUE(log.contains("pptx: skipping chart relationship "));
  // Five refused relationships give five lines. The count also covers the one with the empty id,
  // whose message is a prefix of the message for rId8. The drawing's link back to chart1.xml is
  // dropped without a warning.
  EXPECT_EQ(log.lines().size(), 5u);

  // Relationship texts: 1 to 4,096 bytes, ampersands allowed, C1 controls refused.
  Package texts;
  // Exactly the maximum length passes; the same id with one more byte is refused.
  const std::string longest(kChartRelTextMaxBytes, 'i');
  // rel() would build the type from the id as well, and a type longer than the limit would then
  // get the longest allowed id refused. A short fixed type leaves the id as the only text at the
  // limit.
  auto plain = [](const std::string& id) {
    return "<Relationship Id=\"" + id + "\" Type=\"t/image\" Target=\"../media/image1.png\"/>";
  };
  // The bytes C2 85 are U+0085 in UTF-8, a C1 control, so rIdc1 is refused, while the `&amp;` in
  // rIdamp is read as a plain ampersand and passes.
  texts.chart_rels(plain(longest) + plain(longest + "i") +
                   rel("rIdamp", "http://x/?a=1&amp;b=2", " TargetMode=\"External\"") +
                   rel("rIdc1", "http://x/\xC2\x85", " TargetMode=\"External\""));
  log.clear();
  EXPECT_EQ(ids(texts.closure()), (std::vector<std::string>{longest, "rIdamp"}));
  EXPECT_TRUE(log.contains("pptx: skipping chart relationship rIdc1"));

  // No .rels part: an empty closure.
  Package bare;
  EXPECT_EQ(bare.closure(), model::PartClosure{});
}

TEST(ChartClosure, DepthAndPartLimits) {
  // A chain of ten drawings, each pointing to the next: depth 0 to 8 are kept.
  Package chain;
  chain.chart_rels(rel("rId1", "../drawings/d0.xml"));
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    chain.package.add("ppt/drawings/d" + n + ".xml", fixture::bytes("<d/>"));
    // The target has no folder, so it resolves against the folder of the drawing that owns the
    // .rels. The last drawing points to d10.xml, which does not exist, but the walk stops at
    // d9.xml before it could matter.
    chain.package.add("ppt/drawings/_rels/d" + n + ".xml.rels",
                      fixture::bytes(rels(rel("rId1", "d" + std::to_string(i + 1) + ".xml"))));
  }
  base::LogCapture log;
  const model::PartClosure c = chain.closure();
  EXPECT_EQ(c.parts.size(), 18u);  // nine parts, each with its .rels
  // Each drawing is followed directly by its .rels, so drawing n sits at index 2n and d8.xml at
  // 16.
  EXPECT_EQ(c.parts[16].name, "ppt/drawings/d8.xml");
  EXPECT_TRUE(log.contains("pptx: chart part closure stopped at ppt/drawings/d9.xml"));
  // The chart's own relationship stays even though the chain below it was cut; the rId1 entries of
  // the drawings are not added to the list.
  EXPECT_EQ(ids(c), std::vector<std::string>{"rId1"});

  // 255 parts collected: the next step still adds its part and its .rels (257), its own step stops.
  Package wide;
  std::string body;
  for (int i = 0; i < 255; ++i) {
    const std::string n = std::to_string(i);
    wide.package.add("ppt/media/m" + n + ".png", {0});
    body += rel("rIdm" + n, "../media/m" + n + ".png");
  }
  // rIdd is the 256th relationship and rIdx the 257th. The drawing behind rIdd also links to
  // image1.png, so the image is refused on both ways to it.
  body += rel("rIdd", "../drawings/drawing1.xml") + rel("rIdx", "../media/image1.png");
  wide.chart_rels(body);
  log.clear();
  const model::PartClosure w = wide.closure();
  EXPECT_EQ(w.parts.size(), 257u);
  EXPECT_EQ(w.parts.back().name, "ppt/drawings/_rels/drawing1.xml.rels");
  EXPECT_EQ(w.relationships.size(), 256u);  // rIdx was refused at the limit, though collected nowhere
  EXPECT_TRUE(log.contains("pptx: chart part closure stopped at ppt/media/image1.png"));
}

// A slide part with three resolved chart relationships: rId2 leads to a classic part, rId3 to an
// extended one and rId4 to the oversized one. A test adds only the parts it needs, and any other
// id, such as rId9, is unknown to the slide.
struct Frames {
  OpcPackage package;
  ReadContext ctx;
  PartContext part{"ppt/slides/slide1.xml",
                   {{"rId2", "chart", "t/chart", "../charts/chart1.xml", "ppt/charts/chart1.xml", false},
                    {"rId3", "chart", "t/chart", "../charts/chartEx1.xml", "ppt/charts/chartEx1.xml", false},
                    {"rId4", "chart", "t/chart", "../charts/big.xml", "ppt/charts/big.xml", false}},
                   {{"xmlns:a", "urn:a"}}};
  // The context keeps a pointer to the `package` member of this same object, so a Frames must not
  // be copied or moved: the pointer would still lead to the old one.
  Frames() { ctx.package = &package; }
  // Each call starts with a fresh ShapeTreeState, while `ctx` is kept, so whatever the context has
  // gathered carries over from one read to the next.
  std::vector<model::Shape> read(const std::string& frames) {
    auto tree = pptx_xml_parse(std::string("<p:spTree") + fixture::kNs + ">" + frames + "</p:spTree>");
    EXPECT_TRUE(tree);
    ShapeTreeState state;
    return pptx_read_shape_tree(ctx, part, state, *tree, 0);
  }
};

// The uri decides which reader is used and `rid` which part it is given, so the two can be set to
// disagree. Every frame has the same shape id 4, even when many stand in one tree.
std::string chart_frame(const std::string& rid, const std::string& uri = "http://d/chart") {
  return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"c\"/></p:nvGraphicFramePr><a:graphic>"
         "<a:graphicData uri=\"" + uri + "\"><c:chart xmlns:c=\"urn:c\" r:id=\"" + rid +
         "\"/></a:graphicData></a:graphic></p:graphicFrame>";
}

// Null when the shape is not a chart, which is how the tests notice a fallback. The pointer is not
// owning and is valid only as long as the shape.
const model::Chart* chart_of(const model::Shape& s) {
  const auto* c = std::get_if<model::ChartShape>(&s.kind);
  return c ? c->chart.get() : nullptr;
}

TEST(ChartFrames, BranchChoosesTheReaderAndFallsBack) {
  Frames f;
  f.package.add("ppt/charts/chart1.xml", fixture::bytes(kClassic));
  f.package.add("ppt/charts/chartEx1.xml",
                fixture::bytes("<cx:chartSpace xmlns:cx=\"u\"><cx:chartData><cx:data/></cx:chartData><cx:chart><cx:plotArea>"
                               "<cx:plotAreaRegion><cx:series layoutId=\"funnel\"/></cx:plotAreaRegion></cx:plotArea>"
                               "</cx:chart></cx:chartSpace>"));
  const std::string ex = "http://schemas.microsoft.com/office/drawing/2014/chartex";
  // Six pairs of part and uri: two that match, a classic part with the extended uri, an unknown
  // id, an extended part with the classic uri, and a classic part behind "/chartex2". The last one
  // still reads as a classic chart, so merely containing "/chartex" does not select the extended
  // reader.
  const auto shapes = f.read(chart_frame("rId2") + chart_frame("rId3", ex) + chart_frame("rId2", ex) +
                             chart_frame("rId9") + chart_frame("rId3") + chart_frame("rId2", "/chartex2"));
  ASSERT_EQ(shapes.size(), 6u);
  ASSERT_TRUE(chart_of(shapes[0]));
  EXPECT_EQ(chart_of(shapes[0])->kind, model::chart_kind::kPie);
  ASSERT_TRUE(chart_of(shapes[1]));
  EXPECT_EQ(chart_of(shapes[1])->kind, model::chart_kind::kFunnel);
  // A classic part behind a "/chartex" uri, an unknown id, an extended part read as classic.
  for (size_t i : {2u, 3u, 4u}) {
    // A chart that cannot be read still leaves a labelled frame, so the number and order of the
    // shapes stay as in the slide.
    const auto* o = std::get_if<model::ObjectFrame>(&shapes[i].kind);
    ASSERT_TRUE(o) << i;
    EXPECT_EQ(o->label, "Chart") << i;
  }
  EXPECT_TRUE(chart_of(shapes[5]));

  // A chart part over 96 MiB is not read.
  f.package.add("ppt/charts/big.xml", std::vector<uint8_t>(kChartPartMaxBytes + 1, ' '));
  base::LogCapture log;
  const auto big = f.read(chart_frame("rId4"));
  EXPECT_TRUE(std::holds_alternative<model::ObjectFrame>(big[0].kind));
  // The part is nothing but spaces and would fail to parse anyway, so this message is what proves
  // that the size was the reason.
  EXPECT_TRUE(log.contains("[quarvelin_pptx::opc] pptx: XML part ppt/charts/big.xml too large"));
}

TEST(ChartFrames, UserShapesOfTheChartsDrawingComeWithTheirAnchors) {
  Frames f;
  f.package.add("ppt/charts/chart1.xml", fixture::bytes(kClassic));
  // The drawing is recognised by its relationship type, so the type is written out here; rel()
  // would make one up from the id.
  f.package.add("ppt/charts/_rels/chart1.xml.rels",
                fixture::bytes(rels("<Relationship Id=\"rId7\" Type=\"" + fixture::kRel +
                                    "chartUserShapes\" Target=\"../drawings/drawing1.xml\"/>")));
  const std::string a = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
  // The same shape text goes into two anchors, both with id 4. That makes the later checks on
  // fresh and distinct ids meaningful.
  const std::string sp = "<cdr:sp><cdr:nvSpPr><cdr:cNvPr id=\"4\" name=\"line\"/><cdr:cNvSpPr/></cdr:nvSpPr>"
                         "<cdr:spPr><a:xfrm" + a + " flipV=\"1\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"9\" cy=\"9\"/>"
                         "</a:xfrm><a:prstGeom" + a + " prst=\"line\"/></cdr:spPr></cdr:sp>";
  // Three anchors: one with two corners, one with a corner and a fixed size, and one without a
  // shape. A y of 7 lies outside the frame and a y of "x" is not a number, which covers clamping
  // and the fallback to 0.
  f.package.add("ppt/drawings/drawing1.xml",
                fixture::bytes("<c:userShapes xmlns:c=\"urn:c\" xmlns:cdr=\"urn:cdr\">"
                               "<cdr:relSizeAnchor><cdr:from><cdr:x>0.25</cdr:x><cdr:y>0.5</cdr:y></cdr:from>"
                               "<cdr:to><cdr:x>0.75</cdr:x><cdr:y>7</cdr:y></cdr:to>" + sp + "</cdr:relSizeAnchor>"
                               "<cdr:absSizeAnchor><cdr:from><cdr:x>0.1</cdr:x><cdr:y>x</cdr:y></cdr:from>"
                               "<cdr:ext cx=\"127000\" cy=\"254000\"/>" + sp + "</cdr:absSizeAnchor>"
                               "<cdr:relSizeAnchor><cdr:from/><cdr:to/></cdr:relSizeAnchor></c:userShapes>"));
  const auto shapes = f.read(chart_frame("rId2"));
  ASSERT_EQ(shapes.size(), 1u);
  const auto& users = std::get<model::ChartShape>(shapes[0].kind).user_shapes;
  ASSERT_EQ(users.size(), 2u) << "an anchor without a shape is left out";
  EXPECT_EQ(users[0].from_x, 0.25);
  EXPECT_EQ(users[0].from_y, 0.5);
  EXPECT_EQ(users[0].to_x, 0.75);
  EXPECT_EQ(users[0].to_y, 1.0) << "fractions are clamped to the frame";
  // An anchor with two corners takes its extent from them, so no size is set; only the absolute
  // anchor carries one.
  EXPECT_FALSE(users[0].size);
  EXPECT_EQ(users[0].shape.name, "line");
  ASSERT_TRUE(users[0].shape.frame);
  EXPECT_TRUE(users[0].shape.frame->flip_v);
  EXPECT_NE(users[0].shape.id, 4u) << "the drawing's ids are renumbered";
  EXPECT_NE(users[0].shape.id, users[1].shape.id);
  EXPECT_EQ(users[1].from_x, 0.1);
  EXPECT_EQ(users[1].from_y, 0.0) << "an unreadable fraction counts as 0";
  // The extent is in EMU, 12,700 to the point: 127000 / 12700 = 10 and 254000 / 12700 = 20.
  EXPECT_EQ(users[1].size, (std::pair{10.0, 20.0}));
}

TEST(ChartFrames, FramesOverOneChartPartShareItsBytes) {
  Frames f;
  f.package.add("ppt/charts/chart1.xml", fixture::bytes(kClassic));
  // The link to chart9.xml is there to be refused: each time the closure is built it logs one
  // warning, which makes the number of builds countable.
  f.package.add("ppt/charts/_rels/chart1.xml.rels",
                fixture::bytes(rels(rel("rId1", "../embeddings/book.xlsx") + rel("rId2", "../charts/chart9.xml"))));
  // 50 MiB makes copying expensive: one copy per frame would take 300 * 50 = 15,000 MiB.
  f.package.add("ppt/embeddings/book.xlsx", std::vector<uint8_t>(50u << 20, 7));
  // This has to stay a reference. A copy of the pointer would be one more owner and would upset
  // the use count checked below.
  const model::MediaBytes& workbook = f.package.find("ppt/embeddings/book.xlsx")->bytes;
  std::string frames;
  for (int i = 0; i < 300; ++i) frames += chart_frame("rId2");
  base::LogCapture log;
  const auto shapes = f.read(frames);
  ASSERT_EQ(shapes.size(), 300u);
  const model::Chart* first = chart_of(shapes[0]);
  ASSERT_TRUE(first && first->parts.parts.size() == 1);
  for (const model::Shape& s : shapes) {
    const model::Chart* c = chart_of(s);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->parts.parts[0].data, workbook);  // the same buffer, not an equal one
    EXPECT_TRUE(c->source_xml.shares_with(first->source_xml));
  }
  // The package's buffer, the cached chart and the 300 shapes hold it: one copy of 50 MB.
  EXPECT_EQ(workbook.use_count(), 1 + 1 + 300);
  // The closure was built once, so its warning appears once.
  EXPECT_EQ(log.lines().size(), 1u);

  // Closures compare by content: an equal copy of the bytes compares equal.
  model::ClosurePart copy = first->parts.parts[0];
  copy.data = std::make_shared<const std::vector<uint8_t>>(*workbook);
  EXPECT_EQ(copy, first->parts.parts[0]);
  // Three bytes of the same value 7 differ from the workbook in length only, which is enough to
  // make the parts unequal.
  copy.data = std::make_shared<const std::vector<uint8_t>>(3, 7);
  EXPECT_NE(copy, first->parts.parts[0]);
  model::Chart other = *first;
  // The new string shares no storage with the first chart's XML, so equality here has to come from
  // comparing the text.
  other.source_xml = std::string(*first->source_xml);
  EXPECT_EQ(other, *first);
}

TEST(ChartFrames, PictureFillsOfTheChartAndPlotAreasComeThroughTheChartsRelationships) {
  // The `spPr` inside `plotArea` fills the plot, and the one after `chart` fills the whole chart
  // area. `a:ln` follows the area fill in every case and must not be taken for a fill.
  const auto part_with = [](const std::string& area_fill, const std::string& plot_fill) {
    return "<c:chartSpace xmlns:c=\"urn:c\" xmlns:a=\"urn:a\" xmlns:r=\"urn:r\"><c:chart><c:plotArea><c:pieChart>"
           "<c:ser/></c:pieChart><c:spPr>" + plot_fill + "</c:spPr></c:plotArea></c:chart><c:spPr>" + area_fill +
           "<a:ln/></c:spPr></c:chartSpace>";
  };
  const auto blip = [](const std::string& rid) {
    return "<a:blipFill><a:blip r:embed=\"" + rid + "\"/><a:stretch><a:fillRect/></a:stretch></a:blipFill>";
  };
  struct Case {
    const char* name;
    std::string xml;
    bool area_picture, plot_picture;
  };
  // The first fill element counts, so a solid fill ahead of the picture hides it. rId7 has no
  // relationship, and that leaves no picture fill instead of one without an image.
  const Case cases[] = {
      {"a picture behind the chart and the plot", part_with(blip("rId1"), blip("rId1")), true, true},
      {"a solid fill first wins", part_with("<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>" + blip("rId1"), ""),
       false, false},
      {"a picture that resolves to nothing is no fill", part_with(blip("rId7"), ""), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frames f;
    f.package.add("ppt/charts/chart1.xml", fixture::bytes(c.xml));
    // The slide's own relationships have no rId1, so the picture can be found only through the
    // .rels of the chart part.
    f.package.add("ppt/charts/_rels/chart1.xml.rels", fixture::bytes(rels(rel("rId1", "../media/image1.png"))));
    f.package.add("ppt/media/image1.png", {1, 2, 3});
    const auto shapes = f.read(chart_frame("rId2"));
    ASSERT_EQ(shapes.size(), 1u);
    const model::Chart* chart = chart_of(shapes[0]);
    ASSERT_TRUE(chart);
    // False means either no fill or a fill of another kind. For a picture it also checks that the
    // fill refers to the index under which the context registered image1.png.
    const auto picture = [&](const std::optional<model::Fill>& fill) {
      const auto* b = fill ? std::get_if<model::BlipFill>(&*fill) : nullptr;
      if (b != nullptr) {
        EXPECT_EQ(b->media, f.ctx.media_index.at("ppt/media/image1.png"));
      }
      return b != nullptr;
    };
    EXPECT_EQ(picture(chart->chart_area_fill), c.area_picture);
    EXPECT_EQ(picture(chart->plot_area_fill), c.plot_picture);
  }
}

// Failures come back as text instead of stopping the test, so the message of a failed search shows
// whether the deck was missing or could not be read.
std::string dump_of(const std::vector<std::filesystem::path>& decks, std::string_view name) {
  for (const auto& path : decks) {
    if (path.filename() != name) continue;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto p = pptx_read_presentation(bytes);
    return p ? pptx_dump(*p) : "error: " + p.error().display();
  }
  return "missing deck " + std::string(name);
}

TEST(ChartFrames, PublicDecks) {
  const auto decks = public_decks();
  // Without the shared folder the test is reported as skipped, so a run on a machine that lacks
  // the decks does not fail.
  if (!decks) GTEST_SKIP() << "shared corpus folder pptx-public is absent; nothing to read";
  auto has = [](const std::string& dump, const std::string& text) {
    return dump.find(text) != std::string::npos ? ::testing::AssertionSuccess()
                                                : ::testing::AssertionFailure() << "no \"" << text << "\" in\n" << dump;
  };
  // The trailing space is part of the match: without it "series 1" would also accept "series 12",
  // and "kind 6" would accept "kind 60".
  EXPECT_TRUE(has(dump_of(*decks, "bar-chart.pptx"), "chart kind 3 series 1 "));
  EXPECT_TRUE(has(dump_of(*decks, "line-chart.pptx"), "chart kind 6 "));
  EXPECT_TRUE(has(dump_of(*decks, "radar-chart.pptx"), "chart kind 15 "));
  // Relationships are listed in file order, rId3, rId2, rId1, rId4, not by number, and the parts
  // follow in the same order. The text is one contiguous block, so an extra line in between also
  // fails.
  EXPECT_TRUE(has(dump_of(*decks, "chart-picture-bg.pptx"),
                  "      rel rId3 image \"../media/image1.jpg\"\n"
                  "      rel rId2 chartColorStyle \"colors1.xml\"\n"
                  "      rel rId1 chartStyle \"style1.xml\"\n"
                  "      rel rId4 package \"../embeddings/Microsoft_Excel_Worksheet.xlsx\"\n"
                  "      part ppt/media/image1.jpg \"image/jpeg\" 595284 bytes\n"
                  "      part ppt/charts/colors1.xml \"application/vnd.ms-office.chartcolorstyle+xml\" 878 bytes\n"
                  "      part ppt/charts/style1.xml \"application/vnd.ms-office.chartstyle+xml\" 9674 bytes\n"
                  "      part ppt/embeddings/Microsoft_Excel_Worksheet.xlsx "));

  // The capture starts only here, so it holds the warnings of the last deck and not those of the
  // decks above.
  base::LogCapture log;
  const std::string aascu = dump_of(*decks, "aascu.org_workarea_downloadasset.aspx_id=5864.pptx");
  // Series of one chart can differ in kind, so the dump gives a kind for each series besides that
  // of the chart.
  EXPECT_TRUE(has(aascu, "    chart kind 27 series 2\n      series \"2005\" kind 0 values 28\n"
                         "      series \"1995\" kind 7 values 28\n"));
  // The external target must come through as written, with its backslashes and percent escapes,
  // because nothing in the package stands behind it.
  EXPECT_TRUE(has(aascu, "      rel rId1 oleObject \"file:///G:\\MISC\\Orlando%20Patterson%20Paper\\ECLS-B%20table.xls\" "
                         "TargetMode=\"External\"\n"));
  // The same rule as in KeptNames, seen on a real deck: a theme override is left out of the
  // closure with a warning, and the chart is still read.
  EXPECT_TRUE(log.contains("pptx: chart relationship target ppt/theme/themeOverride1.xml is not kept"));
}

}  // namespace
}  // namespace quarvelin::pptx
