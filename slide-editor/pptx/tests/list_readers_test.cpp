/*
 * Checks the small readers that turn a run of sibling elements into a list of values: slides,
 * guides, tags, comments, table styles, chart axes, grid columns, geometry points and fonts. Each
 * case parses a short XML list, passes its children to one reader, and compares what was kept,
 * dropped or clamped. Much of it concerns limits on list length, and whether a dropped entry
 * counts towards the limit differs between readers. Where a list reader takes an item reader as an
 * argument, a fake one stands in to record what it is given.
 */
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/chart_lists.h"
#include "slide-editor/pptx/presentation_lists.h"
#include "slide-editor/pptx/shape_lists.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace list_readers_test {

// On a parse failure the XML is printed and an empty element returned, so a test goes on to its
// other checks.
PptxXmlElement parse(std::string_view xml) {
  auto r = pptx_xml_parse(xml);
  EXPECT_TRUE(r.has_value()) << xml;
  return r ? std::move(*r) : PptxXmlElement();
}

// <root>` + `count` copies of `item(i)` + `</root>`
template <class Item>
PptxXmlElement list_of(std::string_view root, int count, Item item) {
  std::string xml = "<" + std::string(root) + ">";
  // The line break puts whitespace between the items, as in an indented file. It must give no
  // record and not count towards a limit.
  for (int i = 0; i < count; ++i) xml += item(i) + "\n";
  xml += "</" + std::string(root) + ">";
  return parse(xml);
}

// An internal slide relationship whose target and resolved path are the same text.
Relationship rel(std::string id, std::string resolved) {
  return Relationship{std::move(id), "slide", "http://x/slide", resolved, resolved, false};
}

TEST(PptxPresentationLists, SlideRefs) {
  // rId1 is given twice on purpose: the first must win, so other.xml may not turn up.
  const PartContext pres("ppt/presentation.xml",
                         {rel("rId1", "ppt/slides/Slide1.xml"), rel("rId2", "ppt/slides/slide2.xml"),
                          rel("rId1", "ppt/slides/other.xml")});
  const PptxXmlElement lst = parse(
      "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId1\"/><p:sldId id=\"-3\" r:id=\"rId2\"/>"
      "<p:sldId id=\"x\" r:id=\"rId2\"/><p:sldId id=\"5000000000\" r:id=\"rId2\"/><p:sldId id=\"9\" r:id=\"rId9\"/>"
      "<p:sldId id=\"9\"/><p:other r:id=\"rId1\"/></p:sldIdLst>");
  // A bad id does not lose the slide: -3 and "x" become 0, and 5000000000 stops at the largest
  // 32-bit value. A missing or unknown relationship does lose it, as with rId9. The path keeps its
  // capital letter.
  EXPECT_EQ(presentation_read_slide_refs(lst.children, pres),
            (std::vector<SlideRef>{{256, "ppt/slides/Slide1.xml"},
                                   {0, "ppt/slides/slide2.xml"},
                                   {0, "ppt/slides/slide2.xml"},
                                   {4'294'967'295u, "ppt/slides/slide2.xml"}}));

  // 10,005 children, the first without a relationship: it counts towards the 10,000.
  std::vector<Relationship> rels;
  for (int i = 1; i <= 10'005; ++i) rels.push_back(rel("rId" + std::to_string(i), "s" + std::to_string(i)));
  const PartContext big("p.xml", rels);
  const PptxXmlElement many = list_of("sldIdLst", 10'005, [](int i) {
    // Item i refers to relationship i + 1, except item 0, which refers to none.
    return "<sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"" + (i == 0 ? std::string("none") : "rId" + std::to_string(i + 1)) + "\"/>";
  });
  const auto refs = presentation_read_slide_refs(many.children, big);
  // The limit is applied before relationships are looked up: items 0 to 9,999 are read, and item 0
  // then falls out.
  ASSERT_EQ(refs.size(), 9'999u);
  EXPECT_EQ(refs.front(), (SlideRef{257, "s2"}));
  // Item 9,999 is the last one read: id 256 + 9,999 and relationship rId10000, which leads to
  // "s10000".
  EXPECT_EQ(refs.back(), (SlideRef{256 + 9'999, "s10000"}));
}

TEST(PptxPresentationLists, TargetsShowsAndSections) {
  const PartContext pres("ppt/presentation.xml",
                         {rel("rId1", "ppt/slideMasters/m1.xml"), rel("rId2", "/PPT/Slides/Slide2.xml"),
                          rel("rId3", "ppt/slides/slide3.xml")});
  const PptxXmlElement masters =
      parse("<l><sldMasterId r:id=\"rId9\"/><sldMasterId r:id=\"rId1\"/><x:sldMasterId r:id=\"rId3\"/></l>");
  // rId9 is unknown and drops out. The prefix on x:sldMasterId is ignored, and so is the
  // relationship type, since rel() makes every one a "slide".
  EXPECT_EQ(rel_targets_by_id(masters.children, "sldMasterId", pres),
            (std::vector<std::string>{"ppt/slideMasters/m1.xml", "ppt/slides/slide3.xml"}));

  // The map is keyed by lower-case names without a leading slash; the lookup brings the part name
  // into that form first.
  const SlideIds by_key = SlideIds::of({{"ppt/slides/slide2.xml", 7}, {"ppt/slides/slide3.xml", 8}});
  EXPECT_EQ(slide_index_for_part("/PPT/Slides/Slide2.xml", by_key), 7u);
  EXPECT_EQ(slide_index_for_part("ppt/slides/slide4.xml", by_key), std::nullopt);
  const PptxXmlElement show = parse("<sldLst><sld r:id=\"rId3\"/><sld r:id=\"rId1\"/><sld/><sld r:id=\"rId2\"/></sldLst>");
  // The show's own order is kept, so 8 comes before 7. rId1 leads to a master, which has no slide
  // index, and drops out like the entry without an id.
  EXPECT_EQ(custom_show_read_slides(show.children, pres, by_key), (std::vector<uint32_t>{8, 7}));

  // Slide 300 was skipped, so it has no entry in the map.
  const std::unordered_map<uint32_t, uint32_t> by_id = {{256, 0}, {257, 1}, {0, 2}};
  const PptxXmlElement section = parse(
      "<sldIdLst><sldId id=\"257\"/><sldId id=\"300\"/><sldId/><sldId id=\"abc\"/><sldId id=\"-4\"/>"
      "<sldId id=\"256.9\"/></sldIdLst>");
  // 257 gives index 1, and 256.9 is cut to 256, giving 0. The 2 is the index under id 0, which the
  // map holds so that an id read as 0 can be seen.
  EXPECT_EQ(section_read_slides(section.children, by_id), (std::vector<uint32_t>{1, 2, 0}));
  EXPECT_TRUE(section_read_slides(section.children, {}).empty());
}

TEST(PptxPresentationLists, Guides) {
  const PptxXmlElement lst = parse(
      "<guideLst><guide pos=\"abc\"/><guide pos=\"inf\"/><guide pos=\" 800\" orient=\"horz\"/><guide pos=\"800\" "
      "orient=\"HORZ\"/><guide/><guide pos=\"-NaN\"/><guide pos=\"1e400\"/><guide pos=\"-8\" orient=\"vert\"/></guideLst>");
  // Positions are in eighths of a point, so 800 gives 100 and -8 gives -1. Text that is no number
  // reads as 0, and the space in " 800" is enough for that; infinite and NaN values drop the
  // guide. The flag is false only for exactly "horz": "HORZ" gives true.
  EXPECT_EQ(view_read_guides(lst.children),
            (std::vector<model::Guide>{{0, true}, {0, false}, {100, true}, {0, true}, {-1, true}}));

  const PptxXmlElement nan_first = list_of("guideLst", 1'200, [](int i) {
    return "<guide pos=\"" + (i < 300 ? std::string("nan") : std::to_string(8 * i)) + "\"/>";
  });
  const auto guides = view_read_guides(nan_first.children);
  // Here the limit counts the guides kept, not the elements seen: the 300 NaN entries use none of
  // the 1,000 places, so all 900 valid ones remain.
  ASSERT_EQ(guides.size(), 900u);
  EXPECT_EQ(guides.front().position, 300.0);
  const PptxXmlElement valid = list_of("guideLst", 1'200, [](int i) { return "<guide pos=\"" + std::to_string(8 * i) + "\"/>"; });
  const auto first = view_read_guides(valid.children);
  ASSERT_EQ(first.size(), 1'000u);
  // The thousandth guide is item 999, at 8 * 999 / 8.
  EXPECT_EQ(first.back().position, 999.0);
}

TEST(PptxPresentationLists, TagsColourMapsParagraphsAndStandIns) {
  const PptxXmlElement tags = parse("<tagLst><tag name=\"A\" val=\"1\"/><tag val=\"x\"/><tag name=\"B\"/></tagLst>");
  // A tag without a name is dropped; one without a value is kept with an empty value.
  EXPECT_EQ(tags_read_list(tags.children), (std::vector<model::Tag>{{"A", "1"}, {"B", ""}}));
  const PptxXmlElement many_tags = list_of("tagLst", 10'003, [](int i) {
    return i == 0 ? std::string("<tag/>") : "<tag name=\"t" + std::to_string(i) + "\"/>";
  });
  // Unlike with guides, the nameless first tag uses up one of the 10,000 places.
  EXPECT_EQ(tags_read_list(many_tags.children).size(), 9'999u);

  const PptxXmlElement clr_map = parse("<p:clrMap xmlns:a=\"A\" bg1=\"lt1\" xmlns=\"D\" tx1=\"dk1\" a:x=\"y\"/>");
  // Namespace declarations are not mappings. Everything else is kept in order under its full name,
  // even with a prefix.
  EXPECT_EQ(color_map_read_attrs(clr_map).entries,
            (std::vector<model::ColorMapEntry>{{"bg1", "lt1"}, {"tx1", "dk1"}, {"a:x", "y"}}));

  const PptxXmlElement body = parse("<txBody><bodyPr/><p><r><t>a</t></r><r><t>b</t></r></p><p/><a:p>c</a:p></txBody>");
  // Runs are joined within a paragraph, and an empty paragraph still gives an entry, so positions
  // match the source.
  EXPECT_EQ(xml_collect_paragraph_texts(body.children), (std::vector<std::string>{"ab", "", "c"}));

  // Each picked comment gives one record, at depth 0 or the parent's + 1.
  const CommentAuthors authors = {{"0", {"Ann", "A"}}};
  std::vector<unsigned> depths;
  // Notes the depth and copies the scale into x to show that both arrive. a.at() throws if the
  // authors are not passed on.
  const CommentReader fake = [&](const PptxXmlElement& e, const CommentAuthors& a, unsigned depth, double scale) {
    depths.push_back(depth);
    model::Comment c;
    c.text = std::string(pptx_xml_attr(e, "t").value_or(""));
    c.author_name = a.at("0").name;
    c.x = scale;
    return c;
  };
  const PptxXmlElement cms = list_of("cmLst", 10'002, [](int i) { return "<cm t=\"" + std::to_string(i) + "\"/>"; });
  const auto comments = comments_read_list(cms.children, authors, 12'700, fake);
  ASSERT_EQ(comments.size(), 10'000u);
  EXPECT_EQ(comments.back().text, "9999");
  EXPECT_EQ(comments.front().author_name, "Ann");
  EXPECT_EQ(comments.front().x, 12'700);
  // The comments above left 10,000 zeros here; without clearing, front() would show one of them.
  depths.clear();
  const PptxXmlElement replies = list_of("replyLst", 1'001, [](int) { return std::string("<reply/>"); });
  EXPECT_EQ(comment_read_replies(replies.children, authors, 2, 8, fake).size(), 1'000u);
  // The parent's depth of 2 gives 3 for its replies.
  EXPECT_EQ(depths.front(), 3u);

  ReadContext ctx;
  const PartContext part;
  int seen = 0;
  // Counts its calls and rejects a style without an id, so the test can tell elements read from
  // styles kept.
  const TableStyleReader styles = [&](const PptxXmlElement& e, ReadContext&, const PartContext&) -> std::optional<model::TableStyle> {
    ++seen;
    const auto id = pptx_xml_attr(e, "styleId");
    if (!id) return std::nullopt;
    model::TableStyle s;
    s.id = std::string(*id);
    return s;
  };
  const PptxXmlElement tbl = list_of("tblStyleLst", 300, [](int i) {
    return i == 0 ? std::string("<a:tblStyle/>") : "<a:tblStyle styleId=\"s" + std::to_string(i) + "\"/>";
  });
  EXPECT_EQ(table_styles_read_list(tbl.children, ctx, part, styles).size(), 255u);
  // The rejected first style counts towards the 256, and the reader is not called for the 44
  // elements after that.
  EXPECT_EQ(seen, 256);
  const auto real = table_styles_read_list(tbl.children, ctx, part);
  ASSERT_EQ(real.size(), 255u);
  // Without an item reader the real one is used, which returns the id "s1" in upper case.
  EXPECT_EQ(real.front().id, "S1");
}

TEST(PptxChartLists, ValueAxesOfChartGroups) {
  // Ids 600, 700, 800, 900 and 950 are value axes; 500 is a category axis. The groups mix them so
  // that each way of picking one axis per group occurs, and 600 is picked twice because repeats
  // are not removed.
  const PptxXmlElement plot = parse(
      "<c:plotArea><c:barChart><c:axId val=\"500\"/><c:axId val=\"600\"/></c:barChart>"
      "<c:lineChart><c:axId val=\"700\"/><c:axId val=\"500\"/></c:lineChart>"
      "<c:areaChart><c:axId val=\"800\"/><c:axId val=\"900\"/></c:areaChart>"
      "<c:pieChart><c:axId val=\"500\"/></c:pieChart>"
      "<c:scatterChart><c:axId val=\"950\"/><c:axId val=\"600\"/></c:scatterChart>"
      "<c:Chart><c:axId val=\"600\"/></c:Chart>"
      "<c:catAx><c:axId val=\"500\"/><c:axPos val=\"b\"/></c:catAx>"
      "<c:valAx><c:axId val=\"600\"/><c:axPos val=\"l\"/></c:valAx>"
      "<c:valAx><c:axId val=\"700\"/><c:axPos val=\"r\"/></c:valAx>"
      "<c:valAx><c:axId val=\"800\"/><c:axPos val=\"b\"/></c:valAx>"
      "<c:valAx><c:axId val=\"900\"/><c:axPos val=\"L\"/></c:valAx>"
      "<c:valAx><c:axPos val=\"l\"/></c:valAx><c:valAx><c:axId/></c:valAx>"
      "<c:valAx><c:axId val=\"950\"/><c:axPos val=\"l\"/></c:valAx></c:plotArea>");
  const auto axes = chart_read_axes(plot.children);
  // Seven c:valAx elements give five axes: one has no c:axId and another has one without a value.
  ASSERT_EQ(axes.size(), 5u);
  EXPECT_EQ(axes[0], (AxisRef{"600", true}));
  // The position must match in exact case, so "L" does not make the axis vertical.
  EXPECT_EQ(axes[3], (AxisRef{"900", false}));
  // bar: 600; line: 700 (vertical); area: both horizontal, first listed;
  // pie: none; scatter: two vertical, first listed; the bare name "Chart" counts.
  EXPECT_EQ(chart_collect_axis_ids(plot.children, axes),
            (std::vector<std::string>{"600", "700", "800", "950", "600"}));
  // The bar chart lists 500 first, but that is not among the value axes, so the next id is taken.
  EXPECT_EQ(chart_first_ax_id(axes, plot.children.front().element()->children), "600");
  // The first c:axId counts, and a position without a value is not vertical.
  EXPECT_EQ(chart_read_axis_ref(parse("<valAx><axId val=\"1\"/><axId val=\"2\"/><axPos/></valAx>")), (AxisRef{"1", false}));
}

TEST(PptxChartLists, LevelsSubtotalsAndCacheTexts) {
  const PptxXmlElement dim = list_of("cx:strDim", 20, [](int i) { return "<cx:lvl n=\"" + std::to_string(i) + "\"/>"; });
  // Returns each level's number as its only text, so the result shows which levels were read.
  const StrPointsReader fake = [](const PptxXmlElement& lvl) {
    return std::vector<std::string>{std::string(pptx_xml_attr(lvl, "n").value_or(""))};
  };
  const auto levels = chartex_read_extra_levels(dim.children, fake);
  // The first level is not an extra one and is skipped. The limit of 16 applies to the rest, so
  // levels 1 to 16 come back and 17 to 19 do not.
  ASSERT_EQ(levels.size(), 16u);
  EXPECT_EQ(levels.front(), std::vector<std::string>{"1"});
  EXPECT_EQ(levels.back(), std::vector<std::string>{"16"});

  const PptxXmlElement subtotals =
      parse("<cx:subtotals><cx:idx val=\"3\"/><cx:idx val=\"abc\"/><cx:idx val=\"-2\"/><cx:idx/>"
            "<cx:idx val=\"5000000000\"/><cx:other val=\"1\"/></cx:subtotals>");
  // An idx without a value gives nothing, other elements are ignored, and 5000000000 stops at the
  // largest 32-bit value.
  EXPECT_EQ(chartex_read_subtotals(subtotals.children), (std::vector<uint32_t>{3, 0, 4'294'967'295u}));
  const PptxXmlElement many = list_of("subtotals", 100'010, [](int i) {
    return i < 10 ? std::string("<idx/>") : "<idx val=\"" + std::to_string(i) + "\"/>";
  });
  const auto capped = chartex_read_subtotals(many.children);
  // Ten entries have no value and do not use up the limit, so the reader must look past the first
  // 100,000 elements to return this many.
  ASSERT_EQ(capped.size(), 100'000u);
  EXPECT_EQ(capped.front(), 10u);

  const PptxXmlElement lvl = parse(
      "<c:lvl><c:pt idx=\"5\"><c:v>five</c:v></c:pt><c:pt idx=\"1\"><c:x/></c:pt><c:pt idx=\"0\"><c:v>z<b>ero</b></c:v>"
      "<c:v>no</c:v></c:pt></c:lvl>");
  // One text for each c:pt in document order, whatever its idx says. Only the first c:v is read,
  // with nested text joined ("z" + "ero"), and a point without one still takes its place as "".
  EXPECT_EQ(xml_collect_text_children(lvl.children, 100), (std::vector<std::string>{"five", "", "zero"}));
  EXPECT_EQ(xml_collect_text_children(lvl.children, 2).size(), 2u);
}

TEST(PptxShapeLists, TimingMediaAndTableGrid) {
  const PptxXmlElement builds = parse(
      "<p:bldLst><p:bldP spid=\"4\" grpId=\"1\" build=\"p\"/><p:bldP spid=\"5\" build=\"whole\"/><p:bldP spid=\"6\"/>"
      "<p:bldP spid=\"abc\" build=\"p\"/><p:bldP spid=\"7.5\" build=\"p\"/><p:bldGraphic spid=\"8\" build=\"p\"/></p:bldLst>");
  // Only p:bldP with build="p" counts. A missing grpId becomes "0", and "7.5" is cut to 7 while
  // the text as written is kept beside it; "abc" drops the entry.
  EXPECT_EQ(timing_read_para_builds(builds.children), (std::vector<ParaBuild>{{4, "1", "4"}, {7, "0", "7.5"}}));

  struct TimeCase {
    const char* attr;
    uint32_t want;
  };
  // Spaces around the number are allowed and fractions are cut off. Out-of-range values go to the
  // nearest limit, while missing or unreadable ones become 0.
  const TimeCase times[] = {{" time=\" 1500 \"", 1500}, {" time=\"1500.9\"", 1500}, {" time=\"-3\"", 0},
                            {" time=\"1e12\"", 4'294'967'295u}, {" time=\"abc\"", 0}, {"", 0}};
  for (const TimeCase& c : times) {
    const auto b = media_read_bookmark(parse(std::string("<bmk name=\"n\"") + c.attr + "/>"));
    EXPECT_EQ(b.time, c.want) << c.attr;
    EXPECT_EQ(b.name, "n");
  }
  EXPECT_EQ(media_read_bookmark(parse("<bmk/>")).name, "");
  const PptxXmlElement bmks = list_of("bmkLst", 1'200, [](int) { return std::string("<p14:bmk/>"); });
  // Bookmarks without a name are kept, so the limit alone sets this count.
  EXPECT_EQ(media_read_bookmarks(bmks.children).size(), 1'000u);

  const PptxXmlElement grid = parse(
      "<a:tblGrid><a:gridCol/><a:gridCol w=\"12700\"/><a:gridCol w=\"-5\"/><a:gridCol w=\"300000000\"/>"
      "<a:gridCol w=\"x\"/></a:tblGrid>");
  // Widths are EMU divided by 12700. A missing or unreadable width becomes 72 points, a negative
  // one 0, and 300000000, about 23,622 points, is cut to 20,000.
  EXPECT_EQ(table_read_grid_widths(grid.children), (std::vector<double>{72, 1, 0, 20'000, 72}));
  const PptxXmlElement wide = list_of("tblGrid", 1'005, [](int) { return std::string("<gridCol w=\"12700\"/>"); });
  EXPECT_EQ(table_read_grid_widths(wide.children).size(), 1'000u);
}

TEST(PptxShapeLists, CustomGeometryGuidesAndPoints) {
  // A guide named "0" is there to show that names are tried before numbers.
  const GeometryGuideTable guides = {{"w", 100}, {"g1", 7}, {"0", 42}};
  struct Case {
    const char* token;
    double want;
  };
  // Spaces around a token are ignored, but case matters, so "G1" is unknown and gives 0. Numbers
  // are held within 1e15 either way, and "inf" gives 0.
  const Case cases[] = {{"w", 100}, {" g1 ", 7}, {" 5 ", 5}, {"G1", 0}, {"abc", 0}, {"inf", 0},
                        {"2e20", 1e15}, {"-2e20", -1e15}, {"0", 42}, {"1.5", 1.5}};
  for (const Case& c : cases) EXPECT_EQ(geometry_guide_lookup(guides, c.token), c.want) << c.token;

  const PptxXmlElement cmd = parse("<a:cubicBezTo><a:pt x=\"w\" y=\" 5 \"/><a:pt/><a:pt x=\"q\" y=\"g1\"/></a:cubicBezTo>");
  using P = std::pair<double, double>;
  // A missing coordinate is looked up as the token "0", so the guide of that name turns the empty
  // point into 42, 42. The unknown name "q" gives 0.
  EXPECT_EQ(custgeom_read_points(cmd.children, guides), (std::vector<P>{{100, 5}, {42, 42}, {0, 7}}));
  // With no guides, "0" is a plain number again, and names such as "w" and "g1" give 0.
  EXPECT_EQ(custgeom_read_points(cmd.children, {}), (std::vector<P>{{0, 5}, {0, 0}, {0, 0}}));

  // Any run of spaces and tabs separates operands, and at most three are read, so the 4 is
  // ignored.
  EXPECT_EQ(custgeom_formula_operands("  w \t\t g1   3  4", guides), (std::vector<double>{100, 7, 3}));
  // The bytes are an em space, which separates as well. The literal is split before the 2 because
  // a hex escape would otherwise take it in as another digit.
  EXPECT_EQ(custgeom_formula_operands("w\xE2\x80\x83" "2", guides), (std::vector<double>{100, 2}));
  EXPECT_TRUE(custgeom_formula_operands(" \t ", guides).empty());
}

TEST(PptxThemeLists, ScriptFonts) {
  const PptxXmlElement major = list_of("a:majorFont", 300, [](int i) {
    return i < 10 ? std::string("<a:font typeface=\"x\"/>")
                  : "<a:font script=\"S" + std::to_string(i + 1) + "\" typeface=\"T\"/>";
  });
  const auto fonts = theme_read_script_fonts(major.children);
  // The ten fonts without a script do not use up the 256 places, so items 10 to 265 are kept: S11
  // to S266.
  ASSERT_EQ(fonts.size(), 256u);
  EXPECT_EQ(fonts.front().script, "S11");
  EXPECT_EQ(fonts.back().script, "S266");
  // A script without a typeface is kept with an empty one.
  EXPECT_EQ(theme_read_script_font(parse("<font script=\"Jpan\"/>")), (model::ScriptFont{"Jpan", ""}));
}

}  // namespace list_readers_test
}  // namespace quarvelin::pptx
