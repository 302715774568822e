// Lists of slide edits on a deck in memory: each edit all or nothing, its report, the slides
// it touched, and the charts and resized pictures it leaves for the file commit.
#include <gtest/gtest.h>

#include "base/json.h"
#include "office/slide_edits.h"
#include "pptx_file/package.h"
#include "templates/blank_presentation.h"
#include "tests/app/office/editor_deck_fixture.h"

namespace pelnor::office {
namespace {

using base::json::Json;
using pptx_fixture::package_of;

using PartBytes = std::vector<std::pair<std::string, std::string>>;

// Copies each part's name and contents into strings of its own, in package order, so the snapshot
// stays as it was while the package is edited. Two snapshots are equal when names, bytes and order
// all match, which also catches a part left behind or dropped.
PartBytes bytes_of(const PptxPackage& package) {
  PartBytes out;
  for (const auto& part : package.parts) out.emplace_back(part.name, std::string(part.view()));
  return out;
}

// Three slides; slide 1 is on the second layout, the others on the first.
PptxPackage three_slides() {
  // One master with two layouts; the override points the first slide at the second of them, which
  // gives the neighbour rules further down something to tell apart.
  auto spec = editor_fixture::spec(3);
  spec.masters = {{{"Title Slide", "title", ""}, {"Title and Content", "obj", ""}}};
  return package_of(editor_fixture::deck(
      spec, {{"ppt/slides/_rels/slide1.xml.rels",
              pptx_fixture::rels(pptx_fixture::rel("rId1", "slideLayout", "../slideLayouts/slideLayout2.xml"))}}));
}

std::vector<Json> edits(std::string_view json_array) {
  const Json parsed = base::json::parse(json_array).value();
  return {parsed.begin(), parsed.end()};
}

// Turns each result into JSON text so that a whole report is compared at once: an extra, missing
// or renamed key fails as surely as a wrong value. The expected strings list their keys
// alphabetically.
std::vector<std::string> reports(const SlideEditOutcome& outcome) {
  std::vector<std::string> out;
  for (const auto& r : outcome.results) out.push_back(base::json::write(r));
  return out;
}

TEST(EditorSlideEdits, AppliesEditsAndReportsEach) {
  auto package = three_slides();
  EXPECT_TRUE(pptx_apply_slide_edits(package, {}).results.empty());

  // Edits run in order, each on the deck the one before it left. Ids start as 256, 257, 258; the
  // move makes them 257, 258, 256, so deleting slide 1 removes 257, and the new slide 259 goes in
  // front of 258. A slide id may come as a string, as "257" does here.
  const auto outcome = pptx_apply_slide_edits(package, edits(R"([
      {"slide": 2},
      {"slide_id": "257", "ops": [{"op": "add_text_box", "text": "x"}, {"op": "rename", "shape": "Slide 2", "name": "S"}]},
      {"op": "move_slide", "slide": 1, "position": 3},
      {"op": "delete_slide", "slide": 1},
      {"op": "add_slide", "position": 1, "ops": [{"op": "insert_chart", "chart_data": {"title": "T"}}]}
  ])"));
  // The number in a generated name is one less than the shape id: TextBox 2 has id 3 and
  // Halvestrom Chart 1 has id 2.
  EXPECT_EQ(reports(outcome),
            (std::vector<std::string>{
                R"~({"edit":1,"ops":[],"slide":2,"slide_id":257,"status":"applied"})~",
                R"~({"edit":2,"ops":[{"added":"text_box","frame_px":{"height":90.0,"width":1024.0,"x":128.0,"y":72.0},"name":"TextBox 2","shape_id":3},"renamed \"Slide 2\" to \"S\""],"slide":2,"slide_id":257,"status":"applied"})~",
                R"~({"edit":3,"op":"move_slide","ops":["moved slide 1 (id 256) to position 3"],"slide":3,"slide_id":256,"status":"applied"})~",
                R"~({"edit":4,"op":"delete_slide","ops":["deleted slide 1 (id 257)"],"status":"applied"})~",
                R"~({"edit":5,"op":"add_slide","ops":["added slide 1 (id 259) on layout \"Title Slide\"",{"added":"chart","frame_px":{"height":540.0,"width":960.0,"x":160.0,"y":90.0},"name":"Halvestrom Chart 1","shape_id":2,"title":"T"}],"slide":1,"slide_id":259,"status":"applied"})~",
            }));
  // Each id stands once, in the order first touched: 257 from edit 2, 256 from the move, 259 from
  // the new slide. 257 stays in the list although edit 4 deleted it, so a listed id need not be in
  // the deck.
  EXPECT_EQ(outcome.touched_slide_ids, (std::vector<std::uint32_t>{257, 256, 259}));
  EXPECT_EQ(outcome.failed, 0u);
  ASSERT_EQ(outcome.inserted_charts.size(), 1u);
  EXPECT_EQ(outcome.inserted_charts[0].slide_id, 259u);
  EXPECT_EQ(outcome.inserted_charts[0].shape_id, 2u);
}

TEST(EditorSlideEdits, EditWithoutOpsLeavesTheSlidePartAsItWas) {
  auto package = three_slides();
  // Returns the shared pointer itself, not the text, and looks in the package anew at each call. A
  // name that isn't found gives null.
  const auto find = [&](std::string_view name) {
    for (const auto& part : package.parts) {
      if (part.name == name) return part.bytes;
    }
    return std::shared_ptr<const std::string>();
  };
  // Holding this pointer keeps the old string alive, so no new string can take its address. The
  // comparison below is of pointers: writing the part again with identical bytes would fail it.
  const auto before = find("ppt/slides/slide2.xml");
  pptx_apply_slide_edits(package, edits(R"([{"slide": 2, "ops": []}])"));
  EXPECT_EQ(find("ppt/slides/slide2.xml"), before);
}

TEST(EditorSlideEdits, FailedEditsRollBackExactly) {
  auto package = three_slides();
  const PartBytes before = bytes_of(package);
  // Every edit here fails, at different stages: in the middle of its ops, on looking up a slide,
  // on an unknown op or on an unknown layout. Because each is rolled back before the next starts,
  // edits 3 and 4 both get id 259 for their new slide.
  const auto outcome = pptx_apply_slide_edits(package, edits(R"([
      {"slide": 1, "ops": [{"op": "insert_chart", "chart_data": {}}, {"op": "move", "shape": "Slide 1", "x": 0, "y": 0, "width": 0, "height": 1}]},
      {"slide_id": 999, "ops": []},
      {"op": "add_slide", "ops": [{"op": "add_text_box"}, {"op": "set_notes", "text": "n"}]},
      {"op": "duplicate_slide", "slide": 2, "ops": [{"op": "delete", "shape": 77}]},
      {"op": "delete_slide", "slide": 9},
      {"op": "shuffle"},
      {"op": "add_slide", "layout": "Nope"}
  ])"));
  // applied_before_failure appears when something had been done before the error, so edits 2, 5, 6
  // and 7 go without it. Op numbers count within the ops array: adding the slide is listed first
  // in edit 3, yet the refused set_notes is op 2, not 3.
  EXPECT_EQ(reports(outcome),
            (std::vector<std::string>{
                R"~({"applied_before_failure":[{"added":"chart","frame_px":{"height":540.0,"width":960.0,"x":160.0,"y":90.0},"name":"Halvestrom Chart 2","shape_id":3}],"edit":1,"error":"op 2 (move): width and height must be positive.","note":"the edit was rolled back; the ops above are not in the file.","status":"failed"})~",
                R"~({"edit":2,"error":"the presentation has no slide with id 999.","status":"failed"})~",
                R"~({"applied_before_failure":["added slide 4 (id 259) on layout \"Title Slide\"",{"added":"text_box","frame_px":{"height":90.0,"width":1024.0,"x":128.0,"y":72.0},"name":"TextBox 1","shape_id":2}],"edit":3,"error":"op 2 (set_notes): set_notes works on Google Slides decks only for now.","note":"the edit was rolled back; the ops above are not in the file.","status":"failed"})~",
                R"~({"applied_before_failure":["duplicated slide 2 as slide 3 (id 259)"],"edit":4,"error":"op 1 (delete): this slide has no top-level shape with id 77; inspect_presentation lists them.","note":"the edit was rolled back; the ops above are not in the file.","status":"failed"})~",
                R"~({"edit":5,"error":"the presentation has 3 slides; there is no slide 9.","status":"failed"})~",
                R"~({"edit":6,"error":"unknown slide op \"shuffle\"; use add_slide, duplicate_slide, delete_slide, move_slide, or give slide/slide_id with ops (set_text, move, align, add_text_box, add_shape, add_picture, insert_chart, delete, z_order, rename, set_fill, rotate, set_cell, set_notes).","status":"failed"})~",
                R"~({"edit":7,"error":"no layout \"Nope\"; this deck has \"Title Slide\", \"Title and Content\".","status":"failed"})~",
            }));
  EXPECT_EQ(outcome.failed, 7u);
  // A chart from edit 1 left in this list would send the commit after a shape that the rollback
  // has removed.
  EXPECT_TRUE(outcome.inserted_charts.empty());
  EXPECT_TRUE(outcome.touched_slide_ids.empty());
  EXPECT_EQ(bytes_of(package), before);

  // An applied edit after a failed one keeps only its own chart.
  const auto later = pptx_apply_slide_edits(package, edits(R"([
      {"slide": 1, "ops": [{"op": "insert_chart", "chart_data": {}}, {"op": "rotate", "shape": 1, "degrees": 1}]},
      {"slide": 1, "ops": [{"op": "insert_chart", "chart_data": {"n": 2}}]},
      {"slide": 1, "ops": [{"op": "rotate", "shape": 2, "degrees": 1}]}
  ])"));
  // Rotating shape 1 fails and takes the first edit's chart with it, while shape 2 can be rotated.
  // The count is checked before the element is read.
  ASSERT_EQ(later.inserted_charts.size(), 1u);
  EXPECT_EQ(later.inserted_charts[0].chart_data, base::json::parse(R"({"n":2})").value());
  EXPECT_EQ(later.failed, 1u);
  // Edits 2 and 3 both touch slide 256; it is listed once.
  EXPECT_EQ(later.touched_slide_ids, (std::vector<std::uint32_t>{256}));
}

TEST(EditorSlideEdits, NewSlidesTakeTheLayoutOfTheirNeighbour) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"op":"add_slide","position":2})", "Title and Content"},   // follows slide 1
      {R"({"op":"add_slide","position":1})", "Title and Content"},   // the first slide
      {R"({"op":"add_slide","position":9})", "Title Slide"},         // past the end: the first layout
      {R"({"op":"add_slide"})", "Title Slide"},                      // after the last slide
      {R"({"op":"add_slide","layout":2})", "Title and Content"},
  };
  for (const auto& [edit, layout] : cases) {
    auto package = three_slides();
    const auto outcome = pptx_apply_slide_edits(package, edits(fmt::format("[{}]", edit)));
    ASSERT_EQ(outcome.failed, 0u) << base::json::write(outcome.results[0]);
    EXPECT_NE(outcome.results[0]["ops"][0].get<std::string>().find(fmt::format("on layout \"{}\"", layout)),
              std::string::npos)
        << edit;
  }
}

// A slide made by add_slide has placeholders without frames of their own: a chart that replaces
// one takes the frame the placeholder inherits, from its layout or, where the layout gives none,
// from the master.
TEST(EditorSlideEdits, ChartReplacingANewSlidesPlaceholderTakesItsInheritedFrame) {
  using editor_fixture::placeholder;
  using editor_fixture::xfrm;
  // Frames are in EMU and reports in pixels, at 9525 EMU to a pixel: the content placeholder's
  // 952500, 1905000, 4762500, 2857500 come out as x 100, y 200, width 500, height 300. The title
  // gets no frame here, so the lookup has to go on to the master.
  auto spec = editor_fixture::spec(1);
  spec.masters = {{{"Title and Content", "obj",
                    placeholder(2, "Title", "title", "") +
                        placeholder(3, "Content", "", "1", xfrm(952500, 1905000, 4762500, 2857500))}}};
  // The master's title frame comes out as 0, 10, 1000, 100 pixels. Its body frame is 1 pixel each
  // way, so taking it in place of the layout's would show at once.
  const std::string master = fmt::format(
      "{}<p:sldMaster {}><p:cSld><p:spTree>{}</p:spTree></p:cSld><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483701\" "
      "r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>",
      pptx_fixture::kDecl, pptx_fixture::kNs,
      placeholder(2, "Master title", "title", "", xfrm(0, 95250, 9525000, 952500)) +
          placeholder(3, "Master body", "body", "1", xfrm(9525, 9525, 9525, 9525)));
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"body", R"({"height":300.0,"width":500.0,"x":100.0,"y":200.0})"},      // by role, from the layout
      {"Content", R"({"height":300.0,"width":500.0,"x":100.0,"y":200.0})"},   // by name
      {"title", R"({"height":100.0,"width":1000.0,"x":0.0,"y":10.0})"},       // the master's
  };
  for (const auto& [replaced, frame_px] : cases) {
    SCOPED_TRACE(replaced);
    auto package = package_of(editor_fixture::deck(spec, {{"ppt/slideMasters/slideMaster1.xml", master}}));
    const auto outcome = pptx_apply_slide_edits(
        package, edits(fmt::format(R"([{{"op":"add_slide","ops":[{{"op":"insert_chart","chart_data":{{}},"replace":"{}"}}]}}])",
                                   replaced)));
    ASSERT_EQ(outcome.failed, 0u) << base::json::write(outcome.results[0]);
    const Json& added = outcome.results[0]["ops"][1];
    EXPECT_EQ(base::json::write(added["frame_px"]), frame_px);
    EXPECT_EQ(added["replaced"], replaced == "title" ? "Title" : "Content");
  }

  // The Hub's blank presentation gives its placeholders no frame anywhere: the chart goes where
  // a new chart would, or where the op puts it, and the placeholder is gone.
  const std::pair<std::string_view, std::string_view> blank_cases[] = {
      {"", R"({"height":432.0,"width":768.0,"x":96.0,"y":54.0})"},
      {R"(,"x":"1in","y":"1in","width":"4in","height":"3in")", R"({"height":288.0,"width":384.0,"x":96.0,"y":96.0})"},
  };
  // The geometry text is spliced in after the replace value, hence its leading comma. Inches
  // become pixels at 96 to the inch, so 4in by 3in is 384 by 288.
  for (const auto& [geometry, frame_px] : blank_cases) {
    SCOPED_TRACE(geometry);
    auto package = pptx_file::pptx_package_open(templates::blank_presentation_bytes()).value();
    const auto outcome = pptx_apply_slide_edits(
        package, edits(fmt::format(R"([{{"op":"add_slide","layout":"TITLE_AND_BODY","ops":[)"
                                   R"({{"op":"insert_chart","chart_data":{{}},"replace":"body"{}}}]}}])",
                                   geometry)));
    ASSERT_EQ(outcome.failed, 0u) << base::json::write(outcome.results[0]);
    const Json& added = outcome.results[0]["ops"][1];
    EXPECT_EQ(base::json::write(added["frame_px"]), frame_px);
    EXPECT_EQ(added["replaced"], "Body 2");
    // The new slide's part is read as text: the body placeholder must be gone while the title
    // beside it stays.
    const std::string slide = pptx_fixture::part_text(package, "ppt/slides/slide2.xml");
    EXPECT_EQ(slide.find("name=\"Body 2\""), std::string::npos);
    EXPECT_NE(slide.find("name=\"Title 1\""), std::string::npos);
  }
}

}  // namespace
}  // namespace pelnor::office
