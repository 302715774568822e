/*
 * Runs the edit operations against a small in-memory slide and checks the three things each one
 * can change: the slide model, the list of requests in the output, and the record of touched
 * elements. JSON text is parsed into an operation, or an operation struct is built directly, and
 * the call returns either a sentence for the user or an error text. The model is updated along
 * with the requests, so a later operation in the same test sees the effect of earlier ones.
 * Several tests rely on this, and their calls and table rows must keep their order.
 */
#include <gtest/gtest.h>

#include "google/deck/gslides_edit_ops.h"
#include "tests/app/google/deck/gslides_ops_fixture.h"

namespace pelnor::google::deck {
namespace {

using namespace testing;
using base::json::Json;
using Pair = std::pair<std::string, std::string>;

// Page size in EMU. The tests count 9525 EMU to a pixel, so the page is 960 by 540 px.
constexpr std::int64_t kW = 9144000;
constexpr std::int64_t kH = 5143500;

// GoogleTest constructs the fixture anew for each test, so changes to the slide, brand or output
// do not leak from one test to the next. Within a test they do carry over, unless the test resets
// them itself.
struct GslidesCompileEditOps : ::testing::Test {
  GslidesSlide slide;
  DeckBrand brand;
  GslidesCompileOutput output;

  GslidesCompileEditOps() {
    slide.object_id = "s1";
    slide.elements = {
        element("a", "shape", {0, 0, 1000000, 500000}, "A"),
        element("b", "shape", {100, 100, 2000000, 400000}, "B"),
        element("pic", "picture", {10, 10, 300, 200}, "Logo"),
        group("grp", {element("c1", "text_box", {0, 0, 10, 10}, "Inner"), element("c2", "picture", {0, 0, 5, 5})},
              "Cluster"),
        spanned_table("tbl"),
        element("nowhere", "shape", {0, 0, 1, 1}),
    };
    // The last element loses its frame to stand for a shape without a known position. It has no
    // title either, so messages name it by its id.
    slide.elements.back().frame.reset();
  }

  // Comparing the written JSON as whole strings makes an extra or absent field fail the test,
  // which picking out single fields would not. The expected strings have their keys in
  // alphabetical order.
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    for (const auto& r : output.requests) out.push_back(base::json::write(r));
    return out;
  }
  std::vector<std::string> order() const {
    std::vector<std::string> out;
    for (const auto& e : slide.elements) out.push_back(e.object_id);
    return out;
  }
  // Searches the top level only; c1 and c2 have to be reached through the children of grp. The
  // reference points into the slide's vector, so do not keep it across a call that deletes, adds
  // or reorders elements. A wrong id throws, which fails the test instead of going on with a wrong
  // element.
  GslidesElement& find(std::string_view id) {
    for (auto& e : slide.elements) {
      if (e.object_id == id) return e;
    }
    throw std::runtime_error("no element");
  }
};

TEST_F(GslidesCompileEditOps, MoveKeepsWhatIsNotGivenAndRecordsResizedPicturesOnce) {
  auto moved = gslides_op_move(slide, kW, kH, brand, parse_op<slides::Move>(R"({"op":"move","shape":"A","x":10})"),
                               output);
  ASSERT_TRUE(moved) << moved.error();
  // The message is in pixels rounded to one decimal, while the model keeps exact EMU: 1000000 /
  // 9525 is 104.99, shown as 105.0, and 500000 / 9525 is 52.49, shown as 52.5. The x of 10 px is
  // stored as 95250.
  EXPECT_EQ(*moved, "moved \"A\" to x 10.0 y 0.0 w 105.0 h 52.5 px");
  EXPECT_EQ(*find("a").frame, (EmuFrame{95250, 0, 1000000, 500000}));
  ASSERT_EQ(output.requests.size(), 1u);
  EXPECT_EQ(output.requests[0]["updatePageElementTransform"]["transform"]["translateX"], 95250);

  // A picture moved without resizing is not resized; two resizes record it once.
  ASSERT_TRUE(gslides_op_move(slide, kW, kH, brand, parse_op<slides::Move>(R"({"op":"move","shape":"pic","y":5})"),
                              output));
  EXPECT_TRUE(output.resized_pictures.empty());
  for (const char* width : {"50", "60"}) {
    // A resize is parsed into the same Move type and goes through the same function as a move.
    // What makes it count as a resize is that the width changes, and the same picture is found
    // here by title and above by id.
    const std::string op = std::string(R"({"op":"resize","shape":"Logo","width":)") + width + "}";
    ASSERT_TRUE(gslides_op_move(slide, kW, kH, brand, parse_op<slides::Move>(op), output));
  }
  EXPECT_EQ(output.resized_pictures, (std::vector<Pair>{{"s1", "pic"}}));
  EXPECT_EQ(output.touched_elements, (std::vector<Pair>{{"s1", "a"}, {"s1", "pic"}}));
}

TEST_F(GslidesCompileEditOps, MoveRefusals) {
  const struct {
    const char* op;
    const char* error;
  } cases[] = {
      {R"({"op":"move","shape":"nowhere","x":1,"y":1,"width":1,"height":1})",
       "the shape has no position to start from; give x, y, width and height."},
      {R"({"op":"move","shape":"A","width":0})", "width and height must be positive."},
      {R"({"op":"move","shape":"A","x":"3 parsecs"})", "x: unknown unit \"parsecs\"; use px, pt, in, cm, mm, emu or %."},
      {R"({"op":"move","shape":"Z"})",
       "this slide has no top-level shape with name \"Z\"; inspect_presentation lists them."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gslides_op_move(slide, kW, kH, brand, parse_op<slides::Move>(c.op), output).error(), c.error);
  }
  // A refused move must leave no trace. The checks come after the loop, so they cover all the
  // cases together.
  EXPECT_TRUE(output.requests.empty());
  EXPECT_TRUE(output.touched_elements.empty());
}

TEST_F(GslidesCompileEditOps, AlignAgainstThePageAndAShape) {
  auto centred = gslides_op_align(
      slide, kW, kH, brand, parse_op<slides::Align>(R"({"op":"align","shapes":["A","B"],"horizontal":"center"})"),
      output);
  ASSERT_TRUE(centred) << centred.error();
  EXPECT_EQ(*centred, "aligned \"A\", \"B\" center");
  // Each shape is centred by its own width: (9144000 - 1000000) / 2 is 4072000 for A, and (9144000
  // - 2000000) / 2 is 3572000 for B.
  EXPECT_EQ(find("a").frame->x, 4072000);
  EXPECT_EQ(find("b").frame->x, 3572000);
  EXPECT_EQ(find("b").frame->y, 100);  // no vertical choice: y stays

  // The rows run on the same slide, and the last one needs B at the x the centring above gave it.
  // A margin moves the shape inwards from the edge it is aligned to and has no effect on center or
  // middle. A percentage is taken of the page width in both directions: 10% gives 914400 for the
  // bottom margin too, where a tenth of the height would be 514350.
  const struct {
    const char* op;
    std::int64_t x;
    std::int64_t y;
    const char* result;
  } cases[] = {
      {R"({"op":"align","shape":"A","horizontal":"right","margin":10})", kW - 1000000 - 95250, 0, "aligned \"A\" right"},
      {R"({"op":"align","shape":"A","horizontal":"left","vertical":"bottom","margin":"10%"})", 914400,
       kH - 500000 - 914400, "aligned \"A\" left bottom"},
      {R"({"op":"align","shape":"A","horizontal":"center","vertical":"middle","margin":50})", 4072000, 2321750,
       "aligned \"A\" center middle"},
      // Relative to B (x 3572000, y 100, 2000000 × 400000), taken once before the loop.
      {R"({"op":"align","shapes":["A","B"],"relative_to":"B","horizontal":"right","vertical":"top"})",
       3572000 + 2000000 - 1000000, 100, "aligned \"A\", \"B\" right top"},
  };
  for (const auto& c : cases) {
    auto result = gslides_op_align(slide, kW, kH, brand, parse_op<slides::Align>(c.op), output);
    ASSERT_TRUE(result) << c.op << ": " << result.error();
    EXPECT_EQ(*result, c.result);
    EXPECT_EQ(find("a").frame->x, c.x) << c.op;
    EXPECT_EQ(find("a").frame->y, c.y) << c.op;
  }
  EXPECT_EQ(find("b").frame->x, 3572000);  // right-aligned to its own old frame: unchanged
}

TEST_F(GslidesCompileEditOps, AlignRefusals) {
  EXPECT_EQ(gslides_op_align(slide, kW, kH, brand,
                             parse_op<slides::Align>(
                                 R"({"op":"align","shapes":["A"],"relative_to":"nowhere","horizontal":"left"})"),
                             output)
                .error(),
            "the shape to align to has no position.");
  // The reference shape is checked before anything moves, so here A has produced no request
  // although it has a position of its own.
  EXPECT_TRUE(output.requests.empty());
  // The shapes before the failing one stay moved.
  EXPECT_EQ(gslides_op_align(slide, kW, kH, brand,
                             parse_op<slides::Align>(R"({"op":"align","shapes":["A","nowhere"],"horizontal":"left"})"),
                             output)
                .error(),
            "\"nowhere\" has no position.");
  EXPECT_EQ(output.requests.size(), 1u);
  // A group in this fixture has no frame, so it is refused just like the shape without a position.
  EXPECT_EQ(gslides_op_align(slide, kW, kH, brand,
                             parse_op<slides::Align>(R"({"op":"align","shape":"Cluster","horizontal":"left"})"), output)
                .error(),
            "\"Cluster\" has no position.");
}

TEST_F(GslidesCompileEditOps, DeleteRemovesFromTheModel) {
  auto deleted = gslides_op_delete(slide, kW, kH, brand, parse_op<slides::Delete>(R"({"op":"delete","shape":"B"})"),
                                   output);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(*deleted, "deleted \"B\" (shape b)");
  EXPECT_EQ(requests(), (std::vector<std::string>{R"({"deleteObject":{"objectId":"b"}})"}));
  EXPECT_EQ(order(), (std::vector<std::string>{"a", "pic", "grp", "tbl", "nowhere"}));
  EXPECT_EQ(gslides_op_delete(slide, kW, kH, brand, parse_op<slides::Delete>(R"({"op":"delete","shape":"B"})"), output)
                .error(),
            "this slide has no top-level shape with name \"B\"; inspect_presentation lists them.");
  // The deleted element is gone for other operations too, not only for a second delete. Neither
  // refusal adds to the touched list, while b stays in it although the element no longer exists.
  EXPECT_EQ(gslides_op_set_text(slide, kW, kH, brand,
                                parse_op<slides::SetText>(R"({"op":"set_text","shape":"B","text":"x"})"), output)
                .error(),
            "this slide has no top-level shape with name \"B\"; inspect_presentation lists them.");
  EXPECT_EQ(output.touched_elements, (std::vector<Pair>{{"s1", "b"}}));
}

// List order is stacking order, from the back at the start to the front at the end. Each row
// starts from the order the previous one left, so rows cannot be moved or dropped without
// recomputing the expected lists that follow.
TEST_F(GslidesCompileEditOps, ZOrderMovesWithinTheList) {
  const struct {
    const char* op;
    const char* operation;
    const char* result;
    std::vector<std::string> order;
  } cases[] = {
      {R"({"op":"z_order","shape":"A","to":"front"})", "BRING_TO_FRONT", "sent \"A\" front",
       {"b", "pic", "grp", "tbl", "nowhere", "a"}},
      {R"({"op":"z_order","shape":"A","to":"forward"})", "BRING_FORWARD", "sent \"A\" forward",
       {"b", "pic", "grp", "tbl", "nowhere", "a"}},  // the last stays last
      {R"({"op":"z_order","shape":"Logo","to":"backward"})", "SEND_BACKWARD", "sent \"Logo\" backward",
       {"pic", "b", "grp", "tbl", "nowhere", "a"}},
      {R"({"op":"z_order","shape":"Logo","to":"backward"})", "SEND_BACKWARD", "sent \"Logo\" backward",
       {"pic", "b", "grp", "tbl", "nowhere", "a"}},  // the first stays first
      {R"({"op":"z_order","shape":"tbl","to":"back"})", "SEND_TO_BACK", "sent \"T\" back",
       {"tbl", "pic", "b", "grp", "nowhere", "a"}},
      {R"({"op":"z_order","shape":"B","to":"forward"})", "BRING_FORWARD", "sent \"B\" forward",
       {"tbl", "pic", "grp", "b", "nowhere", "a"}},
  };
  for (const auto& c : cases) {
    // Only the requests are cleared, not the slide, so that each row can expect exactly one. That
    // holds also for the two rows where the element is already at the end it is sent towards: the
    // order stays, yet the request is still made.
    output.requests.clear();
    auto result = gslides_op_z_order(slide, kW, kH, brand, parse_op<slides::ZOrder>(c.op), output);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, c.result);
    ASSERT_EQ(output.requests.size(), 1u);
    EXPECT_EQ(output.requests[0]["updatePageElementsZOrder"]["operation"], c.operation);
    EXPECT_EQ(order(), c.order) << c.op;
  }
}

// Name and description are set independently. A request carries just the field that was given, so
// changing one does not blank the other. The returned message uses the label from before the
// change, hence Logo and not Mark on the left.
TEST_F(GslidesCompileEditOps, RenameSetsTitleAndDescription) {
  auto described = gslides_op_rename(
      slide, kW, kH, brand, parse_op<slides::Rename>(R"({"op":"rename","shape":"Logo","description":"Our mark"})"),
      output);
  EXPECT_EQ(described.value(), "renamed \"Logo\"");
  auto renamed =
      gslides_op_rename(slide, kW, kH, brand, parse_op<slides::Rename>(R"({"op":"rename","shape":"pic","name":"Mark"})"),
                        output);
  EXPECT_EQ(renamed.value(), "renamed \"Logo\" to \"Mark\"");
  EXPECT_EQ(requests(),
            (std::vector<std::string>{R"({"updatePageElementAltText":{"description":"Our mark","objectId":"pic"}})",
                                      R"({"updatePageElementAltText":{"objectId":"pic","title":"Mark"}})"}));
  EXPECT_EQ(find("pic").title, "Mark");
  EXPECT_EQ(find("pic").description, "Our mark");
  // Later lookups see the new name only.
  EXPECT_TRUE(gslides_op_delete(slide, kW, kH, brand, parse_op<slides::Delete>(R"({"op":"delete","shape":"Mark"})"),
                                output));
  EXPECT_EQ(output.touched_elements, (std::vector<Pair>{{"s1", "pic"}}));
}

TEST_F(GslidesCompileEditOps, SetFillStylesAndLeavesOutAnEmptyUpdate) {
  auto styled = gslides_op_set_fill(
      slide, kW, kH, brand, parse_op<slides::SetFill>(R"({"op":"set_fill","shape":"A","fill":"#FFFFFF"})"), output);
  EXPECT_EQ(styled.value(), "styled \"A\"");
  EXPECT_EQ(output.requests.size(), 1u);
  // An empty line object asks for no change. The operation still reports success, but it adds no
  // request and does not mark b as touched, which is why the touched list below holds a alone.
  auto empty = gslides_op_set_fill(slide, kW, kH, brand,
                                   parse_op<slides::SetFill>(R"({"op":"set_fill","shape":"B","line":{}})"), output);
  EXPECT_EQ(empty.value(), "styled \"B\"");
  EXPECT_EQ(output.requests.size(), 1u);
  EXPECT_EQ(output.touched_elements, (std::vector<Pair>{{"s1", "a"}}));
  EXPECT_EQ(gslides_op_set_fill(slide, kW, kH, brand,
                                parse_op<slides::SetFill>(R"({"op":"set_fill","shape":"Logo","fill":"#FFFFFF"})"),
                                output)
                .error(),
            "\"Logo\" is a picture; only shapes, text boxes and lines have a fill in Google Slides.");
}

TEST_F(GslidesCompileEditOps, RotateSetsTheAngleAndKeepsTheFrame) {
  // Two rotations in a row show that the angle is set, not added to the one before: after 45 and
  // then 30 the shape stands at 30. The frame goes on describing the unrotated box.
  for (const double degrees : {45.0, 30.0}) {
    slides::Rotate op{std::string("A"), degrees};
    ASSERT_TRUE(gslides_op_rotate(slide, kW, kH, brand, op, output));
  }
  const auto& a = find("a");
  EXPECT_EQ(a.rotation_deg, 30);  // not 75
  EXPECT_EQ(*a.frame, (EmuFrame{0, 0, 1000000, 500000}));
  EXPECT_NEAR(a.transform.shear_y, 0.5, 1e-12);
  EXPECT_NEAR(a.transform.scale_x, std::cos(30 * 0.017453292519943295), 1e-12);
  // With sine 0.5 and cosine 0.866, half the horizontal extent is (866025 - 250000) / 2, about
  // 308013, so translateX must be near 191987 to keep the centre at 500000. The tolerance of 1 EMU
  // leaves room for rounding to whole units.
  const Json& t = output.requests.back()["updatePageElementTransform"]["transform"];
  // The centre (500000, 250000) stays where it was.
  EXPECT_NEAR(t["translateX"].get<double>() + (a.transform.scale_x * 1000000 + a.transform.shear_x * 500000) / 2,
              500000, 1);
  // The angle is printed without needless decimals, and a negative one is kept as given, not
  // turned into 270.
  const struct {
    double degrees;
    const char* result;
  } texts[] = {{45, "rotated \"B\" to 45\u00B0"}, {12.5, "rotated \"B\" to 12.5\u00B0"}, {-90, "rotated \"B\" to -90\u00B0"}};
  for (const auto& c : texts) {
    EXPECT_EQ(gslides_op_rotate(slide, kW, kH, brand, slides::Rotate{std::string("B"), c.degrees}, output).value(),
              c.result);
  }
  EXPECT_EQ(gslides_op_rotate(slide, kW, kH, brand, slides::Rotate{std::string("grp"), 10}, output).error(),
            "\"Cluster\" has no size Google reports, so it cannot be rotated here.");
  // The size is looked at before the position. Giving this element a size gets it past the first
  // refusal, so the missing frame is what stops it.
  find("nowhere").size = EmuSize{1, 1};
  EXPECT_EQ(gslides_op_rotate(slide, kW, kH, brand, slides::Rotate{std::string("nowhere"), 10}, output).error(),
            "\"nowhere\" has no position.");
}

TEST_F(GslidesCompileEditOps, SetCellWritesOneCell) {
  const auto set_cell = [&](const char* op) {
    return gslides_op_set_cell(slide, kW, kH, brand, parse_op<slides::SetCell>(op), output);
  };
  // The table is 2 by 2, and its top-left cell spans both columns, which leaves row 0, column 1
  // covered. The error names the cell to write to instead. Row and column count from 0, so row 2
  // is already outside.
  EXPECT_EQ(set_cell(R"({"op":"set_cell","shape":"T","row":0,"column":1,"text":"v"})").error(),
            "row 0, column 1 of \"T\" is covered by a merged cell; write to its top-left cell, row 0, column 0.");
  EXPECT_EQ(set_cell(R"({"op":"set_cell","shape":"T","row":2,"column":0,"text":"v"})").error(),
            "\"T\" has 2 rows and 2 columns; row 2, column 0 is outside it (counted from 0).");
  EXPECT_EQ(set_cell(R"({"op":"set_cell","shape":"A","row":0,"column":0,"text":"v"})").error(),
            "\"A\" is a shape, not a table.");
  EXPECT_TRUE(output.requests.empty());

  // Clearing a cell that has text needs a delete only. Replacing text, as in row 0, column 0
  // below, needs the delete first and then an insert at index 0; the other way round, the delete
  // over ALL would remove the new text as well.
  EXPECT_EQ(set_cell(R"({"op":"set_cell","shape":"T","row":1,"column":0,"text":""})").value(),
            "set row 1, column 0 of \"T\"");
  EXPECT_EQ(set_cell(R"({"op":"set_cell","shape":"T","row":1,"column":1,"text":""})").value(),
            "set row 1, column 1 of \"T\"");  // empty and staying empty: no request
  EXPECT_EQ(set_cell(R"({"op":"set_cell","shape":"T","row":0,"column":0,"text":"New"})").value(),
            "set row 0, column 0 of \"T\"");
  EXPECT_EQ(requests(),
            (std::vector<std::string>{
                R"({"deleteText":{"cellLocation":{"columnIndex":0,"rowIndex":1},"objectId":"tbl","textRange":{"type":"ALL"}}})",
                R"({"deleteText":{"cellLocation":{"columnIndex":0,"rowIndex":0},"objectId":"tbl","textRange":{"type":"ALL"}}})",
                R"({"insertText":{"cellLocation":{"columnIndex":0,"rowIndex":0},"insertionIndex":0,"objectId":"tbl","text":"New"}})"}));
  EXPECT_EQ(find("tbl").table->rows[0][0].text, "New");
  EXPECT_EQ(find("tbl").table->rows[1][0].text, "");
  EXPECT_EQ(output.touched_elements, (std::vector<Pair>{{"s1", "tbl"}}));
}

TEST_F(GslidesCompileEditOps, SetCellFindsATableInAGroup) {
  slide.elements.push_back(group("g9", {spanned_table("inner")}));
  // A title of its own keeps the lookup by name apart from the top-level table, which is called T.
  slide.elements.back().children[0].title = "Inner table";
  EXPECT_EQ(gslides_op_set_cell(slide, kW, kH, brand,
                                parse_op<slides::SetCell>(
                                    R"({"op":"set_cell","shape":"Inner table","row":1,"column":1,"text":"z"})"),
                                output)
                .value(),
            "set row 1, column 1 of \"Inner table\"");
  EXPECT_EQ(slide.elements.back().children[0].table->rows[1][1].text, "z");
  // The table itself is recorded as touched, not the group g9 that holds it.
  EXPECT_EQ(output.touched_elements, (std::vector<Pair>{{"s1", "inner"}}));
}

// The origin is the cell whose row and column spans reach the given position. The tall cell at (0,
// 1) spans two rows and so owns (1, 1); the wide one at (0, 2) spans two columns and owns (0, 3).
// A cell that covers itself alone is its own origin, and a position marked merged that no span
// reaches gives no result.
TEST(GslidesCompileMergedCells, OriginOfACoveredPosition) {
  GslidesTableCell plain;
  GslidesTableCell covered;
  covered.merged = true;
  GslidesTableCell tall;
  tall.row_span = 2;
  GslidesTableCell wide;
  wide.column_span = 2;
  const std::vector<std::vector<GslidesTableCell>> rows = {
      {plain, tall, wide, covered},
      {plain, covered, plain, plain},
      {covered, plain, plain, plain},
  };
  using Origin = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
  EXPECT_EQ(gslides_merged_cell_origin(rows, 1, 1), (Origin{{0, 1}}));
  EXPECT_EQ(gslides_merged_cell_origin(rows, 0, 3), (Origin{{0, 2}}));
  EXPECT_EQ(gslides_merged_cell_origin(rows, 2, 0), Origin{});  // covered, but by no cell
  EXPECT_EQ(gslides_merged_cell_origin(rows, 0, 1), (Origin{{0, 1}}));
}

TEST_F(GslidesCompileEditOps, SetNotes) {
  EXPECT_EQ(gslides_op_set_notes(slide, kW, kH, brand, slides::SetNotes{"x"}, output).error(),
            "this slide has no speaker notes shape.");
  slide.speaker_notes_object_id = "notes1";
  // Empty notes set to empty succeed without a request.
  EXPECT_EQ(gslides_op_set_notes(slide, kW, kH, brand, slides::SetNotes{""}, output).value(), "set the speaker notes");
  EXPECT_TRUE(output.requests.empty());
  ASSERT_TRUE(gslides_op_set_notes(slide, kW, kH, brand, slides::SetNotes{"Say hi\nthen go"}, output));
  EXPECT_TRUE(slide.has_notes);
  // Notes of white space alone count as no notes, but the text is stored as given. The next call
  // shows why both are kept: it still has to send a delete for that text, so the choice to delete
  // cannot rest on has_notes.
  ASSERT_TRUE(gslides_op_set_notes(slide, kW, kH, brand, slides::SetNotes{" \n"}, output));
  EXPECT_FALSE(slide.has_notes);
  EXPECT_EQ(slide.notes, " \n");
  ASSERT_TRUE(gslides_op_set_notes(slide, kW, kH, brand, slides::SetNotes{""}, output));
  EXPECT_EQ(requests(),
            (std::vector<std::string>{
                R"({"insertText":{"insertionIndex":0,"objectId":"notes1","text":"Say hi\nthen go"}})",
                R"({"deleteText":{"objectId":"notes1","textRange":{"type":"ALL"}}})",
                R"({"insertText":{"insertionIndex":0,"objectId":"notes1","text":" \n"}})",
                R"({"deleteText":{"objectId":"notes1","textRange":{"type":"ALL"}}})"}));
  EXPECT_FALSE(slide.has_notes);
  // Notes are not an element of the slide, so changing them marks nothing as touched.
  EXPECT_TRUE(output.touched_elements.empty());
}

// The errors lead the caller on to something that works: a table points to set_cell, and a group
// lists its children by id and label. A child without a title appears with its id as label, as c2
// does.
TEST_F(GslidesCompileEditOps, SetTextRefusesWhatHoldsNoText) {
  const struct {
    const char* op;
    const char* error;
  } cases[] = {
      {R"({"op":"set_text","shape":"T","text":"x"})",
       "\"T\" is a table; use set_cell with row and column (counted from 0)."},
      {R"({"op":"set_text","shape":"Cluster","text":"x"})",
       "\"Cluster\" is a group; set_text one of its children: c1 \"Inner\", c2 \"c2\"."},
      {R"({"op":"set_text","shape":"Logo","text":"x"})", "\"Logo\" is a picture and holds no text."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gslides_op_set_text(slide, kW, kH, brand, parse_op<slides::SetText>(c.op), output).error(), c.error);
  }
  EXPECT_TRUE(output.requests.empty());
}

// Brand fonts apply when text goes into a placeholder that was empty. One that already holds text
// gets no style request here, so a font chosen earlier is not overridden. The lookup takes title
// for a CENTERED_TITLE placeholder and body for BODY.
TEST_F(GslidesCompileEditOps, SetTextTakesTheBrandOnlyOnAnEmptyPlaceholder) {
  brand.title.font = "Inter";
  brand.body.font = "Lora";
  slide.elements.push_back(placeholder("ttl", "CENTERED_TITLE", {0, 0, 100, 100}));
  slide.elements.push_back(placeholder("bdy", "BODY", {0, 0, 100, 100}));
  GslidesParagraph old;
  old.text = "old";
  // Only the body, added last, starts with text.
  slide.elements.back().paragraphs = {old};
  const struct {
    const char* op;
    const char* result;
    const char* font;  // of the inserted run's style; empty: no style request
  } cases[] = {
      {R"({"op":"set_text","shape":"title","text":"Hello\nWorld"})", "set the text of \"ttl\" (2 paragraphs)", "Inter"},
      {R"({"op":"set_text","shape":"body","text":"More"})", "set the text of \"bdy\" (1 paragraphs)", ""},
      {R"({"op":"set_text","shape":"title","text":"Again"})", "set the text of \"ttl\" (1 paragraphs)", ""},
  };
  for (const auto& c : cases) {
    // The output starts afresh for each row, but the slide does not. The third row depends on
    // this: the title was filled by the first row, so it is no longer empty and gets no brand
    // font.
    output = {};
    auto result = gslides_op_set_text(slide, kW, kH, brand, parse_op<slides::SetText>(c.op), output);
    ASSERT_TRUE(result) << c.op << ": " << result.error();
    EXPECT_EQ(*result, c.result);
    std::string font;
    // Leaves font empty when no style request was made, which is what the rows with an empty font
    // expect.
    for (const auto& r : output.requests) {
      if (r.contains("updateTextStyle")) font = r["updateTextStyle"]["style"].value("fontFamily", "");
    }
    EXPECT_EQ(font, c.font) << c.op;
  }
  EXPECT_EQ(find("ttl").paragraphs.size(), 1u);
  EXPECT_EQ(find("ttl").paragraphs[0].text, "Again");
}

// Unlike a group as a whole, a text box inside one can be named directly. The request and the
// touched entry both carry the child's id c1, not the group's, and the text in the model changes
// inside the group's children.
TEST_F(GslidesCompileEditOps, SetTextReachesGroupMembersAndRecordsThem) {
  auto result = gslides_op_set_text(slide, kW, kH, brand,
                                    parse_op<slides::SetText>(R"({"op":"set_text","shape":"Inner","text":"x"})"), output);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "set the text of \"Inner\" (1 paragraphs)");
  EXPECT_EQ(find("grp").children[0].paragraphs.at(0).text, "x");
  EXPECT_EQ(output.touched_elements, (std::vector<Pair>{{"s1", "c1"}}));
  EXPECT_EQ(output.requests.at(0)["insertText"]["objectId"], "c1");
}

}  // namespace
}  // namespace pelnor::google::deck
