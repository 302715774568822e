// How a deck is described to an assistant: one shape's JSON, a layout's, and the inspection of
// a whole deck with its filter, unopenable slides, chart pictures, notes flags and warnings,
// text measured as the slide renderer lays it out.
#include <gtest/gtest.h>

#include <span>

#include "base/json.h"
#include "office/deck_overview.h"
#include "office/shape_describe.h"
#include "slide-editor/pptx/read_entry.h"
#include "testing/zip_fixtures.h"
#include "tests/app/office/editor_deck_fixture.h"

namespace pelnor::office {
namespace {

using base::json::Json;
using editor_fixture::placeholder;
using editor_fixture::xfrm;
using pptx_fixture::package_of;

TEST(EditorShapeDescription, DescribesFactsWithSortedKeysAndFloats) {
  ShapeFacts rect;
  rect.shape_id = 4;
  rect.name = "Box";
  rect.kind = "shape";
  rect.geometry = "rect";
  rect.frame = ShapeFrame{914400, 457200, 1828800, 952500};
  rect.rotation = 90;
  rect.description = "alt";
  rect.paragraphs = {{"Own", 12.5, 0, std::nullopt}, {"Default", std::nullopt, 2, "\u2022"}};
  rect.default_size_pt = 18;
  EXPECT_EQ(base::json::write(pptx_describe_shape(rect)),
            R"({"description":"alt","frame_px":{"height":100.0,"width":192.0,"x":96.0,"y":48.0},"geometry":"rect",)"
            R"("kind":"shape","name":"Box","paragraphs":[{"size_pt":12.5,"text":"Own"},{"bullet":"•","level":2,)"
            R"("size_pt":18.0,"text":"Default"}],"rotation":90.0,"shape_id":4})");

  ShapeFacts title;
  title.shape_id = 2;
  title.kind = "placeholder";
  title.placeholder = ShapePlaceholder{"body", std::nullopt};
  title.frame = ShapeFrame{1, 4763, 0, 0};
  title.frame_from_layout = true;
  title.paragraphs = {{"No size", std::nullopt, 0, std::nullopt}};
  EXPECT_EQ(base::json::write(pptx_describe_shape(title)),
            R"({"frame_from_layout":true,"frame_px":{"height":0.0,"width":0.0,"x":0.0,"y":0.5},"kind":"placeholder",)"
            R"("name":"","paragraphs":[{"text":"No size"}],"placeholder":{"idx":null,"type":"body"},"shape_id":2})");

  ShapeFacts group;
  group.shape_id = 9;
  group.kind = "group";
  group.children = 4;
  ShapeFacts picture;
  picture.shape_id = 5;
  picture.kind = "picture";
  const ChartIndex charts = {{{256, 5}, Json{{"payload", "tags+png"}}}};
  EXPECT_EQ(base::json::write(pptx_describe_slide_shapes({group, picture}, 256, charts)),
            R"([{"children":4,"kind":"group","name":"","shape_id":9},)"
            R"({"chart":{"payload":"tags+png"},"kind":"halvestrom_chart","name":"","shape_id":5}])");
  EXPECT_EQ(base::json::write(pptx_describe_slide_shapes({picture}, 257, charts)),
            R"([{"kind":"picture","name":"","shape_id":5}])");
  EXPECT_EQ(base::json::write(pptx_describe_layout(LayoutEntry{"ppt/slideLayouts/slideLayout2.xml", "Two", "obj", 2, 1})),
            R"({"index":2,"master":1,"name":"Two","type":"obj"})");
}

TEST(EditorInspect, DescribesTheDeckSlideBySlide) {
  auto spec = editor_fixture::spec(5);
  spec.masters = {{{"Title Slide", "title", placeholder(2, "Title", "title", "", xfrm(0, 0, 9525000, 952500))}}};
  const std::string long_title(60, 'x');
  pptx_fixture::Parts extra = {
      // Slide 1: a title placeholder without a frame and with a long title, and a chart picture.
      {"ppt/slides/slide1.xml",
       pptx_fixture::slide(placeholder(2, "Title 1", "title", "", "",
                                       fmt::format("<p:txBody><a:bodyPr/><a:p><a:r><a:t>{}</a:t></a:r></a:p></p:txBody>",
                                                   long_title)) +
                           pptx_fixture::picture(3, "Chart", "rId2"))},
      {"ppt/slides/_rels/slide1.xml.rels",
       pptx_fixture::rels(pptx_fixture::rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                          pptx_fixture::rel("rId2", "image", "../media/image1.png") +
                          pptx_fixture::rel("rId3", "notesSlide", "../notesSlides/notesSlide1.xml"))},
      {"ppt/media/image1.png", pptx_fixture::chart_png(pptx_fixture::chart_json("Q1"))},
      // Slide 2 has no part; slide 3 a layout no master lists and no shape tree problem.
      {"ppt/slides/slide2.xml", ""},
      {"ppt/slides/_rels/slide3.xml.rels",
       pptx_fixture::rels(pptx_fixture::rel("rId1", "slideLayout", "../slideLayouts/slideLayout9.xml"))},
  };
  auto parts = editor_fixture::deck(spec, extra);
  std::erase_if(parts, [](const auto& p) { return p.first == "ppt/slides/slide2.xml"; });
  const auto package = package_of(parts);

  const Json all = pptx_inspect_presentation(package, "f1", {}).value();
  EXPECT_EQ(base::json::write(all["slide_size_px"]), R"({"height":720.0,"width":1280.0})");
  EXPECT_EQ(all["slide_count"], 5);
  EXPECT_EQ(base::json::write(all["layouts"]), R"([{"index":1,"master":1,"name":"Title Slide","type":"title"}])");
  ASSERT_EQ(all["slides"].size(), 5u);
  const Json& first = all["slides"][0];
  EXPECT_EQ(first["has_notes"], true);
  EXPECT_EQ(first["layout"], "Title Slide");
  EXPECT_EQ(base::json::write(first["layout_warnings"]), R"(["shape 2 (Title 1) and shape 3 (Chart) overlap (96×48px)."])");
  EXPECT_EQ(base::json::write(first["shapes"][0]),
            fmt::format(R"({{"frame_from_layout":true,"frame_px":{{"height":100.0,"width":1000.0,"x":0.0,"y":0.0}},"kind":"placeholder",)"
                        R"("name":"Title 1","paragraphs":[{{"text":"{}"}}],"placeholder":{{"idx":null,"type":"title"}},"shape_id":2}})",
                        long_title));
  EXPECT_EQ(first["shapes"][1]["kind"], "halvestrom_chart");
  EXPECT_EQ(first["shapes"][1]["chart"]["chart_ref"], "pptx-file:f1/256/3");
  EXPECT_EQ(base::json::write(all["slides"][1]),
            R"({"error":"the package has no ppt/slides/slide2.xml","layout":"Title Slide","slide":2,"slide_id":257})");
  EXPECT_TRUE(all["slides"][2]["layout"].is_null());
  EXPECT_FALSE(all["slides"][3].contains("has_notes"));

  const Json filtered = pptx_inspect_presentation(package, "f1", {3, 1}).value();
  EXPECT_EQ(filtered["slide_count"], 5);
  ASSERT_EQ(filtered["slides"].size(), 2u);
  EXPECT_EQ(filtered["slides"][0]["slide"], 1);
  EXPECT_EQ(filtered["slides"][1]["slide"], 3);
  EXPECT_TRUE(pptx_inspect_presentation(package, "f1", {9}).value()["slides"].empty());
}

// A text box 300 × 40 px at (40, y) holding four 18pt lines, with the body properties given.
std::string four_line_box(std::uint32_t id, std::string_view name, std::int64_t y, std::string_view body_pr) {
  std::string paragraphs;
  for (int i = 1; i <= 4; ++i)
    paragraphs += fmt::format("<a:p><a:r><a:rPr lang=\"en-US\" sz=\"1800\"/><a:t>Line {}</a:t></a:r></a:p>", i);
  return fmt::format(
      "<p:sp><p:nvSpPr><p:cNvPr id=\"{}\" name=\"{}\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>{}"
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody>{}<a:lstStyle/>{}</p:txBody></p:sp>",
      id, name, xfrm(381000, y * 9525, 2857500, 381000), body_pr, paragraphs);
}

TEST(EditorInspect, WarnsOfOverflowWhereTheRendererDrawsTextOutOfItsFrame) {
  // The master's slide number sits in the usual 38 px frame at 12pt, while its body text is
  // 32pt: the description gives the number 32pt, which an estimate takes for an overflow.
  auto spec = editor_fixture::spec(1);
  const std::string number_frame = placeholder(
      3, "Slide Number Placeholder", "sldNum", "12", xfrm(8610600, 6356350, 2743200, 365125),
      "<p:txBody><a:bodyPr/><a:lstStyle><a:lvl1pPr algn=\"r\"><a:defRPr sz=\"1200\"/></a:lvl1pPr></a:lstStyle>"
      "<a:p><a:fld id=\"{A1}\" type=\"slidenum\"><a:t>‹#›</a:t></a:fld></a:p></p:txBody>");
  const std::string master = fmt::format(
      "{}<p:sldMaster {}><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
      "<p:grpSpPr/>{}</p:spTree></p:cSld><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483701\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
      "<p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz=\"4400\"/></a:lvl1pPr></p:titleStyle><p:bodyStyle><a:lvl1pPr>"
      "<a:defRPr sz=\"3200\"/></a:lvl1pPr></p:bodyStyle><p:otherStyle/></p:txStyles></p:sldMaster>",
      editor_fixture::kDecl, editor_fixture::kNs, number_frame);
  const std::string number = placeholder(
      4, "Slide Number Placeholder 3", "sldNum", "12", "",
      "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:fld id=\"{A1}\" type=\"slidenum\"><a:t>‹#›</a:t></a:fld></a:p>"
      "</p:txBody>");
  const pptx_fixture::Parts extra = {
      {"ppt/slideMasters/slideMaster1.xml", master},
      {"ppt/slides/slide1.xml",
       pptx_fixture::slide(number + four_line_box(5, "Spilling box", 100, "<a:bodyPr/>") +
                           four_line_box(6, "Shrunk box", 300,
                                         "<a:bodyPr><a:normAutofit fontScale=\"25000\" lnSpcReduction=\"20000\"/></a:bodyPr>"))},
  };
  const auto parts = editor_fixture::deck(spec, extra);
  const std::string bytes = testing::zip_from_parts(parts);
  const auto drawn =
      quarvelin::pptx::pptx_read_presentation(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(drawn.has_value());
  const auto package = package_of(parts);

  const auto overflowing = [&](const quarvelin::model::Presentation* model) {
    std::vector<std::string> labels;
    const Json slide = pptx_inspect_presentation(package, "f1", {}, model).value()["slides"][0];
    for (const Json& warning : slide.value("layout_warnings", Json::array())) {
      const std::string text = warning.get<std::string>();
      if (const auto end = text.find(": text likely overflows its frame"); end != std::string::npos)
        labels.push_back(text.substr(0, end));
    }
    return labels;
  };
  // Measured: the one-digit number fits, the four lines spill out of their 40 px, and the body
  // that shrinks its text to a quarter fits.
  EXPECT_EQ(overflowing(&*drawn), std::vector<std::string>{"shape 5 (Spilling box)"});
  // Estimated (no deck as the renderer reads it, as for a Google deck): all three.
  EXPECT_EQ(overflowing(nullptr), (std::vector<std::string>{"shape 4 (Slide Number Placeholder 3)", "shape 5 (Spilling box)",
                                                            "shape 6 (Shrunk box)"}));
  const Json measured = pptx_inspect_presentation(package, "f1", {}, &*drawn).value()["slides"][0];
  EXPECT_TRUE(measured["layout_warnings"][0].get<std::string>().starts_with(
      "shape 5 (Spilling box): text likely overflows its frame at 18pt: about "))
      << measured["layout_warnings"];
}

}  // namespace
}  // namespace pelnor::office
