/*
 * Checks how ops that insert text boxes, shapes, pictures and charts are compiled into Google
 * Slides requests. A test passes an op, the page size and a brand to a compile function, then
 * looks at the returned summary, at what was gathered in the output, and at the in-memory slide.
 * The slide changes along with the requests, so a later op in the same edit can find what an
 * earlier one made. Object ids come from a counter, which lets expected JSON be compared as exact
 * text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "google/deck/gslides_edit_ops.h"
#include "google/deck/gslides_insert_ops.h"
#include "tests/app/google/deck/gslides_ops_fixture.h"

namespace pelnor::google::deck {
namespace gslides_insert_ops_test {

using namespace testing;
using base::json::Json;
namespace fs = std::filesystem;

// A 16:9 page in EMU. At 9525 EMU to the pixel it is 960 by 540 px, which links the EMU frames
// below to the frame_px values in the replies.
constexpr std::int64_t kW = 9144000;
constexpr std::int64_t kH = 5143500;

// The first 24 bytes of a PNG: signature, IHDR length and type, width and height.
std::string png_header(std::uint32_t width, std::uint32_t height) {
  // The length is passed because the literal contains NUL bytes; without it the string would stop
  // after the 8-byte signature.
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xFF);
  }
  return bytes + std::string(13, '\0');
}

// googletest builds a new fixture for each test, so tests share no slide, output or id counter.
// Within a test, output = {} clears only the output: the slide keeps its elements and the counter
// keeps running.
struct GslidesCompileInsertOps : ::testing::Test {
  GslidesSlide slide;
  DeckBrand brand;
  GslidesCompileOutput output;
  GslidesIdSource ids = gslides_counting_ids();
  fs::path folder;

  GslidesCompileInsertOps() {
    slide.object_id = "s1";
    // The first element is found by its title, the second has none and answers to its object id.
    // The chart replacement test depends on their order and on the first frame.
    slide.elements = {element("old", "picture", {1000, 2000, 3000, 4000}, "Old chart"),
                      element("x", "shape", {0, 0, 10, 10})};
    folder = fs::path(::testing::TempDir()) / ("gslides-insert-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  ~GslidesCompileInsertOps() override {
    // The error_code overload keeps a failed cleanup from throwing, which inside a destructor
    // would end the process.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // Writes the bytes unchanged and returns the path. The stream is a temporary, closed at the end
  // of its statement, so the file is complete before anyone reads it.
  std::string file(const std::string& name, const std::string& bytes) {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // A request is a JSON object whose single key names its kind, so the first key is enough to
  // check kinds and order.
  std::vector<std::string> request_names() const {
    std::vector<std::string> out;
    for (const auto& r : output.requests) out.push_back(r.begin().key());
    return out;
  }
};

// Without a position or size the box starts a tenth of the page in from the left and top, and is
// 80% wide. Its height is an eighth of the page: 5143500 / 8 = 642937.5, cut to 642937 and
// reported as 67.5 px.
TEST_F(GslidesCompileInsertOps, TextBoxDefaultFrameAndProperties) {
  auto added = gslides_op_add_text_box(
      slide, kW, kH, brand, parse_op<slides::AddTextBox>(R"({"op":"add_text_box","vertical_align":"middle"})"), output,
      ids);
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(base::json::write(*added),
            R"({"added":"text_box","frame_px":{"height":67.5,"width":768.0,"x":96.0,"y":54.0},"name":"hv_00000000000000000001",)"
            R"("shape_id":"hv_00000000000000000001"})");
  ASSERT_EQ(output.requests.size(), 2u);
  EXPECT_EQ(base::json::write(output.requests[0]),
            R"({"createShape":{"elementProperties":{"pageObjectId":"s1","size":{"height":{"magnitude":642937,)"
            R"("unit":"EMU"},"width":{"magnitude":7315200,"unit":"EMU"}},"transform":{"scaleX":1,"scaleY":1,)"
            R"("translateX":914400,"translateY":514350,"unit":"EMU"}},"objectId":"hv_00000000000000000001","shapeType":"TEXT_BOX"}})");
  EXPECT_EQ(output.requests[1]["updateShapeProperties"]["fields"], "contentAlignment");
  const auto& box = slide.elements.back();
  EXPECT_EQ(box.kind, "text_box");
  EXPECT_EQ(*box.frame, (EmuFrame{914400, 514350, 7315200, 642937}));
  EXPECT_TRUE(box.paragraphs.empty());
}

// Only the body style reaches the text: the title font is set as a decoy, and the mask names
// foregroundColor alone. Text has to exist before it can be styled, so insertText comes first.
TEST_F(GslidesCompileInsertOps, TextBoxTextTakesTheBodyBrand) {
  brand.body.color = "#333333";
  brand.title.font = "Inter";
  auto added = gslides_op_add_text_box(
      slide, kW, kH, brand, parse_op<slides::AddTextBox>(R"({"op":"add_text_box","name":"Note","text":"Hi"})"), output,
      ids);
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(request_names(),
            (std::vector<std::string>{"createShape", "updatePageElementAltText", "insertText", "updateTextStyle"}));
  EXPECT_EQ(output.requests[3]["updateTextStyle"]["fields"], "foregroundColor");
  EXPECT_EQ(slide.elements.back().paragraphs.at(0).text, "Hi");
  EXPECT_EQ(output.warnings.size(), 1u);

  // add_shape text takes no brand.
  output = {};
  ASSERT_TRUE(gslides_op_add_shape(slide, kW, kH, brand,
                                   parse_op<slides::AddShape>(R"({"op":"add_shape","text":"Hi"})"), output, ids));
  EXPECT_EQ(request_names(), (std::vector<std::string>{"createShape", "insertText"}));
  EXPECT_TRUE(output.warnings.empty());
}

// A box at its default place moves away from a decoration; one with an explicit y stays and gets a
// warning. The logo ends at 600000, so the box starts 57150 (6 px) below, at 657150. Under the
// first footer there is no room, as 5000000 + 57150 + 642937 is more than 5143500, so the box goes
// above it, at 299913. The last case overlaps by exactly 19050 EMU, or 1.5 pt, and the limit
// itself still counts as clear.
TEST_F(GslidesCompileInsertOps, TextBoxStepsClearOfDecorations) {
  const struct {
    std::vector<MasterDecoration> decorations;
    const char* op;
    std::int64_t y;
    const char* warning;  // empty: none
  } cases[] = {
      {{{"Logo", {8000000, 200000, 900000, 400000}}}, R"({"op":"add_text_box"})", 657150, ""},
      {{{"Footer", {0, 1000000, 9144000, 4000000}}}, R"({"op":"add_text_box"})", 1000000 - 642937 - 57150, ""},
      {{{"Footer", {0, 4800000, 9144000, 300000}}}, R"({"op":"add_text_box","y":"90%"})", 4629150,
       "the new text box overlaps the master's \"Footer\" (x 0.0 y 503.9 w 960.0 h 31.5 px); move it clear of the "
       "logo or footer."},
      // Touching within 1.5 pt is not in the way.
      {{{"Edge", {1000000, 514350 + 642937 - 19050, 100, 100}}}, R"({"op":"add_text_box"})", 514350, ""},
  };
  for (const auto& c : cases) {
    brand.decorations = c.decorations;
    // Boxes from earlier cases stay on the slide, so back() picks the new one. They do not push it
    // aside: the last box lands at 514350 although it overlaps the first one at 657150.
    output = {};
    ASSERT_TRUE(gslides_op_add_text_box(slide, kW, kH, brand, parse_op<slides::AddTextBox>(c.op), output, ids));
    EXPECT_EQ(slide.elements.back().frame->y, c.y) << c.op;
    EXPECT_EQ(output.warnings.empty() ? std::string() : output.warnings.at(0), c.warning);
  }
}

// The name goes out as the alt text title and is also kept on the slide's new element, which is
// how the move finds the box before any request has been sent.
TEST_F(GslidesCompileInsertOps, NamedTextBoxIsFoundByLaterOps) {
  ASSERT_TRUE(gslides_op_add_text_box(slide, kW, kH, brand,
                                      parse_op<slides::AddTextBox>(R"({"op":"add_text_box","name":"Note"})"), output,
                                      ids));
  auto moved =
      gslides_op_move(slide, kW, kH, brand, parse_op<slides::Move>(R"({"op":"move","shape":"Note","x":0})"), output);
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, "moved \"Note\" to x 0.0 y 54.0 w 768.0 h 67.5 px");
  EXPECT_EQ(request_names(), (std::vector<std::string>{"createShape", "updatePageElementAltText",
                                                       "updatePageElementTransform"}));
  EXPECT_EQ(base::json::write(output.requests[1]), R"({"updatePageElementAltText":{"objectId":"hv_00000000000000000001","title":"Note"}})");
  EXPECT_EQ(output.touched_elements, (std::vector<std::pair<std::string, std::string>>{{"s1", "hv_00000000000000000001"}}));
}

// Geometry names match in any case, and the API's own names work too: roundrect and
// ROUND_RECTANGLE give the same shape type. The reply echoes the spelling passed in, or rect when
// there was none. A null shape_type marks the line case, which needs createLine.
TEST_F(GslidesCompileInsertOps, ShapeGeometries) {
  const struct {
    const char* op;
    const char* request;
    const char* shape_type;
    const char* geometry;
  } cases[] = {
      {R"({"op":"add_shape"})", "createShape", "RECTANGLE", "rect"},
      {R"({"op":"add_shape","geometry":"ROUND_RECTANGLE"})", "createShape", "ROUND_RECTANGLE", "ROUND_RECTANGLE"},
      {R"({"op":"add_shape","geometry":"roundrect"})", "createShape", "ROUND_RECTANGLE", "roundrect"},
      {R"({"op":"add_shape","geometry":"Line"})", "createLine", nullptr, "Line"},
  };
  for (const auto& c : cases) {
    output = {};
    auto added = gslides_op_add_shape(slide, kW, kH, brand, parse_op<slides::AddShape>(c.op), output, ids);
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ((*added)["geometry"], c.geometry);
    EXPECT_EQ((*added)["added"], "shape");
    EXPECT_EQ(request_names(), (std::vector<std::string>{c.request}));
    const auto& made = slide.elements.back();
    // The default is a quarter of the page each way, centred. Vertically (5143500 - 1285875) / 2 =
    // 1928812.5, cut to 1928812.
    EXPECT_EQ(*made.frame, (EmuFrame{3429000, 1928812, 2286000, 1285875}));
    if (c.shape_type) {
      EXPECT_EQ(output.requests[0]["createShape"]["shapeType"], c.shape_type);
      EXPECT_EQ(made.kind, "shape");
      EXPECT_EQ(made.shape_type, c.shape_type);
    } else {
      EXPECT_EQ(output.requests[0]["createLine"]["lineCategory"], "STRAIGHT");
      EXPECT_EQ(made.kind, "line");
    }
  }
  const auto star = gslides_op_add_shape(slide, kW, kH, brand,
                                         parse_op<slides::AddShape>(R"({"op":"add_shape","geometry":"star"})"), output, ids);
  EXPECT_EQ(star.error(),
            "geometry \"star\" is not one of rect, roundRect, ellipse, triangle, rtTriangle, diamond, parallelogram, "
            "trapezoid, pentagon, hexagon, octagon, chevron, homePlate, rightArrow, leftArrow, upArrow, downArrow, "
            "leftRightArrow, star5, plus, donut, flowChartProcess, flowChartDecision, wedgeRectCallout, "
            "wedgeRoundRectCallout, snip1Rect, round1Rect, round2SameRect, line, arc, blockArc, can, cube, heart, "
            "cloud.");
}

TEST_F(GslidesCompileInsertOps, ShapeWithNameFillAndLine) {
  auto added = gslides_op_add_shape(
      slide, kW, kH, brand,
      parse_op<slides::AddShape>(
          R"({"op":"add_shape","geometry":"ellipse","name":"Dot","fill":"#1B7A6E","line":{"width":2},"x":0,"y":0})"),
      output, ids);
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ((*added)["name"], "Dot");
  EXPECT_EQ(request_names(),
            (std::vector<std::string>{"createShape", "updatePageElementAltText", "updateShapeProperties"}));
  // The mask lists only what the op set. A line with just a width adds outline.weight and no
  // outline colour or state, and fill and outline share one update.
  EXPECT_EQ(output.requests[2]["updateShapeProperties"]["fields"],
            "shapeBackgroundFill.propertyState,shapeBackgroundFill.solidFill.color,outline.weight");
  EXPECT_EQ(slide.elements.back().title, "Dot");

  output = {};
  EXPECT_EQ(gslides_op_add_shape(slide, kW, kH, brand,
                                 parse_op<slides::AddShape>(R"({"op":"add_shape","geometry":"line","text":"hi"})"),
                                 output, ids)
                .error(),
            "a line holds no text.");
  EXPECT_EQ(gslides_op_add_shape(slide, kW, kH, brand,
                                 parse_op<slides::AddShape>(R"({"op":"add_shape","geometry":"line","fill":"#FFFFFF"})"),
                                 output, ids)
                .error(),
            "a line has no fill; set line instead.");
}

TEST_F(GslidesCompileInsertOps, PictureFilesAreCheckedAndMeasured) {
  const std::string png = png_header(200, 100);
  const std::string accepted = file("chart.PNG", png);
  // An earlier request in the same edit: the pending picture points at its own createImage.
  output.requests.push_back(Json{{"deleteObject", {{"objectId", "x"}}}});
  auto added = gslides_op_add_picture(
      slide, kW, kH, brand,
      parse_op<slides::AddPicture>(R"({"op":"add_picture","path":")" + accepted + R"(","description":"Sales"})"),
      output, ids);
  ASSERT_TRUE(added) << added.error();
  // 200 by 100 px fits the page, so the picture keeps its size and is centred: (960 - 200) / 2 =
  // 380 and (540 - 100) / 2 = 220.
  EXPECT_EQ(base::json::write(*added),
            R"({"added":"picture","frame_px":{"height":100.0,"width":200.0,"x":380.0,"y":220.0},"name":"hv_00000000000000000001",)"
            R"("shape_id":"hv_00000000000000000001"})");
  ASSERT_EQ(output.pending_images.size(), 1u);
  const auto& pending = output.pending_images[0];
  EXPECT_EQ(pending.kind, GslidesPendingImage::Kind::picture);
  EXPECT_EQ(pending.source_path, accepted);
  // The index counts from the start of the whole request list, so the deleteObject at 0 makes it
  // 1. Putting a request in front afterwards would leave it pointing at the wrong one.
  EXPECT_EQ(pending.request_index, 1u);
  EXPECT_EQ(pending.object_id, "hv_00000000000000000001");
  EXPECT_EQ(pending.slide_object_id, "s1");
  EXPECT_EQ(output.requests[1]["createImage"]["url"], "");
  EXPECT_EQ(base::json::write(output.requests[2]),
            R"({"updatePageElementAltText":{"description":"Sales","objectId":"hv_00000000000000000001"}})");
  EXPECT_EQ(slide.elements.back().description, "Sales");

  const std::string big = (folder / "big.png").string();
  file("big.png", png);
  // Grows the file with zeros to one byte past the limit, 64 << 20 = 67108864. The header is the
  // one accepted above, so size is the only reason to refuse it.
  fs::resize_file(big, (64u << 20) + 1);
  const struct {
    std::string path;
    std::string error;
  } refusals[] = {
      {file("photo.jpg", png),
       "pictures reach Google Slides through Halvestrom's upload; pass a .png, .jpg or .jpeg file."},
      {file("anim.gif", "GIF89a\x10\0\x10\0"),
       "pictures reach Google Slides through Halvestrom's upload; pass a .png, .jpg or .jpeg file."},
      {file("tiny.jpg", "\xFF\xD8"),
       "pictures reach Google Slides through Halvestrom's upload; pass a .png, .jpg or .jpeg file."},
      {(folder / "missing.png").string(), "could not read " + (folder / "missing.png").string() + ": No such file or directory"},
      {big, "could not read " + big + ": larger than 64 MiB"},
      {folder.string(), "could not read " + folder.string() + ": not a regular file"},
  };
  for (const auto& c : refusals) {
    auto refused = gslides_op_add_picture(
        slide, kW, kH, brand, parse_op<slides::AddPicture>(R"({"op":"add_picture","path":")" + c.path + R"("})"), output,
        ids);
    EXPECT_EQ(refused.error(), c.error);
  }
  EXPECT_EQ(output.pending_images.size(), 1u);
}

TEST_F(GslidesCompileInsertOps, PictureSizes) {
  // The first four bytes are enough to be accepted as a JPEG, but the zeros after them give no
  // width or height to measure.
  const std::string path = file("wide.jpeg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(20, '\0'));
  // A JPEG without a readable frame header: half the page, centred.
  ASSERT_TRUE(gslides_op_add_picture(
      slide, kW, kH, brand, parse_op<slides::AddPicture>(R"({"op":"add_picture","path":")" + path + R"("})"), output, ids));
  EXPECT_EQ(*slide.elements.back().frame, (EmuFrame{kW / 4, kH / 4, kW / 2, kH / 2}));
  const std::string huge = file("huge.png", png_header(4000, 1000));
  ASSERT_TRUE(gslides_op_add_picture(
      slide, kW, kH, brand,
      parse_op<slides::AddPicture>(R"({"op":"add_picture","path":")" + huge + R"(","x":0,"y":0})"), output, ids));
  // Shrunk to fit the page width (never grown), aspect kept.
  const EmuFrame fitted = *slide.elements.back().frame;
  // The scale is 960 / 4000 = 0.24, which gives 960 by 240 px, or 9144000 by 2286000 EMU. The
  // tolerance of 1 allows for rounding to whole EMU.
  EXPECT_NEAR(fitted.cx, kW, 1);
  EXPECT_NEAR(fitted.cy, fitted.cx / 4, 1);
  EXPECT_EQ(gslides_op_add_picture(slide, kW, kH, brand,
                                   parse_op<slides::AddPicture>(R"({"op":"add_picture","path":")" + huge +
                                                                R"(","width":0})"),
                                   output, ids)
                .error(),
            "width and height must be positive.");
}

// The canvas is read as pixels and the width is limited to 80% of the page, with the height
// following. 800 px is 7620000 EMU, cut to 7315200, so the height becomes 3657600. The height then
// has its own 80% limit, which leaves the width alone: 400 by 800 keeps 3810000 while 7620000 is
// cut to 4114800. A zero side makes the default canvas apply.
TEST_F(GslidesCompileInsertOps, ChartFramesFromTheCanvas) {
  const struct {
    const char* chart;
    EmuFrame frame;
  } cases[] = {
      {R"({"canvas":{"width":800,"height":400}})", {914400, 742950, 7315200, 3657600}},
      {R"({"canvas":{"width":400,"height":800}})", {(kW - 3810000) / 2, (kH - 4114800) / 2, 3810000, 4114800}},
      {R"({"canvas":{"width":0,"height":400}})", {914400, 514350, 7315200, 4114800}},  // 960 × 540
  };
  for (const auto& c : cases) {
    output = {};
    slides::InsertChart op;
    op.chart_data = op_json(c.chart);
    ASSERT_TRUE(gslides_op_insert_chart(slide, kW, kH, brand, op, output, ids));
    EXPECT_EQ(*slide.elements.back().frame, c.frame) << c.chart;
  }
}

// Entities in the chart title are decoded for the reply and the alt text, while the pending chart
// data keeps the text as it was given.
TEST_F(GslidesCompileInsertOps, ChartAltTextAndPending) {
  output.requests.push_back(Json{{"deleteObject", {{"objectId", "x"}}}});
  auto added = gslides_op_insert_chart(
      slide, kW, kH, brand,
      parse_op<slides::InsertChart>(R"({"op":"insert_chart","chart_data":{"title":{"text":"Sales &amp; costs"}}})"),
      output, ids);
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ((*added)["name"], "Halvestrom Chart");
  EXPECT_EQ((*added)["title"], "Sales & costs");
  EXPECT_FALSE(added->contains("replaced"));
  EXPECT_EQ(request_names(), (std::vector<std::string>{"deleteObject", "createImage", "updatePageElementAltText"}));
  // With neither name nor description in the op, the alt text uses a fixed title and takes the
  // chart's title as its description.
  EXPECT_EQ(base::json::write(output.requests[2]),
            R"({"updatePageElementAltText":{"description":"Sales & costs","objectId":"hv_00000000000000000001","title":"Halvestrom Chart"}})");
  ASSERT_EQ(output.pending_images.size(), 1u);
  EXPECT_EQ(output.pending_images[0].kind, GslidesPendingImage::Kind::chart);
  EXPECT_EQ(output.pending_images[0].request_index, 1u);
  EXPECT_EQ(output.pending_images[0].chart_data, op_json(R"({"title":{"text":"Sales &amp; costs"}})"));
  const auto& made = slide.elements.back();
  EXPECT_EQ(made.kind, "picture");
  EXPECT_EQ(made.title, "Halvestrom Chart");
  EXPECT_TRUE(output.touched_elements.empty());

  output = {};
  // An empty description is sent as it is and does not count as missing. The id ends in 2 because
  // clearing the output does not restart the counter.
  auto untitled = gslides_op_insert_chart(
      slide, kW, kH, brand,
      parse_op<slides::InsertChart>(R"({"op":"insert_chart","chart_data":{},"name":"Q3","description":""})"), output, ids);
  EXPECT_FALSE(untitled->contains("title"));
  EXPECT_EQ(base::json::write(output.requests[1]),
            R"({"updatePageElementAltText":{"description":"","objectId":"hv_00000000000000000002","title":"Q3"}})");
}

// The chart takes over the old element's place in the list as well as its frame, so the count
// stays 2. Only the width was given, so 50% of the page replaces 3000 while x, y and height are
// kept. The touched entry names the old element.
TEST_F(GslidesCompileInsertOps, ChartReplacesAnElementInPlace) {
  auto added = gslides_op_insert_chart(
      slide, kW, kH, brand,
      parse_op<slides::InsertChart>(R"({"op":"insert_chart","chart_data":{},"replace":"Old chart","width":"50%"})"),
      output, ids);
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ((*added)["replaced"], "Old chart");
  EXPECT_EQ(request_names(), (std::vector<std::string>{"createImage", "updatePageElementAltText", "deleteObject"}));
  EXPECT_EQ(base::json::write(output.requests[2]), R"({"deleteObject":{"objectId":"old"}})");
  ASSERT_EQ(slide.elements.size(), 2u);
  EXPECT_EQ(slide.elements[0].object_id, "hv_00000000000000000001");
  EXPECT_EQ(*slide.elements[0].frame, (EmuFrame{1000, 2000, kW / 2, 4000}));
  EXPECT_EQ(output.touched_elements, (std::vector<std::pair<std::string, std::string>>{{"s1", "old"}}));

  slide.elements[1].frame.reset();
  EXPECT_EQ(gslides_op_insert_chart(
                slide, kW, kH, brand,
                parse_op<slides::InsertChart>(R"({"op":"insert_chart","chart_data":{},"replace":"x"})"), output, ids)
                .error(),
            "\"x\" has no position to take.");
}

}  // namespace gslides_insert_ops_test
}  // namespace pelnor::google::deck
