// Element descriptions for assistants: key order and number kinds pinned by goldens, names,
// rotation, frames in pixels, paragraphs with inherited sizes, groups and merged table cells.
#include <gtest/gtest.h>

#include "base/json.h"
#include "google/deck/gslides_describe.h"
#include "testing/gslides_deck_builder.h"

namespace pelnor {
namespace {

using base::json::Json;
using google::GslidesElement;
using google::deck::gslides_element_json;

std::string described(const GslidesElement& element) { return base::json::write(gslides_element_json(element)); }

// Only the top-level elements of slides are searched, not group children or inherited decorations.
// The reference points into the deck, so the deck must outlive it; passing a temporary deck would
// leave it dangling.
const GslidesElement& element_by_id(const google::GslidesDeck& deck, std::string_view id) {
  for (const auto& slide : deck.slides)
    for (const auto& element : slide.elements)
      if (element.object_id == id) return element;
  // An unknown id has no element to refer to, so the lookup throws and the test fails there.
  throw std::runtime_error("no element " + std::string(id));
}

TEST(GslidesModelDescribe, FixtureGoldens) {
  const google::GslidesDeck deck = google::gslides_parse_presentation(testing::gslides_fixture_deck());
  struct Case {
    const char* id;
    std::string json;
  };
  // Pixels are EMU divided by 9525, rounded to one decimal: the title's x of 311700 is 32.72 and
  // is written as 32.7, its width of 8520600 is 894.55 and becomes 894.6. Keys are sorted, and
  // those with nothing to say are left out, such as level for a top-level paragraph. Child frames
  // are page positions: s1_group_b ends at 726, 444, which is also the right and bottom edge of
  // its group.
  const Case cases[] = {
      {"s1_title",
       R"({"frame_from_layout":true,"frame_px":{"height":60.1,"width":894.6,"x":32.7,"y":46.7},"kind":"placeholder",)"
       R"("name":"s1_title","paragraphs":[{"size_pt":36.0,"text":"Quarterly results"}],)"
       R"("placeholder":{"idx":0,"type":"TITLE"},"shape_id":"s1_title"})"},
      {"s1_body",
       R"({"frame_from_layout":true,"frame_px":{"height":358.7,"width":894.6,"x":32.7,"y":121.0},"kind":"placeholder",)"
       R"("name":"s1_body","paragraphs":[{"bullet":"●","size_pt":18.0,"text":"Revenue up"},)"
       R"({"bullet":"○","level":1,"size_pt":18.0,"text":"Costs down"}],"placeholder":{"idx":0,"type":"BODY"},)"
       R"("shape_id":"s1_body"})"},
      {"s1_box",
       R"({"description":"A short note","frame_px":{"height":48.0,"width":288.0,"x":96.0,"y":384.0},)"
       R"("kind":"text_box","name":"Callout","paragraphs":[{"size_pt":14.0,"text":"Note"}],"shape_id":"s1_box"})"},
      {"s1_group",
       R"({"children":[{"frame_px":{"height":100.0,"width":100.0,"x":576.0,"y":144.0},"geometry":"RECTANGLE",)"
       R"("kind":"shape","name":"s1_group_a","shape_id":"s1_group_a"},)"
       R"({"frame_px":{"height":100.0,"width":100.0,"x":626.0,"y":344.0},"geometry":"ELLIPSE","kind":"shape",)"
       R"("name":"s1_group_b","shape_id":"s1_group_b"}],)"
       R"("frame_px":{"height":300.0,"width":150.0,"x":576.0,"y":144.0},"kind":"group","name":"s1_group",)"
       R"("shape_id":"s1_group"})"},
      {"s2_table",
       R"({"frame_px":{"height":126.0,"width":210.0,"x":96.0,"y":144.0},"kind":"table","name":"s2_table",)"
       R"("shape_id":"s2_table","table":{"cells":[["Header",null],["a","b"],["c","d"]],"columns":2,)"
       R"("merged":[{"column":0,"column_span":2,"row":0,"row_span":1}],)"
       R"("merged_note":"null cells are covered by a merged cell; write to the merge's top-left cell.","rows":3}})"},
      {"s2_rotated",
       R"({"frame_px":{"height":96.0,"width":192.0,"x":278.1,"y":440.5},"geometry":"RECTANGLE","kind":"shape",)"
       R"("name":"s2_rotated","rotation":30.0,"shape_id":"s2_rotated"})"},
      {"s2_picture",
       R"({"frame_px":{"height":180.0,"width":240.0,"x":624.0,"y":144.0},"kind":"picture","name":"s2_picture",)"
       R"("shape_id":"s2_picture"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(described(element_by_id(deck, c.id)), c.json) << c.id;
  EXPECT_EQ(base::json::write(google::deck::gslides_page_size_px_json(deck)), R"({"height":540.0,"width":960.0})");
}

TEST(GslidesModelDescribe, NamesRotationAndFrames) {
  GslidesElement e;
  e.object_id = "id1";
  e.kind = "shape";
  // Without a title the object id serves as the name, so the reader still has something to call
  // the element by. A title takes its place as soon as there is one.
  EXPECT_EQ(gslides_element_json(e)["name"], "id1");
  e.title = "Logo";
  EXPECT_EQ(gslides_element_json(e)["name"], "Logo");

  struct Case {
    double degrees;
    std::optional<std::string> written;
  };
  // Whether rotation is written is decided before rounding: 0.004 is dropped as no rotation, while
  // 0.02 is kept although it then reads 0.0. Halves round away from zero, so 12.25 gives 12.3 and
  // -12.25 gives -12.3. Negative angles stay negative: -90 is not turned into 270.
  const Case cases[] = {{0.004, std::nullopt}, {-0.004, std::nullopt}, {0.02, "0.0"}, {44.96, "45.0"},
                        {-90, "-90.0"},        {12.25, "12.3"},        {-12.25, "-12.3"}};
  for (const Case& c : cases) {
    e.rotation_deg = c.degrees;
    const Json json = gslides_element_json(e);
    if (!c.written) {
      EXPECT_FALSE(json.contains("rotation")) << c.degrees;
      continue;
    }
    ASSERT_TRUE(json.contains("rotation")) << c.degrees;
    EXPECT_EQ(base::json::write(json["rotation"]), *c.written) << c.degrees;
  }

  e.rotation_deg = 0;
  // The members are x, y, width and height. 914400 / 9525 is 96, 9525 is exactly one pixel, and
  // 4762 falls just short of half a pixel and rounds to 0.5.
  e.frame = google::EmuFrame{914400, 0, 9525, 4762};
  EXPECT_EQ(base::json::write(gslides_element_json(e)["frame_px"]), R"({"height":0.5,"width":1.0,"x":96.0,"y":0.0})");
  e.frame_from_layout = false;
  // A false flag is left out, not written as false, so readers must take a missing key as false.
  EXPECT_FALSE(gslides_element_json(e).contains("frame_from_layout"));
}

TEST(GslidesModelDescribe, ParagraphsAndPlaceholders) {
  GslidesElement e;
  e.kind = "placeholder";
  e.placeholder = google::GslidesPlaceholderRef{"BODY", 0};
  google::GslidesParagraph own;
  own.text = "Own";
  own.size_pt = 12.5;
  google::GslidesParagraph inherits;
  inherits.text = "Inherits";
  e.paragraphs = {own, inherits};
  // With no inherited size set, the second paragraph gets no size_pt at all, not a zero. An
  // element without a frame has no frame_px, while name and shape_id are written even when empty.
  EXPECT_EQ(base::json::write(gslides_element_json(e)),
            R"({"kind":"placeholder","name":"","paragraphs":[{"size_pt":12.5,"text":"Own"},{"text":"Inherits"}],)"
            R"("placeholder":{"idx":0,"type":"BODY"},"shape_id":""})");
  // The inherited size only fills gaps: the paragraph with its own 12.5 keeps it.
  e.inherited_size_pt = 18;
  EXPECT_EQ(base::json::write(google::deck::gslides_paragraphs_json(e)),
            R"([{"size_pt":12.5,"text":"Own"},{"size_pt":18.0,"text":"Inherits"}])");
  e.paragraphs.clear();
  EXPECT_FALSE(gslides_element_json(e).contains("paragraphs"));
}

TEST(GslidesModelDescribe, TablesWithoutMergesAndWithRowSpans) {
  google::GslidesTable plain;
  // A cell holds its text, row span, column span and whether a merge covers it, in that order. No
  // cell here spans more than one place, so neither merged nor merged_note is written.
  plain.rows = {{{"a", 1, 1, false}, {"b", 1, 1, false}}};
  plain.row_count = 1;
  plain.column_count = 2;
  GslidesElement e;
  e.kind = "table";
  e.table = plain;
  EXPECT_EQ(base::json::write(gslides_element_json(e)["table"]), R"({"cells":[["a","b"]],"columns":2,"rows":1})");

  // A 3-column table whose first cell spans two rows: the covered position is null, and the
  // merge is written with grid coordinates; a span of 0 is written as 1.
  const Json table = testing::gslides_table(
      "t", 0, 0, 3, {{{"A", 2, 1}, {"B", 1, 1}, {"C", 1, 1}}, {{"D", 1, 1}, {"E", 1, 1}}});
  // The second row lists only D and E, yet they land in columns 1 and 2, because A reaches down
  // into column 0.
  const google::GslidesElement read = google::gslides_read_element(table, {}, {}, {});
  EXPECT_EQ(base::json::write(gslides_element_json(read)["table"]),
            R"({"cells":[["A","B","C"],[null,"D","E"]],"columns":3,)"
            R"("merged":[{"column":0,"column_span":1,"row":0,"row_span":2}],)"
            R"("merged_note":"null cells are covered by a merged cell; write to the merge's top-left cell.","rows":2})");
  google::GslidesTable zero;
  // Z has a row span of 0 and a column span of 2, so it covers the cell to its right, which is
  // written as null. It still counts as a merge, through its column span.
  zero.rows = {{{"Z", 0, 2, false}, {"", 1, 1, true}}};
  EXPECT_EQ(base::json::write(google::deck::gslides_table_cells_json(zero)), R"([["Z",null]])");
  e.table = zero;
  // Only the merge list is compared, as this table was given no row or column count.
  EXPECT_EQ(base::json::write(gslides_element_json(e)["table"]["merged"]),
            R"([{"column":0,"column_span":2,"row":0,"row_span":1}])");
}

TEST(GslidesModelDescribe, PageSizeInPixels) {
  google::GslidesDeck deck;
  // A deck that was never parsed has the same page size as an empty presentation: 9144000 / 9525
  // is 960 and 5143500 / 9525 is 540.
  EXPECT_EQ(base::json::write(google::deck::gslides_page_size_px_json(deck)), R"({"height":540.0,"width":960.0})");
  deck.page_width_emu = 12192000;
  deck.page_height_emu = 4763;  // just over half a pixel
  // Page sizes round to whole pixels, unlike element frames, which keep a tenth. 4763 EMU is
  // 0.50005 pixels and gives 1.0 here, where a frame would show 0.5. The result is still written
  // as a floating-point number.
  EXPECT_EQ(base::json::write(google::deck::gslides_page_size_px_json(deck)), R"({"height":1.0,"width":1280.0})");
}

}  // namespace
}  // namespace pelnor
