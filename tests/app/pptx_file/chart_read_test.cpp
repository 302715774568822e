/*
 * Builds slide markup and small decks in memory and checks how chart data is found behind
 * pictures. Slide XML is parsed into picture records carrying byte offsets, a record is joined
 * with its slide's relationships, and whole-package scans then give each picture its data, source,
 * state and error text. The payload helpers wrap the fixture's chart JSON for tags parts while PNG
 * fixtures carry such JSON in a chunk, so a case can supply either source, both or neither. The
 * remaining tests cover large pictures, lookup by slide and shape id, and payload texts on their
 * own.
 */
#include "pptx_file/chart_read.h"

#include <gtest/gtest.h>

#include "base/encode.h"
#include "pptx_file/chart_list.h"
#include "testing/picture_decks.h"
#include "testing/zip_fixtures.h"
#include "tests/app/pptx_file/deck_fixture.h"

namespace pelnor::pptx_file {
namespace {

namespace fx = pelnor::pptx_fixture;

std::string tags_with(std::string_view tags) {
  return fmt::format("<?xml version=\"1.0\"?>\r\n<p:tagLst {}>{}</p:tagLst>", fx::kNs, tags);
}

// Neither argument is escaped, so a value may hold a character reference: "&#10;" in a case below
// reaches the reader as a line break at the end of the payload.
std::string payload_tag(std::string_view name, std::string_view value) {
  return fmt::format("<p:tag name=\"{}\" val=\"{}\"/>", name, value);
}

// The encoding runs chart JSON, then codec bytes, then base64. The PNG chunk takes the codec bytes
// without the base64 step.
std::string good_payload(std::string_view title = "Revenue") {
  return base::base64_encode(testing_hub::codec1_payload(fx::chart_json(title)));
}

TEST(DeckChartRead, PicturesOfASlideWithTheirPositions) {
  // Holds five p:pic elements: one in a group, one in each branch of the alternate content, one
  // empty and one with a non-numeric id.
  const std::string xml = fx::slide(
      "<p:grpSp><p:pic><p:nvPicPr><p:cNvPr id=\"7\" name=\"In group\" descr=\"a &amp; b\"/><p:nvPr>"
      "<p:custDataLst><p:tags r:id=\"rId5\"/></p:custDataLst><p:extLst/><p:extLst/></p:nvPr></p:nvPicPr>"
      "<p:blipFill><a:blip r:embed=\"rId2\"><a:extLst/></a:blip><a:srcRect/></p:blipFill>"
      "<p:spPr><a:xfrm><a:ext cx=\"10\" cy=\"20\"/></a:xfrm></p:spPr></p:pic></p:grpSp>"
      "<mc:AlternateContent><mc:Choice><p:pic><p:nvPicPr><p:cNvPr name=\"choice\"/></p:nvPicPr></p:pic></mc:Choice>"
      "<mc:Fallback><p:pic><p:nvPicPr><p:cNvPr id=\"9\" name=\"fallback\"/></p:nvPicPr></p:pic></mc:Fallback>"
      "</mc:AlternateContent><p:pic/>"
      "<p:pic><p:nvPicPr><p:cNvPr id=\"x\"/></p:nvPicPr><p:spPr><a:xfrm><a:off x=\"-5\" y=\"6\"/></a:xfrm></p:spPr></p:pic>");
  const auto pictures = pptx_slide_pictures(xml);
  ASSERT_TRUE(pictures) << pictures.error();
  // The picture in mc:Fallback is left out, so alternate content yields only its Choice picture
  // and the indices below run group, choice, empty, last.
  ASSERT_EQ(pictures->size(), 4u);
  const SlidePicture& g = (*pictures)[0];
  EXPECT_EQ(g.id, 7u);
  EXPECT_EQ(g.name, "In group");
  EXPECT_EQ(g.descr, "a & b");
  EXPECT_EQ(g.prefix, "p");
  EXPECT_EQ(g.embed, "rId2");
  EXPECT_EQ(g.tags_rid, "rId5");
  // These optionals are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(g.blip && g.src_rect && g.cust_data_end && g.nv_pr_end && g.ext_lst);
  // The range covers the start tag alone, without the a:extLst child or the closing tag. For the
  // self-closing a:srcRect the same range is the whole element.
  EXPECT_EQ(xml.substr(g.blip->start, g.blip->end - g.blip->start), "<a:blip r:embed=\"rId2\">");
  EXPECT_EQ(xml.substr(g.src_rect->start, g.src_rect->end - g.src_rect->start), "<a:srcRect/>");
  // The offset is that of the closing tag's "<", so text inserted there becomes the last child of
  // the list. The p:nvPr end offset works the same way.
  EXPECT_EQ(xml.substr(*g.cust_data_end, 16), "</p:custDataLst>");
  EXPECT_EQ(xml.substr(*g.nv_pr_end, 9), "</p:nvPr>");
  EXPECT_EQ(xml.substr(*g.ext_lst, 10), "<p:extLst/");
  // Two p:extLst elements follow each other in p:nvPr, and the first one's position is kept.
  EXPECT_EQ(xml.find("<p:extLst/>"), *g.ext_lst);
  // Offset and extent are independent: this a:xfrm has an a:ext but no a:off.
  EXPECT_FALSE(g.offset);
  EXPECT_EQ(g.extent, (EmuPoint{10, 20}));
  EXPECT_EQ((*pictures)[1].name, "choice");
  // A missing id reads as 0, and so does the non-numeric "x" of the last picture, so 0 does not
  // identify a picture uniquely.
  EXPECT_EQ((*pictures)[1].id, 0u);
  EXPECT_EQ((*pictures)[2].name, "");  // the empty p:pic
  EXPECT_EQ((*pictures)[3].id, 0u);
  EXPECT_EQ((*pictures)[3].offset, (EmuPoint{-5, 6}));

  // Two entries share rId2. The one whose last field is true is passed over although it comes
  // first, so the media resolves to b.png.
  const SlideChartPicture built = slide_chart_picture_build(
      {"ppt/slides/slide1.xml", 1, 256},
      {{"rId2", "", "ppt/media/a.png", true}, {"rId2", "", "ppt/media/b.png", false}, {"rId5", "", "ppt/tags/t.xml", false}}, g);
  EXPECT_EQ(built.media, "ppt/media/b.png");
  EXPECT_EQ(built.tags_part, "ppt/tags/t.xml");
  // A missing offset counts as 0,0 as long as there is an extent; without an extent there is no
  // frame at all, as the next check shows.
  EXPECT_EQ(built.frame, (EmuFrame{0, 0, 10, 20}));
  EXPECT_FALSE(slide_chart_picture_build({}, {}, (*pictures)[3]).frame);  // a:off without a:ext
  EXPECT_TRUE(pptx_slide_pictures("<p:pic><a></p:pic>").error().starts_with("slide XML: "));
}

TEST(DeckChartRead, ChartDataComesFromTagsElseFromThePng) {
  // The tags relationship is present in every case, even where no tags part is added. A
  // relationship with no part behind it must then count as no tags, without an error.
  const std::string rels = fx::rel("rId2", "image", "../media/image1.png") + fx::rel("rId3", "tags", "../tags/tag1.xml");
  const std::string nv = "<p:nvPr><p:custDataLst><p:tags r:id=\"rId3\"/></p:custDataLst></p:nvPr>";
  // A payload that inflates past the 64 MiB cap of chart data.
  const std::string bomb = base::base64_encode(testing_hub::codec1_payload(std::string((64u << 20) + 10, ' ')));
  const struct {
    std::string_view label;
    std::string tags;  // empty: no tags part
    std::string png;
    // Names where the data came from. Tags win over the PNG when both decode, and nullopt means
    // neither gave data.
    std::optional<std::string> source;
    // Tells more than the source: "tags+png" when both carry a payload, and with no data at all
    // "missing" if the marking HALVESTROM tag is there, else "none".
    std::string_view state;
    // An error does not rule out data: bad tags beside a good PNG give the PNG's chart and still
    // report the tags. A tags part that is not well-formed reports nothing.
    std::string error_start;  // empty: no error
  } cases[] = {
      {"tags and png", tags_with(payload_tag("HALVESTROM", "1") + payload_tag("HALVESTROMPAYLOAD", good_payload())),
       fx::chart_png(fx::chart_json("Png")), "tags", "tags+png", ""},
      {"lower-case names, padded with a line break",
       tags_with(payload_tag("halvestrompayload", good_payload() + "&#10;") + payload_tag("halvestromid", "abc")),
       fx::plain_png(), "tags", "tags", ""},
      {"png only", "", fx::chart_png(fx::chart_json("Png")), "png", "png", ""},
      {"tags not base64, png without chunk, marked",
       tags_with(payload_tag("HALVESTROM", "1") + payload_tag("HALVESTROMPAYLOAD", "not base64!")), fx::plain_png(),
       std::nullopt, "missing", "shape tags: payload is not base64: "},
      {"missing padding, not marked", tags_with(payload_tag("HALVESTROMPAYLOAD", "cGF5bG9hZA")), fx::plain_png(),
       std::nullopt, "none", "shape tags: payload is not base64: "},
      {"bad tags, good png", tags_with(payload_tag("HALVESTROMPAYLOAD", "AQID")), fx::chart_png(fx::chart_json()), "png",
       "png", "shape tags: "},
      {"a payload past the inflation cap", tags_with(payload_tag("HALVESTROMPAYLOAD", bomb)), fx::plain_png(),
       std::nullopt, "none", "shape tags: failed to inflate chart data: "},
      {"png chunk that does not decode", "", testing_hub::png_with(testing_hub::png_chunk("prIv", "\x07xx")),
       std::nullopt, "none", "picture: unknown chart data codec version: 0x"},
      {"unreadable tags part", "<p:tagLst><p:tag name=\"HALVESTROMPAYLOAD\"", "\xff\xd8jpeg", std::nullopt, "none", ""},
  };
  for (const auto& c : cases) {
    fx::Parts extra = {{"ppt/media/image1.png", c.png}};
    if (!c.tags.empty()) extra.emplace_back("ppt/tags/tag1.xml", c.tags);
    // A second chart picture after the first is read whatever the first one gives.
    const auto package = fx::package_of(
        fx::deck({fx::picture(4, "Chart", "rId2", nv) + fx::picture(5, "Next", "rId9")},
                 {rels + fx::rel("rId9", "image", "../media/image9.png")},
                 [&] {
                   // Appended while the arguments of fx::deck are evaluated, so the returned copy
                   // already holds the first picture and the optional tags part.
                   extra.emplace_back("ppt/media/image9.png", fx::chart_png(fx::chart_json()));
                   return extra;
                 }()));
    const auto scan = pptx_scan_slides(package);
    ASSERT_TRUE(scan) << c.label << ": " << scan.error();
    // A picture whose payload fails stays in the result, so both are expected in every case.
    ASSERT_EQ(scan->size(), 2u) << c.label;
    const ChartPictureData& d = scan->front();
    EXPECT_EQ(d.source, c.source) << c.label;
    EXPECT_EQ(chart_payload_state(d), c.state) << c.label;
    EXPECT_EQ(d.data.has_value(), c.source.has_value()) << c.label;
    if (c.error_start.empty()) {
      EXPECT_FALSE(d.error) << c.label << ": " << d.error.value_or("");
    } else {
      ASSERT_TRUE(d.error) << c.label;
      EXPECT_TRUE(d.error->starts_with(c.error_start)) << c.label << ": " << *d.error;
    }
    EXPECT_EQ(chart_payload_state((*scan)[1]), "png") << c.label;
  }
}

// Pictures left in their package (larger than what is read at open) are walked where they lie,
// stored or deflated, and never read whole: a chart PNG gives its chunk, one whose chart chunk
// follows its pixels gives it when stored (the walk there costs seeks alone), a JPEG nothing,
// and a picture whose deflate stream is damaged before its chart chunk says so.
TEST(DeckChartRead, PicturesInTheirFileAreWalkedWithoutBeingRead) {
  // 400 << 10 is 409,600 bytes, about four times the limit on held bytes checked at the end of the
  // loop.
  const std::string pixels = testing_hub::png_chunk("IDAT", testing::unpackable_bytes(400 << 10, 3));
  const std::string chart = testing_hub::png_chunk("prIv", testing_hub::codec1_payload(fx::chart_json("Big")));
  const struct {
    std::string_view label;
    std::string picture;
    bool deflate;
    // A deflated picture with its chart chunk behind the pixels expects "none" with no error: the
    // chunk goes unreported rather than being treated as damage.
    std::string_view state;
    std::string_view error_start;  // empty: no error
  } cases[] = {
      {"stored chart png", testing_hub::png_with(chart + pixels), false, "png", ""},
      {"deflated chart png", testing_hub::png_with(chart + pixels), true, "png", ""},
      {"stored, chart chunk after the pixels", testing_hub::png_with(pixels + chart), false, "png", ""},
      {"deflated, chart chunk after the pixels", testing_hub::png_with(pixels + chart), true, "none", ""},
      {"deflated jpeg", "\xff\xd8\xff\xe0" + testing::unpackable_bytes(400 << 10, 4), true, "none", ""},
      {"deflated, damaged", "damaged", true, "none", "picture: ppt/media/image1.png: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fx::Parts parts = fx::deck({fx::picture(4, "Chart", "rId2")}, {fx::rel("rId2", "image", "../media/image1.png")});
    std::vector<testing::ZipFixtureEntry> entries;
    for (const auto& [name, bytes] : parts) entries.push_back({.name = name, .data = bytes, .deflate = true});
    // The word "damaged" stands in the table as a marker, not as picture bytes. It is swapped for
    // a valid chart PNG, which is then spoiled inside the archive.
    const bool damaged = c.picture == "damaged";
    entries.push_back({.name = "ppt/media/image1.png",
                       .data = damaged ? testing_hub::png_with(chart + pixels) : c.picture,
                       .deflate = c.deflate});
    std::string zip = testing::zip_fixture_bytes(entries);
    if (damaged) {
      // The deflate stream's first bytes, in the picture's header: turned to a block type that is none.
      const std::size_t at = zip.find("ppt/media/image1.png") + std::string_view("ppt/media/image1.png").size();
      // The first match of the name is in the local header, ahead of the central directory, and
      // with no extra field the data starts right after it. The low three bits of 0xff set the
      // final-block flag and block type 3, which deflate reserves. The directory is untouched, so
      // the package still opens and the fault shows only when the picture is walked.
      zip[at] = static_cast<char>(0xff);
    }
    const auto package = pptx_package_open(zip);
    ASSERT_TRUE(package) << package.error();
    const auto scan = pptx_scan_slides(*package);
    ASSERT_TRUE(scan) << scan.error();
    ASSERT_EQ(scan->size(), 1u);
    EXPECT_EQ(chart_payload_state(scan->front()), c.state);
    if (c.state == "png") {
      EXPECT_EQ(scan->front().data.value()["title"], "Big");
    }
    if (c.error_start.empty()) {
      EXPECT_FALSE(scan->front().error) << scan->front().error.value_or("");
    } else {
      ASSERT_TRUE(scan->front().error);
      EXPECT_TRUE(scan->front().error->starts_with(c.error_start)) << *scan->front().error;
    }
    // The limit is 102,400 bytes, so holding the 409,600 bytes of pixels even once would break it.
    EXPECT_LT(pptx_package_held_bytes(*package), 100u << 10);
  }
}

TEST(DeckChartRead, FindingAndScanningAcrossSlides) {
  const auto package = fx::package_of(fx::deck(
      {fx::picture(4, "a", "rId2"), "<p:pic><p:nvPicPr><p:cNvPr name=\"no id\"/></p:nvPicPr></p:pic>", "unused"},
      {fx::rel("rId2", "image", "../media/image1.png")}));
  // The third slide's part is replaced by nothing: it is skipped.
  auto without_third = package;
  // Only the part goes; the presentation still lists the slide.
  std::erase_if(without_third.parts, [](const PptxPart& p) { return p.name == "ppt/slides/slide3.xml"; });
  const auto scan = pptx_scan_slides(without_third);
  ASSERT_TRUE(scan) << scan.error();
  ASSERT_EQ(scan->size(), 2u);
  EXPECT_EQ((*scan)[1].picture.slide_number, 2u);
  // Slide numbers count from 1 while the fixture's slide ids count from 256, so the second slide
  // is 257.
  EXPECT_EQ((*scan)[1].picture.slide_id, 257u);
  // The picture has no id attribute, so it is found under shape id 0.
  EXPECT_EQ(pptx_find_picture(without_third, 257, 0)->picture.name, "no id");
  EXPECT_EQ(pptx_find_picture(without_third, 999, 4).error(),
            "the presentation has no slide with id 999 (it may have been deleted).");
  // The lookup takes the slide id, 256, but the message names the slide by its number, 1.
  EXPECT_EQ(pptx_find_picture(without_third, 256, 8).error(), "slide 1 has no picture with shape id 8.");
  // A slide whose XML does not parse fails the whole scan.
  auto broken = without_third;
  // Puts a part back under the name the presentation still lists, so the scan reaches it again. An
  // absent part is skipped, a malformed one is not.
  pptx_package_put(broken, "ppt/slides/slide3.xml", std::string("<p:sld><x></p:sld>"));
  EXPECT_TRUE(pptx_scan_slides(broken).error().starts_with("slide XML: "));
}

TEST(DeckChartRead, PayloadTextsDecode) {
  const std::string payload = good_payload();
  // A space and a no-break space in front and a line break behind are all dropped before decoding.
  EXPECT_EQ(chart_payload_decode_base64(" \u00a0" + payload + "\r\n").value().at("title"), "Revenue");
  EXPECT_EQ(slide_chart_decode(payload).value().at("chartType"), "bar");
  // Ten characters are not a multiple of four, so the padding is required. In the next check a
  // character after the padding is refused as well.
  EXPECT_TRUE(slide_chart_decode("cGF5bG9hZA").error().starts_with("payload is not base64: "));
  EXPECT_TRUE(slide_chart_decode("cGF5bG9hZA==x").error().starts_with("payload is not base64: "));
  EXPECT_EQ(slide_chart_decode("").error(), "empty chart data payload");
  // Base64 around plain JSON, with no codec bytes in front, is accepted too.
  EXPECT_EQ(slide_chart_decode(base::base64_encode("{\"legacy\":1}")).value().at("legacy"), 1);
  // A tag without a name is dropped, while one without a value is kept with an empty string.
  EXPECT_EQ(pptx_read_tags(tags_with("<p:tag name=\"A\" val=\"x &lt; y\"/><p:tag val=\"nameless\"/><p:tag name=\"B\"/>")),
            (std::vector<ShapeTag>{{"A", "x < y"}, {"B", ""}}));
  // Malformed XML gives an empty list, since the function has no error to return.
  EXPECT_TRUE(pptx_read_tags("<p:tagLst>").empty());
}

}  // namespace
}  // namespace pelnor::pptx_file
