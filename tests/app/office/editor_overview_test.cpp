// How a deck is described to an assistant: one shape's JSON, a layout's, and the inspection of
// a whole deck with its filter, unopenable slides, chart pictures, notes flags and warnings,
// text measured as the slide renderer lays it out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <span>

#include <fmt/format.h>

#include "base/json.h"
#include "base/test/cost_samples.h"
#include "office/deck_overview.h"
#include "office/shape_describe.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/render/text/text_fit.h"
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
                        R"("name":"Title 1","paragraphs":[{{"size_pt":18.0,"text":"{}"}}],"placeholder":{{"idx":null,"type":"title"}},"shape_id":2}})",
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

TEST(EditorInspect, WarnsOfOverflowWhereTheRendererDrawsTextOutOfItsFrame) {
  // The master's slide number sits in the usual 38 px frame at 12pt, while its body text is
  // 32pt: the number is drawn, and described, at 12pt.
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
       pptx_fixture::slide(number + editor_fixture::four_line_box(5, "Spilling box", 100, "<a:bodyPr/>") +
                           editor_fixture::four_line_box(6, "Shrunk box", 300,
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
  // Estimated (no deck as the renderer reads it) from the described sizes: the number fits, and
  // the body that shrinks its text is taken at its full size.
  EXPECT_EQ(overflowing(nullptr), (std::vector<std::string>{"shape 5 (Spilling box)", "shape 6 (Shrunk box)"}));
  const Json measured = pptx_inspect_presentation(package, "f1", {}, &*drawn).value()["slides"][0];
  EXPECT_TRUE(measured["layout_warnings"][0].get<std::string>().starts_with(
      "shape 5 (Spilling box): text likely overflows its frame at 18pt: about "))
      << measured["layout_warnings"];
}

TEST(EditorInspect, WarnsOfTheDescribedSlidesAlikeFromTheirOwnTextReadAndTheWholeDecks) {
  // Slides 2 and 4 spill four lines out of a 40 px frame, and shrink another's to fit (which
  // only a measure, not an estimate, sees); slide 1's part is damaged, which a read of the
  // described slides never reaches.
  auto spec = editor_fixture::spec(4);
  const std::string spilling = pptx_fixture::slide(editor_fixture::four_line_box(5, "Spilling box", 100, "<a:bodyPr/>") +
                                                   editor_fixture::four_line_box(
                                                       6, "Shrunk box", 300,
                                                       "<a:bodyPr><a:normAutofit fontScale=\"25000\" lnSpcReduction=\"20000\"/></a:bodyPr>"));
  const pptx_fixture::Parts extra = {{"ppt/slides/slide1.xml", "<p:sld"},
                                     {"ppt/slides/slide2.xml", spilling},
                                     {"ppt/slides/slide4.xml", spilling}};
  const auto parts = editor_fixture::deck(spec, extra);
  const std::string bytes = testing::zip_from_parts(parts);
  const auto whole =
      quarvelin::pptx::pptx_read_presentation_text(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(whole.has_value());
  const std::vector<std::string> described = {"ppt/slides/slide2.xml", "ppt/slides/slide4.xml"};
  const auto some = quarvelin::pptx::pptx_read_presentation_slides_text(
      base::ZipSource::of_bytes(std::make_shared<const std::string>(bytes)), described);
  ASSERT_TRUE(some.has_value());
  const auto package = package_of(parts);
  const auto warnings = [&](const quarvelin::model::Presentation& model) {
    std::vector<Json> out;
    const Json answer = pptx_inspect_presentation(package, "f1", {2, 4}, &model).value();
    for (const Json& slide : answer["slides"]) out.push_back(slide.value("layout_warnings", Json::array()));
    return out;
  };
  const std::vector<Json> measured = warnings(*whole);
  ASSERT_EQ(measured.size(), 2u);
  for (const Json& slide : measured) {
    ASSERT_EQ(slide.size(), 1u) << slide;
    EXPECT_TRUE(slide[0].get<std::string>().starts_with("shape 5 (Spilling box): text likely overflows its frame")) << slide;
  }
  EXPECT_EQ(warnings(*some), measured);
}

TEST(EditorInspect, DescribesTextSizesAsTheRendererDrawsThem) {
  // The master's footers carry their own sizes (or take the other-text style), its title and
  // body take the title and body styles; the layout gives its title a size of its own.
  auto spec = editor_fixture::spec(1, "<p:defaultTextStyle><a:lvl1pPr><a:defRPr sz=\"1600\"/></a:lvl1pPr></p:defaultTextStyle>");
  const auto body_with = [](std::string_view list_style, std::string_view paragraphs) {
    return fmt::format("<p:txBody><a:bodyPr/><a:lstStyle>{}</a:lstStyle>{}</p:txBody>", list_style, paragraphs);
  };
  const auto level1 = [](int sz) { return fmt::format("<a:lvl1pPr><a:defRPr sz=\"{}\"/></a:lvl1pPr>", sz); };
  const auto text = [](std::string_view t) { return fmt::format("<a:p><a:r><a:t>{}</a:t></a:r></a:p>", t); };
  const std::string master_tree =
      placeholder(2, "Title Placeholder", "title", "", xfrm(457200, 274638, 8229600, 1143000), body_with("", "<a:p/>")) +
      placeholder(3, "Text Placeholder", "body", "1", xfrm(457200, 1600200, 8229600, 4525963), body_with("", "<a:p/>")) +
      placeholder(4, "Date Placeholder", "dt", "10", xfrm(457200, 6356350, 2133600, 365125),
                  body_with(level1(1000), "<a:p/>")) +
      placeholder(5, "Footer Placeholder", "ftr", "11", xfrm(3124200, 6356350, 2895600, 365125), body_with("", "<a:p/>")) +
      placeholder(6, "Slide Number Placeholder", "sldNum", "12", xfrm(6553200, 6356350, 2133600, 365125),
                  body_with(level1(1200), "<a:p/>"));
  const std::string master = fmt::format(
      "{}<p:sldMaster {}><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
      "<p:grpSpPr/>{}</p:spTree></p:cSld><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483701\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
      "<p:txStyles><p:titleStyle>{}</p:titleStyle><p:bodyStyle>{}<a:lvl2pPr><a:defRPr sz=\"2800\"/></a:lvl2pPr>"
      "</p:bodyStyle><p:otherStyle>{}</p:otherStyle></p:txStyles></p:sldMaster>",
      editor_fixture::kDecl, editor_fixture::kNs, master_tree, level1(4400), level1(3200), level1(1400));
  spec.masters = {{{"Title and Content", "obj",
                    placeholder(2, "Title 1", "title", "", "", body_with(level1(4000), "<a:p/>")) +
                        placeholder(3, "Content 2", "", "1", xfrm(457200, 1500000, 8229600, 4000000),
                                    body_with("", "<a:p/>")) +
                        placeholder(4, "Date 3", "dt", "10") + placeholder(5, "Footer 4", "ftr", "11") +
                        placeholder(6, "Number 5", "sldNum", "12")}}};
  const std::string slide =
      placeholder(2, "Title", "title", "", "", body_with("", text("A title"))) +
      placeholder(3, "Content", "", "1", "",
                  body_with("", text("First level") + "<a:p><a:pPr lvl=\"1\"/><a:r><a:t>Second level</a:t></a:r></a:p>")) +
      placeholder(4, "Date", "dt", "10", "", body_with("", text("28.12.2026"))) +
      placeholder(5, "Footer", "ftr", "11", "", body_with("", text("Company"))) +
      placeholder(6, "Number", "sldNum", "12", "",
                  body_with("", "<a:p><a:fld id=\"{A1}\" type=\"slidenum\"><a:t>‹#›</a:t></a:fld></a:p>")) +
      placeholder(7, "Own size", "body", "1", xfrm(457200, 3000000, 8229600, 1000000),
                  body_with("", "<a:p><a:r><a:rPr lang=\"en-US\" sz=\"2000\"/><a:t>Sized</a:t></a:r></a:p>")) +
      fmt::format("<p:sp><p:nvSpPr><p:cNvPr id=\"8\" name=\"Box\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
                  "<p:spPr>{}<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>{}</p:sp>",
                  xfrm(457200, 4500000, 8229600, 600000), body_with("", text("Plain"))) +
      placeholder(9, "Subtitle", "subTitle", "", "", body_with("", text("A subtitle")));
  const auto parts = editor_fixture::deck(
      spec, {{"ppt/slideMasters/slideMaster1.xml", master}, {"ppt/slides/slide1.xml", pptx_fixture::slide(slide)}});
  const std::string bytes = testing::zip_from_parts(parts);
  const auto drawn =
      quarvelin::pptx::pptx_read_presentation(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(drawn.has_value());
  const Json shapes = pptx_inspect_presentation(package_of(parts), "f1", {}, &*drawn).value()["slides"][0]["shapes"];

  struct Case {
    std::uint32_t shape_id;
    std::vector<double> sizes;  // per paragraph
  };
  const std::vector<Case> cases = {
      {2, {40}},      // the layout's own title size over the master's title style
      {3, {32, 28}},  // a placeholder without type: body style, by outline level
      {4, {10}},      // the master's date placeholder
      {5, {14}},      // the master's footer has no size: the other-text style
      {6, {12}},      // the master's slide number
      {7, {20}},      // its own run size
      {8, {16}},      // no placeholder: the deck's default text style
      {9, {32}},      // a subtitle on a layout without one: the layout's content placeholder
  };
  ASSERT_EQ(shapes.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Json& shape = shapes[i];
    ASSERT_EQ(shape["shape_id"], cases[i].shape_id);
    std::vector<double> described;
    for (const Json& p : shape["paragraphs"]) described.push_back(p.value("size_pt", 0.0));
    EXPECT_EQ(described, cases[i].sizes) << shape;
    const auto fit = quarvelin::render::slide_shape_text_fit(*drawn, 0, cases[i].shape_id);
    ASSERT_TRUE(fit.has_value()) << shape;
    EXPECT_EQ(fit->largest_size, *std::max_element(described.begin(), described.end())) << shape;
  }
  // It is placed, as drawn, in that placeholder's frame, not in the master's body frame.
  EXPECT_EQ(base::json::write(shapes[7]["frame_px"]), R"({"height":419.9,"width":864.0,"x":48.0,"y":157.5})");
}

// A chart that draws only some of its category labels, or asks for data labels or label parts
// its kind cannot show, says so among its slide's warnings, as the slide renderer draws it; one that draws them
// all says nothing.
TEST(EditorInspect, WarnsOfCategoryLabelsAChartLeavesOut) {
  const auto warnings_for = [](std::size_t names, const std::string& labels = "") {
    const auto parts = editor_fixture::deck(editor_fixture::spec(1), editor_fixture::bar_chart_slide(1, names, labels));
    const std::string bytes = testing::zip_from_parts(parts);
    const auto drawn = quarvelin::pptx::pptx_read_presentation(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(drawn.has_value());
    std::vector<std::string> out;
    if (!drawn) return out;
    const Json slide = pptx_inspect_presentation(package_of(parts), "f1", {}, &*drawn).value()["slides"][0];
    for (const Json& warning : slide.value("layout_warnings", Json::array())) out.push_back(warning.get<std::string>());
    return out;
  };
  EXPECT_EQ(warnings_for(5), std::vector<std::string>{});
  const auto thinned = warnings_for(80);
  ASSERT_EQ(thinned.size(), 1u);
  EXPECT_TRUE(thinned[0].starts_with("shape 4 (Regions): only every ")) << thinned[0];
  EXPECT_NE(thinned[0].find(" category label is drawn for want of room ("), std::string::npos) << thinned[0];
  EXPECT_TRUE(thinned[0].ends_with(" of 80).")) << thinned[0];
  const auto shares = warnings_for(5, "<c:dLbls><c:showVal val=\"0\"/><c:showPercent val=\"1\"/></c:dLbls>");
  EXPECT_EQ(shares, std::vector<std::string>{
                        "shape 4 (Regions): 5 data labels are not drawn: the chart kind cannot show them."});
  // A part a drawn label leaves out is said as well.
  const auto parts = warnings_for(5, "<c:dLbls><c:showVal val=\"1\"/><c:showPercent val=\"1\"/></c:dLbls>");
  EXPECT_EQ(parts, std::vector<std::string>{"shape 4 (Regions): 5 data label parts are left out of labels that are "
                                            "drawn: the chart kind cannot show them."});
}

TEST(EditorInspect, CostsAsMuchPerSlideInALargeDeckAsInASmallOne) {
  // One slide of a title and a body that take their frames and sizes from the layout, the master
  // and the deck's text style, repeated: the parts the slides share must be read once per call,
  // not once per slide. Each timed sample inspects as many slides as the large deck holds (the
  // small deck of 100 that many times over); the two decks are timed in turn, and each one's
  // time is the best of five samples of the processor time the process spent, so that a loaded
  // machine, which stretches the time a sample waits for a core, slows neither. A slide that
  // reads the shared parts again costs several times as much in the large deck as in the small
  // one (a sanitizer build, about forty times slower, takes a large deck of 1,000 slides).
  const auto body = [](std::string_view text) {
    return fmt::format("<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>{}</a:t></a:r></a:p></p:txBody>", text);
  };
  const auto deck_of = [&](std::size_t slides) {
    auto spec = editor_fixture::spec(
        slides, "<p:defaultTextStyle><a:lvl1pPr><a:defRPr sz=\"1600\"/></a:lvl1pPr></p:defaultTextStyle>");
    spec.masters = {{{"Title and Content", "obj",
                      placeholder(2, "Title 1", "title", "", xfrm(457200, 274638, 8229600, 1143000)) +
                          placeholder(3, "Content 2", "", "1", xfrm(457200, 1600200, 8229600, 4525963))}}};
    spec.slide_tree = placeholder(2, "Title", "title", "", "", body("A title"));
    const std::string master = fmt::format(
        "{}<p:sldMaster {}><p:cSld><p:spTree>{}</p:spTree></p:cSld><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483701\" "
        "r:id=\"rId1\"/></p:sldLayoutIdLst><p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz=\"4400\"/></a:lvl1pPr>"
        "</p:titleStyle><p:bodyStyle><a:lvl1pPr><a:defRPr sz=\"3200\"/></a:lvl1pPr></p:bodyStyle></p:txStyles></p:sldMaster>",
        editor_fixture::kDecl, editor_fixture::kNs, placeholder(2, "Title Placeholder", "title", "") +
                                                        placeholder(3, "Text Placeholder", "body", "1"));
    return package_of(editor_fixture::deck(spec, {{"ppt/slideMasters/slideMaster1.xml", master}}));
  };
#if defined(__SANITIZE_ADDRESS__)
  constexpr std::size_t kSampleSlides = 1000;
#else
  constexpr std::size_t kSampleSlides = 2000;
#endif
  const auto small_deck = deck_of(100), large_deck = deck_of(kSampleSlides);
  for (const auto* deck : {&small_deck, &large_deck}) {
    const auto answer = pptx_inspect_presentation(*deck, "f1", {});
    ASSERT_TRUE(answer.has_value()) << answer.error();
    const Json& last = (*answer)["slides"].back();
    EXPECT_EQ(last["slide"], deck == &small_deck ? 100 : kSampleSlides);
    EXPECT_EQ(last["shapes"][0]["paragraphs"][0]["size_pt"], 44.0) << last;
    EXPECT_EQ(last["shapes"][0]["frame_px"]["y"], 28.8) << last;
  }
  const auto inspect = [&](const auto& package, std::size_t slides) {
    return [&package, slides] {
      for (std::size_t done = 0; done < kSampleSlides; done += slides) {
        if (!pptx_inspect_presentation(package, "f1", {})) ADD_FAILURE() << "the inspection failed";
      }
    };
  };
  const auto [small, large] =
      base::best_cpu_seconds_in_turn(5, inspect(small_deck, 100), inspect(large_deck, kSampleSlides));
  EXPECT_LT(large, 2 * small) << fmt::format("{:.1f} µs a slide of 100, {:.1f} µs a slide of {}", small / kSampleSlides * 1e6,
                                             large / kSampleSlides * 1e6, kSampleSlides);
}

}  // namespace
}  // namespace pelnor::office
