/*
 * Checks how a deck is described slide by slide and how a slide's key leads to its picture. The
 * scan tests feed hand-built slide XML straight to slide_text_scan, while the map test zips such
 * slides into a package and reads the JSON made of it. The picture test works without a package:
 * two lambdas take the places of the loader and the renderer and show what they were asked for.
 * Keys are slide ids written as text, distinct from a slide's number, which counts from 1, and
 * from the index given to the renderer, which counts from 0.
 */
#include "office/slide_map.h"

#include <gtest/gtest.h>

#include "tests/app/pptx_file/deck_fixture.h"

namespace pelnor::office {
namespace {

namespace fx = pelnor::pptx_fixture;
using Json = nlohmann::json;

// Every argument goes into the XML unescaped, so callers write entities themselves and may pass
// any markup as `paragraphs`. An empty `ph` makes a shape that is not a placeholder.
std::string shape(std::string_view name, std::string_view paragraphs, std::string_view ph = "") {
  return fmt::format("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"{}\"/><p:cNvSpPr/><p:nvPr>{}</p:nvPr></p:nvSpPr>"
                     "<p:txBody><a:bodyPr/>{}</p:txBody></p:sp>",
                     name, ph, paragraphs);
}
std::string para(std::string_view text) { return fmt::format("<a:p><a:r><a:t>{}</a:t></a:r></a:p>", text); }

TEST(SlideMapScan, ShapesLabelsAndCounts) {
  const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  // Title 1 has no text and so is missing from the expected list, as is the table's text, which
  // sits in a graphic frame and not in a shape.
  const std::string tree =
      shape("Title 1", para(""), "<p:ph type=\"ctrTitle\"/>") + shape("Text Box 3", para("Quarterly revenue")) +
      shape("TextBox 12", para(forty)) + shape("TextBox", para("kept name")) + shape("Revenue chart note", para("x")) +
      shape("Rectangle", para("plain")) + shape(" ", para("A") + para("  ") + para("B")) +
      shape("Body", "<a:p><a:r><a:t>a&amp;b &#233; &lt;</a:t></a:r><a:br/><a:r><a:t>c</a:t></a:r><a:fld><a:t>d</a:t></a:fld>"
                    "<a:endParaRPr/><a:other>not text</a:other></a:p>",
            "<p:ph idx=\"1\"/>") +
      "<p:pic/><p:pic></p:pic><p:graphicFrame><a:graphic><a:graphicData><c:chart r:id=\"rId5\"/></a:graphicData>"
      "</a:graphic></p:graphicFrame><p:graphicFrame><a:tbl><a:tc><a:t>table text</a:t></a:tc></a:tbl></p:graphicFrame>";
  const SlideTextScan scan = slide_text_scan(fx::slide(tree));
  EXPECT_EQ(scan.pictures_and_charts, 2u);  // one p:pic start tag and the chart; an empty p:pic is not counted
  // Each row is placeholder, label, text. "Text Box 3", "TextBox 12" and the blank name give way
  // to the quoted text, while "TextBox" without a number stays. A label is cut after 28
  // characters, but the text keeps all 40. Blank paragraphs drop out of "A / B", a line break
  // reads as a space, and a placeholder with an idx but no type counts as BODY.
  const std::vector<SlideMapTextShape> expected = {
      {"", "\u201cQuarterly revenue\u201d", "Quarterly revenue"},
      {"", "\u201cabcdefghijklmnopqrstuvwxyz01\u2026\u201d", forty},
      {"", "TextBox", "kept name"},
      {"", "Revenue chart note", "x"},
      {"", "Rectangle", "plain"},
      {"", "\u201cA / B\u201d", "A / B"},
      {"BODY", "Body", "a&b \u00e9 < cd"},
  };
  EXPECT_EQ(scan.shapes, expected);
}

TEST(SlideMapScan, MalformedXmlKeepsFinishedShapes) {
  // The second p:sp is never closed, so the end tag of p:sld does not match. Its text was
  // complete, yet only a shape whose own end tag was reached is kept.
  const std::string xml = fx::kDecl.data() + std::string("<p:sld><p:spTree>") + shape("One", para("first")) +
                          "<p:sp><p:nvSpPr><p:cNvPr name=\"Two\"/></p:nvSpPr><p:txBody>" + para("second") + "</p:sld>";
  const auto scan = slide_text_scan(xml);
  ASSERT_EQ(scan.shapes.size(), 1u);
  EXPECT_EQ(scan.shapes[0].text, "first");
  EXPECT_TRUE(slide_text_scan("").shapes.empty());
}

TEST(SlideMapRead, EntriesPerSlide) {
  std::string many;
  for (int i = 1; i <= 15; ++i) many += shape(fmt::format("Box {}", i), para(fmt::format("text {}", i)));
  const std::string long_text(200, 'x');
  // The second list holds each slide's relationships in slide order: slide 2 has none, and slide 3
  // points at a layout that is not in the package.
  auto parts = fx::deck(
      {shape("Title 1", para("Centred"), "<p:ph type=\"ctrTitle\"/>") + shape("Sub", para(long_text), "<p:ph type=\"subTitle\"/>"),
       shape("Title 1", "", "<p:ph type=\"title\"/>") + shape("Content Placeholder 2", para("Body first"), "<p:ph idx=\"1\"/>"),
       many, "gone"},
      {fx::rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"), "",
       fx::rel("rId1", "slideLayout", "../slideLayouts/slideLayout9.xml"),
       fx::rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")},
      {{"ppt/slideLayouts/slideLayout1.xml",
        fmt::format("{}<p:sldLayout {}><p:cSld name=\"Title &amp; Content\"/></p:sldLayout>", fx::kDecl, fx::kNs)}});
  // Only the slide part goes; its relationships stay. That is why the fourth entry below still has
  // its key, number and layout, but no text.
  std::erase_if(parts, [](const auto& p) { return p.first == "ppt/slides/slide4.xml"; });
  const auto map = slide_map_read(testing::zip_from_parts(parts), "Q1 deck");
  ASSERT_TRUE(map) << map.error();
  EXPECT_EQ((*map)["title"], "Q1 deck");
  const Json& slides = (*map)["slides"];
  ASSERT_EQ(slides.size(), 4u);
  // The 200 characters of the second box are cut to 160, with no ellipsis, unlike a label.
  EXPECT_EQ(slides[0].dump(),
            fmt::format(R"({{"images_and_charts":0,"key":"256","layout":"Title & Content","number":1,"text_boxes":[)"
                        R"({{"name":"Title 1","placeholder":"CTRTITLE","text":"Centred"}},)"
                        R"({{"name":"Sub","placeholder":"SUBTITLE","text":"{}"}}],"title":"Centred"}})",
                        std::string(160, 'x')));
  // The title placeholder is empty, so the first text found on the slide serves as its title.
  EXPECT_EQ(slides[1]["title"], "Body first");
  EXPECT_EQ(slides[1]["layout"], "");
  EXPECT_EQ(slides[1]["text_boxes"][0]["name"], "\u201cBody first\u201d");
  // 15 boxes were written; the list stops at 12 and keeps the first ones.
  EXPECT_EQ(slides[2]["text_boxes"].size(), 12u);
  EXPECT_EQ(slides[2]["text_boxes"][11]["text"], "text 12");
  EXPECT_EQ(slides[2]["layout"], "");  // the layout part is missing
  EXPECT_EQ(slides[3].dump(),
            R"({"images_and_charts":0,"key":"259","layout":"Title & Content","number":4,"text_boxes":[],"title":""})");

  const auto empty = slide_map_read(testing::zip_from_parts(fx::deck({}, {})), "t");
  EXPECT_EQ(empty->dump(), R"({"slides":[],"title":"t"})");
  EXPECT_TRUE(slide_map_read("nope", "t").error().starts_with("not a PowerPoint package"));
  // The opening tag is 16 bytes long, so the error points at the end of the input.
  EXPECT_EQ(pptx_slide_map(testing::zip_from_parts({{"ppt/presentation.xml", "<p:presentation>"}}), "t").error(),
            "presentation.xml: element <p:presentation> not closed at byte 16");
}

TEST(SlideMapPicture, KeysFindTheirSlide) {
  std::vector<std::string> rendered;
  // Ids 255 and 256 sit at indexes 0 and 1, so an id taken for an index, or the reverse, would
  // show in the recorded calls.
  const SlideDeckLoad load = [](std::string bytes) -> base::Result<std::shared_ptr<const documents::SlideRevision>> {
    if (bytes == "broken") return base::fail("the presentation could not be read: broken");
    auto r = std::make_shared<documents::SlideRevision>();
    r->id = "rev1";
    r->slides = {{255, "a"}, {256, "b"}};
    return r;
  };
  const SlidePngRender render = [&](std::string_view revision, std::size_t index, std::uint32_t width) -> base::Result<std::string> {
    rendered.push_back(fmt::format("{} {} {}", revision, index, width));
    if (width == 0) return base::fail("the presentation has no slide size");
    return std::string("PNG");
  };
  for (const std::string_view key : {"256", "+256", " 256 "})
    EXPECT_EQ(slide_picture_by_key(load, render, "deck", key, 480).value(), "PNG") << key;
  // Three spellings of one key, three identical calls: 256 is the second slide, index 1.
  EXPECT_EQ(rendered, (std::vector<std::string>(3, "rev1 1 480")));
  // 4294967296 is 2^32, one more than 32 bits can hold; it is refused, not wrapped round to 0.
  for (const std::string_view key : {"abc", "", "4294967296", "-1"})
    EXPECT_EQ(slide_picture_by_key(load, render, "deck", key, 480).error(), fmt::format("\"{}\" is not a slide id.", key));
  // The key parses as 7, but the message repeats it as given, hence the two spaces.
  EXPECT_EQ(slide_picture_by_key(load, render, "deck", " 7", 480).error(), "The deck has no slide  7.");
  EXPECT_EQ(slide_picture_by_key(load, render, "broken", "256", 480).error(), "the presentation could not be read: broken");
  // The slide is found here, and the renderer's own error for width 0 comes back unchanged.
  EXPECT_EQ(slide_picture_by_key(load, render, "deck", "255", 0).error(), "the presentation has no slide size");
}

}  // namespace
}  // namespace pelnor::office
