/*
 * Checks how a rendered chart is put on an existing picture of a deck, and how little of the
 * package changes in doing so. Most tests build a small deck, call pptx_replace_chart_picture and
 * compare whole parts byte for byte, and several then read the picture back through the scanning
 * code. A write can touch five places that must agree: the image, the tags part, the slide, its
 * relationships and the content types. The later tests take the helpers for XML edits,
 * relationship ids, content types and reference counts on their own.
 */
#include "pptx_file/chart_picture.h"

#include <gtest/gtest.h>

#include "base/encode.h"
#include "pptx_file/chart_list.h"
#include "tests/app/pptx_file/deck_fixture.h"

namespace pelnor::pptx_file {
namespace {

namespace fx = pelnor::pptx_fixture;

constexpr std::string_view kSlide = "ppt/slides/slide1.xml";
// The relationships of a part lie in a _rels folder beside it, under the part's name plus ".rels".
// The ids used in the slide are looked up there.
constexpr std::string_view kRels = "ppt/slides/_rels/slide1.xml.rels";
const std::string kLayoutRel = fx::rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml");

// Used both to build tags parts and to state what the writer must produce. The comparison is by
// bytes, so the \r\n after the declaration matters.
std::string tags_part(std::string_view tags) {
  return fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<p:tagLst {}>{}</p:tagLst>", fx::kNs,
                     tags);
}

// The PNG and the payload are made from the same chart JSON, so a picture read back after a write
// finds the same chart in both places.
struct Written {
  std::string png = fx::chart_png(fx::chart_json());
  std::string payload = base::base64_encode(testing_hub::codec1_payload(fx::chart_json()));
};

// PNG bytes can't go into a part named .jpeg, so the first write has to add a media part and a
// relationship to it.
TEST(DeckChartWrite, FirstWriteOnAJpegPictureAddsMediaTagsAndRelationshipsByteForByte) {
  const std::string tree = "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Title\"/></p:nvSpPr></p:sp>\n  " +
                           fx::picture(4, "Chart 1", "rId2");
  auto package = fx::package_of(fx::deck({tree}, {kLayoutRel + fx::rel("rId2", "image", "../media/image1.jpeg")},
                                         {{"ppt/media/image1.jpeg", "\xff\xd8jpeg"}}));
  const Written w;
  ASSERT_TRUE(pptx_replace_chart_picture(package, kSlide, 4, w.png, w.payload, "chart-1"));

  // The title shape and the whitespace between the shapes come back as they were. Only the embed
  // id and the nvPr of shape 4 differ.
  EXPECT_EQ(fx::part_text(package, kSlide),
            fx::slide("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Title\"/></p:nvSpPr></p:sp>\n  " +
                      fx::picture(4, "Chart 1", "rId3",
                                  "<p:nvPr><p:custDataLst><p:tags r:id=\"rId4\"/></p:custDataLst></p:nvPr>")));
  // New ids continue after the highest one present: with rId2 in use, the image gets rId3 and then
  // the tags get rId4. The old image relationship stays, as does the JPEG part checked below.
  EXPECT_EQ(fx::part_text(package, kRels),
            fx::rels(kLayoutRel + fx::rel("rId2", "image", "../media/image1.jpeg") +
                     fx::rel("rId3", "image", "../media/halvestrom1.png") + fx::rel("rId4", "tags", "../tags/tag1.xml")));
  // The two new parts are declared in different ways: png by its extension, once for the package,
  // and the tags part by its own name, because the generic type of .xml would not fit it.
  EXPECT_EQ(fx::part_text(package, "[Content_Types].xml"),
            fx::content_types("<Default Extension=\"png\" ContentType=\"image/png\"/>"
                              "<Override PartName=\"/ppt/tags/tag1.xml\" "
                              "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.tags+xml\"/>"));
  EXPECT_EQ(fx::part_text(package, "ppt/tags/tag1.xml"),
            tags_part(fmt::format("<p:tag name=\"HALVESTROM\" val=\"1\"/><p:tag name=\"HALVESTROMPAYLOAD\" val=\"{}\"/>"
                                  "<p:tag name=\"HALVESTROMID\" val=\"chart-1\"/>",
                                  w.payload)));
  EXPECT_EQ(fx::part_text(package, "ppt/media/halvestrom1.png"), w.png);
  EXPECT_EQ(fx::part_text(package, "ppt/media/image1.jpeg"), "\xff\xd8jpeg");

  // 256 is the slide id and 4 the shape id. With a payload in both the tags and the PNG, the tags
  // are reported as the source.
  const auto read = pptx_find_picture(package, 256, 4);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(chart_payload_state(*read), "tags+png");
  EXPECT_EQ(read->source, "tags");
  EXPECT_EQ(read->chart_id, "chart-1");
  EXPECT_EQ(read->data->at("title"), "Revenue");

  // The second write overwrites the picture's own PNG and rewrites its tags: no new parts.
  const auto parts_before = package.parts.size();
  const std::string slide_before = fx::part_text(package, kSlide);
  const std::string rels_before = fx::part_text(package, kRels);
  const std::string png2 = fx::chart_png(fx::chart_json("Cost"));
  ASSERT_TRUE(pptx_replace_chart_picture(package, kSlide, 4, png2, "cGF5", "chart-1"));
  EXPECT_EQ(package.parts.size(), parts_before);
  EXPECT_EQ(fx::part_text(package, kSlide), slide_before);
  EXPECT_EQ(fx::part_text(package, kRels), rels_before);
  EXPECT_EQ(fx::part_text(package, "ppt/media/halvestrom1.png"), png2);
  EXPECT_NE(fx::part_text(package, "ppt/tags/tag1.xml").find("val=\"cGF5\""), std::string::npos);

  // What was written survives the trip to ZIP bytes and back.
  const auto reopened = pptx_package_open(pptx_package_write(package).value());
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(fx::part_text(*reopened, kSlide), slide_before);
  EXPECT_EQ(pptx_find_picture(*reopened, 256, 4)->picture.media, "ppt/media/halvestrom1.png");
}

TEST(DeckChartWrite, TagsAttachInEachShapeOfNvPr) {
  // The schema puts custDataLst after the placeholder and before extLst, so the list can't simply
  // go to the end of nvPr. A reference whose part is absent is left alone and a new one is added
  // beside it. In the default namespace case the new elements carry no prefix, like the picture
  // around them. The srcRect is gone afterwards, because a crop made for the old image would cut
  // the edges off the new one.
  const struct {
    std::string_view label;
    std::string pic;       // the picture before
    std::string expected;  // after
  } cases[] = {
      {"self-closing nvPr", fx::picture(4, "c", "rId2"),
       fx::picture(4, "c", "rId2", "<p:nvPr><p:custDataLst><p:tags r:id=\"rId3\"/></p:custDataLst></p:nvPr>")},
      {"empty custDataLst", fx::picture(4, "c", "rId2", "<p:nvPr><p:custDataLst/></p:nvPr>"),
       fx::picture(4, "c", "rId2", "<p:nvPr><p:custDataLst><p:tags r:id=\"rId3\"/></p:custDataLst></p:nvPr>")},
      {"filled custDataLst, tags part missing",
       fx::picture(4, "c", "rId2", "<p:nvPr><p:custDataLst><p:tags r:id=\"rId9\"/></p:custDataLst></p:nvPr>"),
       fx::picture(4, "c", "rId2",
                   "<p:nvPr><p:custDataLst><p:tags r:id=\"rId9\"/><p:tags r:id=\"rId10\"/></p:custDataLst></p:nvPr>")},
      {"extLst", fx::picture(4, "c", "rId2", "<p:nvPr><p:ph idx=\"1\"/><p:extLst><p:ext uri=\"u\"/></p:extLst></p:nvPr>"),
       fx::picture(4, "c", "rId2",
                   "<p:nvPr><p:ph idx=\"1\"/><p:custDataLst><p:tags r:id=\"rId3\"/></p:custDataLst><p:extLst><p:ext "
                   "uri=\"u\"/></p:extLst></p:nvPr>")},
      {"nvPr with an end tag", fx::picture(4, "c", "rId2", "<p:nvPr>\n</p:nvPr>"),
       fx::picture(4, "c", "rId2", "<p:nvPr>\n<p:custDataLst><p:tags r:id=\"rId3\"/></p:custDataLst></p:nvPr>")},
      {"srcRect", fx::picture(4, "c", "rId2", "<p:nvPr/>", "<a:srcRect l=\"10\" t=\"5\"/>"),
       fx::picture(4, "c", "rId2", "<p:nvPr><p:custDataLst><p:tags r:id=\"rId3\"/></p:custDataLst></p:nvPr>")},
      {"default namespace",
       "<pic xmlns=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><nvPicPr><cNvPr id=\"4\" name=\"c\"/>"
       "<cNvPicPr/><nvPr/></nvPicPr><blipFill><a:blip r:embed=\"rId2\"/></blipFill><spPr/></pic>",
       "<pic xmlns=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><nvPicPr><cNvPr id=\"4\" name=\"c\"/>"
       "<cNvPicPr/><nvPr><custDataLst><tags r:id=\"rId3\"/></custDataLst></nvPr></nvPicPr><blipFill><a:blip "
       "r:embed=\"rId2\"/></blipFill><spPr/></pic>"},
  };
  for (const auto& c : cases) {
    std::string rels = fx::rel("rId2", "image", "../media/image1.png");
    // Tied to the wording of the label: only the "filled" case has an rId9, and it points to a
    // part the deck doesn't contain. Renaming that label would take the relationship away.
    if (c.label.starts_with("filled")) rels += fx::rel("rId9", "tags", "../tags/gone.xml");
    auto package = fx::package_of(fx::deck({c.pic}, {rels}, {{"ppt/media/image1.png", fx::plain_png()}}));
    const Written w;
    const auto written = pptx_replace_chart_picture(package, kSlide, 4, w.png, w.payload, "id");
    ASSERT_TRUE(written) << c.label << ": " << written.error();
    // fx::slide wraps the expected picture in the same surroundings as the deck builder, so a
    // change anywhere else on the slide fails here as well.
    EXPECT_EQ(fx::part_text(package, kSlide), fx::slide(c.expected)) << c.label;
    // The picture's own PNG is overwritten in place; its relationship stays.
    EXPECT_EQ(fx::part_text(package, "ppt/media/image1.png"), w.png) << c.label;
    EXPECT_EQ(pptx_package_bytes(package, "ppt/media/halvestrom1.png"), std::nullopt) << c.label;
    // A scan of all slides, not a lookup by id, so a picture duplicated by the edit would show in
    // the size.
    const auto read = pptx_scan_slides(package);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->size(), 1u) << c.label;
    EXPECT_EQ(chart_payload_state(read->front()), "tags+png") << c.label;
  }
}

// A PNG may be overwritten in place only when this picture alone uses it. Otherwise the chart
// would appear in the other picture too.
TEST(DeckChartWrite, SharedOrReusedPngsGetANewMediaPart) {
  const std::string rel_png = fx::rel("rId2", "image", "../media/image1.png");
  // The two cases need different evidence. On one slide both pictures go through the same
  // relationship rId2, so counting relationships finds a single use, and the embeds on the slide
  // have to be looked at as well. Across slides each has its own relationship to the same part.
  const struct {
    std::string_view label;
    fx::Parts parts;
  } cases[] = {
      {"used twice on the slide",
       fx::deck({fx::picture(4, "a", "rId2") + fx::picture(5, "b", "rId2")}, {rel_png},
                {{"ppt/media/image1.png", fx::plain_png()}})},
      {"shared with another slide",
       fx::deck({fx::picture(4, "a", "rId2"), fx::picture(7, "b", "rId2")}, {rel_png, rel_png},
                {{"ppt/media/image1.png", fx::plain_png()}})},
  };
  for (const auto& c : cases) {
    auto package = fx::package_of(c.parts);
    const Written w;
    ASSERT_TRUE(pptx_replace_chart_picture(package, kSlide, 4, w.png, w.payload, "id")) << c.label;
    EXPECT_EQ(fx::part_text(package, "ppt/media/image1.png"), fx::plain_png()) << c.label;
    EXPECT_EQ(fx::part_text(package, "ppt/media/halvestrom1.png"), w.png) << c.label;
    const auto pictures = pptx_slide_pictures(fx::part_text(package, kSlide)).value();
    EXPECT_EQ(pictures[0].embed, "rId3") << c.label;
    // Only the first case has a second picture on this slide. It must go on pointing to the old
    // image.
    if (pictures.size() > 1) {
      EXPECT_EQ(pictures[1].embed, "rId2") << c.label;
    }
  }
}

TEST(DeckChartWrite, ExistingTagsAreMergedAndTheSlideKeepsItsBytes) {
  const std::string nv = "<p:nvPr><p:custDataLst><p:tags r:id=\"rId3\"/></p:custDataLst></p:nvPr>";
  // The tags part already holds a foreign tag and the payload tag in lower case. Names are matched
  // without regard to case: the old spelling and position stay and only the value changes, while
  // tags not found are added at the end.
  auto package = fx::package_of(fx::deck(
      {fx::picture(4, "c", "rId2", nv)},
      {fx::rel("rId2", "image", "../media/image1.png") + fx::rel("rId3", "tags", "../tags/tag1.xml")},
      {{"ppt/media/image1.png", fx::plain_png()},
       {"ppt/tags/tag1.xml", tags_part("<p:tag name=\"OTHER\" val=\"keep &amp; go\"/>"
                                       "<p:tag name=\"halvestrompayload\" val=\"old\"/>")}}));
  const std::string slide_before = fx::part_text(package, kSlide);
  const std::string rels_before = fx::part_text(package, kRels);
  ASSERT_TRUE(pptx_replace_chart_picture(package, kSlide, 4, fx::chart_png(fx::chart_json()), "cGF5", "it's"));
  // The picture already has its tags reference and a PNG of its own, so neither the slide nor its
  // relationships need an edit.
  EXPECT_EQ(fx::part_text(package, kSlide), slide_before);
  EXPECT_EQ(fx::part_text(package, kRels), rels_before);
  // The foreign value still reads &amp; and not &amp;amp;, so it is not escaped a second time on
  // the way through. The apostrophe needs no escape between double quotes.
  EXPECT_EQ(fx::part_text(package, "ppt/tags/tag1.xml"),
            tags_part("<p:tag name=\"OTHER\" val=\"keep &amp; go\"/><p:tag name=\"halvestrompayload\" val=\"cGF5\"/>"
                      "<p:tag name=\"HALVESTROM\" val=\"1\"/><p:tag name=\"HALVESTROMID\" val=\"it's\"/>"));
}

TEST(DeckChartWrite, RefusesPicturesItCannotPlaceAChartOn) {
  const std::string rel_png = fx::rel("rId2", "image", "../media/image1.png");
  // Each case lacks one thing the write depends on: the shape, the relationships part, an embedded
  // image (r:link only links one), the relationship itself, nvPr, or well-formed XML. Only the
  // nvPr case brings a media part, since the others are expected to fail over something else.
  const struct {
    fx::Parts parts;
    std::uint32_t shape;
    std::string error;
  } cases[] = {
      {fx::deck({fx::picture(4, "a", "rId2")}, {rel_png}), 9, "ppt/slides/slide1.xml has no picture with shape id 9"},
      {fx::deck({fx::picture(4, "a", "rId2")}, {""}), 4, "ppt/slides/slide1.xml has no relationships part"},
      {fx::deck({"<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"l\"/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip "
                 "r:link=\"rId2\"/></p:blipFill></p:pic>"},
                {rel_png}),
       4, "the picture has no image reference (r:embed)"},
      {fx::deck({fx::picture(4, "a", "rId7")}, {rel_png}), 4, "the picture's image relationship is missing"},
      {fx::deck({"<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"l\"/></p:nvPicPr><p:blipFill><a:blip "
                 "r:embed=\"rId2\"/></p:blipFill></p:pic>"},
                {rel_png}, {{"ppt/media/image1.png", fx::plain_png()}}),
       4, "the picture has no p:nvPr to attach tags to"},
      {fx::deck({"<p:pic><a>"}, {rel_png}), 4, "slide XML: "},
  };
  for (const auto& c : cases) {
    auto package = fx::package_of(c.parts);
    // The text "png" is no image, yet every expected message is about the slide or the picture.
    const auto written = pptx_replace_chart_picture(package, kSlide, c.shape, "png", "cGF5", "id");
    ASSERT_FALSE(written) << c.error;
    // Only the start is compared, because the message of the XML parser follows "slide XML: " and
    // its wording isn't fixed here.
    EXPECT_TRUE(written.error().starts_with(c.error)) << written.error();
  }
}

TEST(DeckChartWrite, StringEditsKeepEverythingAroundThem) {
  EXPECT_EQ(xml_escape_attribute("a & b < c > \"d\" 'e'\t\n"), "a &amp; b &lt; c &gt; &quot;d&quot; 'e'\t\n");
  // The function expects raw text. Escaping what is already escaped changes its meaning, so it
  // must be applied once.
  EXPECT_EQ(xml_escape_attribute("&amp;"), "&amp;amp;");
  EXPECT_EQ(concat_item_texts({{"A&B", "x\"y"}}), R"(<p:tag name="A&amp;B" val="x&quot;y"/>)");
  EXPECT_EQ(concat_item_texts({{"a", "<1>"}, {"b", "it's"}}), R"(<p:tag name="a" val="&lt;1&gt;"/><p:tag name="b" val="it's"/>)");
  EXPECT_EQ(concat_item_texts({}), "");
  // The attribute is found by its local name, whatever its prefix, and the quote character in use
  // is kept. A double quote in the value is escaped even between single quotes.
  EXPECT_EQ(xml_set_attribute("<a:blip r:embed='rId2' x=\"1\"/>", "embed", "rId\"9"),
            "<a:blip r:embed='rId&quot;9' x=\"1\"/>");
  // Blanks around the equals sign, or a value that never ends, give no result, so a caller has to
  // handle the empty case instead of writing a half-edited tag.
  EXPECT_EQ(xml_set_attribute("<a:blip r:embed = \"rId2\"/>", "embed", "rId9"), std::nullopt);
  EXPECT_EQ(xml_set_attribute("<a:blip r:embed=\"rId2/>", "embed", "rId9"), std::nullopt);
  // The child goes in front of the end tag, after the children already there. In the next check a
  // self-closing root is first opened into a pair of tags.
  EXPECT_EQ(xml_insert_child("<Types><A/></Types>", "Types", "<B/>").value(), "<Types><A/><B/></Types>");
  EXPECT_EQ(xml_insert_child("<?xml?><Types xmlns=\"x\"/>", "Types", "<B/>").value(), "<?xml?><Types xmlns=\"x\"><B/></Types>");
  EXPECT_EQ(xml_insert_child("<TypesX/><Types/>", "Types", "<B/>").value(), "<TypesX><B/></Types><Types/>");
  EXPECT_EQ(xml_insert_child("<Other/>", "Types", "<B/>").error(), "no <Types> element");
  EXPECT_EQ(xml_insert_child("<Types>", "Types", "<B/>").error(), "malformed <Types>");
  // Edits are start, end and text, with the end excluded and all offsets counted in the original
  // string, so they may be listed in any order. Here b becomes X, e becomes Y, the + with the
  // empty range 4 to 4 lands in front of Y, and the edit at 0 opens the result.
  EXPECT_EQ(xml_apply_edits("abcdef", {{1, 2, "X"}, {4, 4, "+"}, {4, 5, "Y"}, {0, 0, "<"}}), "<aXcd+Yf");
  // Targets are relative to the folder of the part that refers to them: from ppt/slides one step
  // up leads to ppt. A part at the top has no folder, so the target is given in full.
  EXPECT_EQ(pptx_relative_target("ppt/slides/slide4.xml", "ppt/media/halvestrom2.png"), "../media/halvestrom2.png");
  EXPECT_EQ(pptx_relative_target("ppt/slides/slide4.xml", "ppt/tags/tag7.xml"), "../tags/tag7.xml");
  EXPECT_EQ(pptx_relative_target("ppt/presentation.xml", "ppt/slides/slide1.xml"), "slides/slide1.xml");
  EXPECT_EQ(pptx_relative_target("top.xml", "ppt/a.xml"), "ppt/a.xml");
  EXPECT_EQ(rels_add_relationship(fx::rels(""), "rId1", "t&", "a\"b").value(),
            fx::rels("<Relationship Id=\"rId1\" Type=\"t&amp;\" Target=\"a&quot;b\"/>"));
  const std::string r = fx::rels(fx::rel("rId1", "image", "http://x") + "<Relationship Id=\"rId2\" Target=\"/ppt/a.xml\" TargetMode=\"External\"/>");
  // An external target is returned as written, with its leading slash. An unknown id gives an
  // empty result.
  EXPECT_EQ(rels_target_by_id(r, "ppt/slides/slide1.xml", "rId2"), "/ppt/a.xml");
  EXPECT_EQ(rels_target_by_id(r, "ppt/slides/slide1.xml", "rId3"), std::nullopt);
}

TEST(DeckChartWrite, APicturesAltTextIsSetInItsOwnTag) {
  struct Case {
    const char* tag;
    const char* value;
    std::optional<std::string> out;
  };
  // The attribute has to be found by walking the tag, not by searching for its name: twice the
  // text descr appears inside the value of name and must be left alone. When the attribute is
  // absent it goes behind the last one, before any whitespace at the end of the tag. An unquoted
  // or unclosed value, or text that is no tag, gives no result.
  const Case cases[] = {
      {R"(<p:cNvPr id="4" name="Chart 1" descr="Old"/>)", "New & \"x\"", R"(<p:cNvPr id="4" name="Chart 1" descr="New &amp; &quot;x&quot;"/>)"},
      {R"(<p:cNvPr id='4' descr='Old' name='a descr="no"'>)", "N", R"(<p:cNvPr id='4' descr='N' name='a descr="no"'>)"},
      {R"(<p:cNvPr name="x descr=y" id="4"/>)", "T", R"(<p:cNvPr name="x descr=y" id="4" descr="T"/>)"},
      {"<p:cNvPr\n id = \"4\"\n/>", "T", "<p:cNvPr\n id = \"4\" descr=\"T\"\n/>"},
      {R"(<p:cNvPr id="4/>)", "T", std::nullopt},
      {R"(<p:cNvPr id=4/>)", "T", std::nullopt},
      {"not a tag", "T", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(xml_set_plain_attribute(c.tag, "descr", c.value), c.out) << c.tag;

  // On a chart picture: the alt text changes with the rendering, and nothing else around it.
  auto package = fx::package_of(fx::deck({fx::picture(4, "Chart 1", "rId2")},
                                         {kLayoutRel + fx::rel("rId2", "image", "../media/image1.png")},
                                         {{"ppt/media/image1.png", fx::plain_png()}}));
  const Written w;
  ASSERT_TRUE(pptx_replace_chart_picture(package, kSlide, 4, w.png, w.payload, "chart-1", "Revenue"));
  EXPECT_EQ(pptx_find_picture(package, 256, 4)->picture.descr, "Revenue");
  const std::string slide = fx::part_text(package, kSlide);
  // Writing the same text again must leave the slide identical, so the attribute is replaced and
  // not added twice.
  ASSERT_TRUE(pptx_replace_chart_picture(package, kSlide, 4, w.png, w.payload, "chart-1", "Revenue"));
  EXPECT_EQ(fx::part_text(package, kSlide), slide);
  // Without the last argument the alt text set before is kept, not cleared.
  ASSERT_TRUE(pptx_replace_chart_picture(package, kSlide, 4, w.png, w.payload, "chart-1"));
  EXPECT_EQ(fx::part_text(package, kSlide), slide);
}

TEST(DeckChartWrite, NextRelationshipIds) {
  // Wraps bare ids in relationships, since rels_next_id takes the whole list and the other fields
  // play no part in these checks.
  const auto ids = [](std::vector<std::string> list) {
    std::vector<EditorRelationship> rels;
    for (auto& id : list) rels.push_back({std::move(id), "", "", false});
    return rels_next_id(rels);
  };
  // The next id is the highest number plus one. The gap at 2 is not filled.
  EXPECT_EQ(ids({"rId1", "rId3", "rId4"}), "rId5");
  EXPECT_EQ(ids({"rId+4", "rId5"}), "rId6");
  EXPECT_EQ(ids({"image1", "rId1x"}), "rId1");
  EXPECT_EQ(ids({}), "rId1");
  // Only ids with the exact prefix rId and a number that fits 32 bits count. rID9 differs in case
  // and the last one is too large, which leaves 07, read as 7, and so rId8.
  EXPECT_EQ(ids({"rID9", "rId07", "rId4294967296"}), "rId8");
  // The largest 32-bit number still counts, and adding one must not wrap round to zero.
  EXPECT_EQ(ids({"rId4294967295"}), "rId4294967296");
  EXPECT_EQ(ids({"rId2", "rId3"}), "rId4");
}

TEST(DeckChartWrite, ContentTypesAreAddedOnceCaseInsensitively) {
  // The extension and the part name are both present, but in upper case. Adding either again would
  // declare the same thing twice, so the part must stay byte for byte the same.
  auto package = fx::package_of({{"[Content_Types].xml",
                                  fx::content_types("<Default Extension=\"PNG\" ContentType=\"image/png\"/>"
                                                    "<Override PartName=\"/PPT/TAGS/TAG3.XML\" ContentType=\"t\"/>")}});
  const std::string before = fx::part_text(package, "[Content_Types].xml");
  ASSERT_TRUE(content_types_add_default(package, "png", "image/png"));
  ASSERT_TRUE(content_types_add_override(package, "ppt/tags/tag3.xml", "t"));
  EXPECT_EQ(fx::part_text(package, "[Content_Types].xml"), before);
  // The part name is passed without a leading slash and is written with one, with its ampersand
  // escaped.
  ASSERT_TRUE(content_types_add_override(package, "ppt/tags/a&b.xml", "t"));
  EXPECT_NE(fx::part_text(package, "[Content_Types].xml").find("<Override PartName=\"/ppt/tags/a&amp;b.xml\" ContentType=\"t\"/></Types>"),
            std::string::npos);

  auto empty = fx::package_of({{"[Content_Types].xml", "<Types xmlns=\"x\"/>"}});
  ASSERT_TRUE(content_types_add_default(empty, "png", "image/png"));
  EXPECT_EQ(fx::part_text(empty, "[Content_Types].xml"),
            "<Types xmlns=\"x\"><Default Extension=\"png\" ContentType=\"image/png\"/></Types>");
  auto none = fx::package_of({});
  // An absent content types part is reported as an error and is not created.
  EXPECT_EQ(content_types_add_default(none, "png", "image/png").error(), "the package has no [Content_Types].xml");
}

TEST(DeckChartWrite, TargetReferencesAcrossThePackage) {
  // Three relationships lead to the image: one on each slide, the second through an absolute
  // target, and one in the layout. The unclosed rels part is passed over without failing the
  // count, and x.rels is not counted because it lies outside a _rels folder.
  const auto package = fx::package_of(fx::deck(
      {fx::picture(4, "a", "rId2"), fx::picture(5, "b", "rId2")},
      {fx::rel("rId2", "image", "../media/image1.png"), fx::rel("rId2", "image", "/ppt/media/image1.png")},
      {{"ppt/slideLayouts/_rels/slideLayout1.xml.rels", fx::rels(fx::rel("rId1", "image", "../media/image1.png"))},
       {"ppt/_rels/broken.xml.rels", "<Relationships>"},
       {"notrels/x.rels", fx::rels(fx::rel("rId1", "image", "media/image1.png"))}}));
  EXPECT_EQ(pptx_count_target_refs(package, "ppt/media/image1.png"), 3u);
  // None of the relationships listed above leads to the slide, so this one reference comes from
  // what the deck builder adds.
  EXPECT_EQ(pptx_count_target_refs(package, "ppt/slides/slide1.xml"), 1u);
}

}  // namespace
}  // namespace pelnor::pptx_file
