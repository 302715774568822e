// Reading slide edits and their shape operations: every refusal text and the edge cases of the
// slide and shape members.
#include <gtest/gtest.h>

#include "base/json.h"
#include "slides/slide_ops.h"

namespace pelnor::slides {
namespace slide_ops_parse_test {

using base::json::Json;

// The result is unwrapped unchecked, so pass only well-formed JSON; a refusal under test must come
// from the slide parser and not from reading the text.
Json parse(std::string_view text) { return base::json::parse(text).value(); }

// The shape op names in the order the refusals print them, spliced into both the unknown slide op
// text and the unknown shape op text. Those are compared in full, so adding or reordering an op
// means changing this list too. "resize" is accepted as an op although the list does not name it.
constexpr std::string_view kShapeOpList =
    "set_text, move, align, add_text_box, add_shape, add_picture, insert_chart, delete, z_order, rename, set_fill, "
    "rotate, set_cell, set_notes";
// Expected wherever a shape reference is missing, null or of a type that cannot be one, and
// likewise for "relative_to" and "replace" when they are given as null.
constexpr std::string_view kShapeRequired =
    "shape is required: the shape_id (number) or name (string) from inspect_presentation.";

// One row: the JSON sent and the exact text it must be refused with. The error owns its string
// because some rows join it from pieces at run time.
struct Refusal {
  const char* edit;
  std::string error;
};

// Only a non-negative integer counts as a slide number, so "2", -1 and 3.0 all read as no slide at
// all and get the general text. For delete_slide it is the presence of ops that is refused,
// whatever the value, hence the rows with [] and with null. The last row shows a fault inside ops
// coming out with its op number and name in front.
TEST(SlideEditParse, RefusesEachFaultWithItsText) {
  // Copied into a std::string so that operator+ can join it to the literals in the rows.
  const std::string op_list(kShapeOpList);
  const std::vector<Refusal> cases = {
      {R"({"slide":"2","ops":[]})",
       "an edit needs slide or slide_id with ops, or op (add_slide, duplicate_slide, delete_slide, move_slide)."},
      {R"({"slide":-1,"ops":[]})",
       "an edit needs slide or slide_id with ops, or op (add_slide, duplicate_slide, delete_slide, move_slide)."},
      {R"({"slide":3.0,"slide_id":null})",
       "an edit needs slide or slide_id with ops, or op (add_slide, duplicate_slide, delete_slide, move_slide)."},
      {R"([1,2])",
       "an edit needs slide or slide_id with ops, or op (add_slide, duplicate_slide, delete_slide, move_slide)."},
      {R"({"op":"Add_Slide"})",
       "unknown slide op \"Add_Slide\"; use add_slide, duplicate_slide, delete_slide, move_slide, or give "
       "slide/slide_id with ops (" + op_list + ")."},
      {R"({"op":"move_slide","slide":1})", "move_slide needs position: the slide number it should become."},
      {R"({"op":"move_slide","slide":1,"position":1.0})", "move_slide needs position: the slide number it should become."},
      {R"({"op":"delete_slide","slide":1,"ops":[]})", "delete_slide takes no ops."},
      {R"({"op":"delete_slide","slide":1,"ops":null})", "delete_slide takes no ops."},
      {R"({"slide":1,"ops":{}})", "ops must be an array of {op, ...} objects."},
      {R"({"slide":1,"ops":null})", "ops must be an array of {op, ...} objects."},
      {R"({"op":"add_slide","ops":"x"})", "ops must be an array of {op, ...} objects."},
      {R"({"slide":1,"ops":[{"op":"z_order","shape":2,"to":"top"}]})",
       "op 1 (z_order): to \"top\" must be front, back, forward or backward."},
  };
  for (const auto& c : cases) {
    // A JSON fault would already have surfaced in parse, so a failure here belongs to the slide
    // rules.
    const auto result = slide_edit_parse(parse(c.edit));
    // This has to come before error() is read, which is meaningless on a success. It also ends the
    // test at the first row that is accepted, while a wrong text only marks its row and lets the
    // loop go on.
    ASSERT_FALSE(result.has_value()) << c.edit;
    EXPECT_EQ(result.error(), c.error) << c.edit;
  }
}

// std::get throws when the variant holds another alternative, so each unwrapping below also checks
// that the edit was read as the expected kind.
TEST(SlideEditParse, ReadsEachVariantWithItsMembers) {
  // Leaving ops out is accepted and gives an empty list, unlike "ops":null, which the test above
  // expects to be refused.
  auto shape_ops = slide_edit_parse(parse(R"({"slide":2})")).value();
  ASSERT_TRUE(std::holds_alternative<ShapeOps>(shape_ops));
  EXPECT_EQ(std::get<ShapeOps>(shape_ops).slide, 2u);
  EXPECT_TRUE(std::get<ShapeOps>(shape_ops).ops.empty());

  // A string slide counts as absent, but a string slide_id is kept as sent.
  auto by_id = std::get<ShapeOps>(slide_edit_parse(parse(R"({"slide":"2","slide_id":"2","ops":[]})")).value());
  // The same string slide without a slide_id is refused in the test above; here the slide_id alone
  // identifies the slide.
  EXPECT_FALSE(by_id.slide);
  // The id stays unread Json, the form slide_id_parse takes, so the string "2" is not turned into
  // the number 2 here.
  EXPECT_EQ(by_id.slide_id, Json("2"));

  // An op that is not a string is ignored.
  auto numeric_op = slide_edit_parse(parse(R"({"op":7,"slide":1,"ops":[]})")).value();
  EXPECT_TRUE(std::holds_alternative<ShapeOps>(numeric_op));

  // The slide and slide_id sent along do not make add_slide fail.
  auto add = std::get<AddSlide>(slide_edit_parse(parse(R"({"op":"add_slide","slide":4,"slide_id":9,"position":2})")).value());
  EXPECT_EQ(add.position, 2u);
  // An absent layout and a null one stay distinguishable: the optional is empty here, and below it
  // is engaged and holds a JSON null.
  EXPECT_FALSE(add.layout);
  auto add_null_layout = std::get<AddSlide>(slide_edit_parse(parse(R"({"op":"add_slide","layout":null})")).value());
  ASSERT_TRUE(add_null_layout.layout);
  EXPECT_TRUE(add_null_layout.layout->is_null());

  auto dup = std::get<DuplicateSlide>(
      slide_edit_parse(parse(R"({"op":"duplicate_slide","slide":2,"position":1e2,"ops":[{"op":"delete","shape":3}]})"))
          .value());
  EXPECT_EQ(dup.slide, 2u);
  // An unusable position is dropped because duplicate_slide can do without one; move_slide, which
  // requires it, refuses 1.0 in the test above.
  EXPECT_FALSE(dup.position);  // 1e2 is a float
  ASSERT_EQ(dup.ops.size(), 1u);
  // The nested ops go through the shape op reader, so they arrive as typed ops and not as Json.
  EXPECT_TRUE(std::holds_alternative<Delete>(dup.ops[0]));

  // A stray "ops" is ignored here even though 5 is no array, whereas delete_slide refuses the
  // member outright.
  auto move = std::get<MoveSlide>(slide_edit_parse(parse(R"({"op":"move_slide","slide_id":300,"position":1,"ops":5})")).value());
  EXPECT_EQ(move.position, 1u);
  EXPECT_EQ(move.slide_id, Json(300u));

  auto del = std::get<DeleteSlide>(slide_edit_parse(parse(R"({"op":"delete_slide","slide":3})")).value());
  EXPECT_EQ(del.slide, 3u);
}

// An absent id succeeds with no value, but an explicit null is refused. Strings are trimmed and
// may carry a plus sign, so " +12 " gives 12. The largest id is 18446744073709551615, the top of
// 64 unsigned bits, and one more is refused instead of wrapping to 0. A bad string is quoted back
// in its refusal, while a bad number gets a fixed text.
TEST(SlideEditParse, SlideIdReadings) {
  struct Case {
    const char* value;  // nullptr: absent
    std::optional<std::uint64_t> id;
    // Empty means the row must succeed; the id is compared only then.
    std::string error;
  };
  const std::vector<Case> cases = {
      {nullptr, std::nullopt, ""},
      {"7", 7, ""},
      {"0", 0, ""},
      {"\" +12 \"", 12, ""},
      {"\"18446744073709551615\"", 18446744073709551615ull, ""},
      {"\"18446744073709551616\"", std::nullopt, "slide_id \"18446744073709551616\" is not a slide id of this presentation."},
      {"\"12a\"", std::nullopt, "slide_id \"12a\" is not a slide id of this presentation."},
      {"\" \"", std::nullopt, "slide_id \" \" is not a slide id of this presentation."},
      {"\"-3\"", std::nullopt, "slide_id \"-3\" is not a slide id of this presentation."},
      {"-3", std::nullopt, "slide_id must be a positive integer."},
      {"2.5", std::nullopt, "slide_id must be a positive integer."},
      {"3.0", std::nullopt, "slide_id must be a positive integer."},
      {"true", std::nullopt, "slide_id must be a number or a string."},
      {"null", std::nullopt, "slide_id must be a number or a string."},
  };
  for (const auto& c : cases) {
    // Stays empty for the nullptr row, which is how an absent member differs from a JSON null.
    std::optional<Json> value;
    if (c.value) value = parse(c.value);
    const auto result = slide_id_parse(value);
    if (c.error.empty()) {
      // The streamed part is evaluated only when the assertion fails, so error() is not touched on
      // a success.
      ASSERT_TRUE(result.has_value()) << (c.value ? c.value : "absent") << ": " << result.error();
      EXPECT_EQ(*result, c.id);
    } else {
      ASSERT_FALSE(result.has_value()) << c.value;
      EXPECT_EQ(result.error(), c.error);
    }
  }
  // The text form does no validation: a negative number is still written out and any string is
  // returned as it stands. A bool or an absent id has no text.
  EXPECT_EQ(slide_id_text(Json(42u)), "42");
  EXPECT_EQ(slide_id_text(parse("-4")), "-4");
  EXPECT_EQ(slide_id_text(Json("g1a2")), "g1a2");
  EXPECT_EQ(slide_id_text(Json(false)), std::nullopt);
  EXPECT_EQ(slide_id_text(std::nullopt), std::nullopt);
}

// The rows also fix the order of the checks. An op's own members come before its shape: z_order
// with "to":"top" and no shape is refused for "to", and only with a valid "to" does the missing
// shape show.
TEST(ShapeOpParse, RefusesEachFaultWithItsText) {
  const std::string op_list(kShapeOpList);
  const std::string required(kShapeRequired);
  // A null shape is refused even beside a valid shape_id, as the fallback applies only when
  // "shape" is missing. Numbers such as -1 and 1.5 get the id text, while true gets the text for a
  // missing shape. A horizontal of 5 counts as not given, but the string "centre" is quoted back.
  // "C:\a.png" is not an absolute path here.
  const std::vector<Refusal> cases = {
      {R"({})", "each op needs \"op\"."},
      {R"({"op":3})", "each op needs \"op\"."},
      {R"({"op":"Set_Text","text":"x","shape":1})", "unknown op \"Set_Text\"; slide ops are " + op_list + "."},
      {R"({"op":"set_text","shape":1})", "set_text needs text (a string; \\n starts a paragraph) or paragraphs."},
      {R"({"op":"set_text","shape":1,"paragraphs":[],"text":"x"})",
       "set_text needs text (a string; \\n starts a paragraph) or paragraphs."},
      {R"({"op":"set_text","shape":1,"text":[]})", "set_text needs text (a string; \\n starts a paragraph) or paragraphs."},
      {R"({"op":"set_text","text":"x","shape":null,"shape_id":4})", required},
      {R"({"op":"set_text","text":"x","shape":-1})", "shape id must be a positive integer."},
      {R"({"op":"set_text","text":"x","shape":1.5})", "shape id must be a positive integer."},
      {R"({"op":"move","shape":true})", required},
      {R"({"op":"resize"})", required},
      {R"({"op":"align","shapes":[1,null],"horizontal":"left"})", required},
      {R"({"op":"align","shape":1,"relative_to":null,"horizontal":"left"})", required},
      {R"({"op":"align","shape":1,"horizontal":"centre"})", "horizontal \"centre\" must be left, center or right."},
      {R"({"op":"align","shape":1,"vertical":"center"})", "vertical \"center\" must be top, middle or bottom."},
      {R"({"op":"align","shape":1,"horizontal":5})",
       "align needs horizontal (left, center, right) and/or vertical (top, middle, bottom)."},
      {R"({"op":"add_picture"})", "add_picture needs path: an absolute path to a png, jpg or gif."},
      {R"({"op":"add_picture","path":"pictures/a.png"})", "path must be absolute."},
      {R"({"op":"add_picture","path":"C:\\a.png"})", "path must be absolute."},
      {R"({"op":"insert_chart","chart_data":[1]})",
       "insert_chart needs chart_data (a chartData object), chart_data_path, or from_chart_ref."},
      {R"({"op":"insert_chart","chart_data":{},"replace":null})", required},
      {R"({"op":"delete"})", required},
      {R"({"op":"z_order","shape":1})", "z_order needs to: front, back, forward or backward."},
      {R"({"op":"z_order","to":"top"})", "to \"top\" must be front, back, forward or backward."},
      {R"({"op":"z_order","to":"front"})", required},
      {R"({"op":"rename","name":5})", "rename needs name and/or description (alt text)."},
      {R"({"op":"rename","name":"x"})", required},
      {R"({"op":"set_fill","shape":1})", "set_fill needs fill and/or line."},
      {R"({"op":"set_fill","fill":"#fff"})", required},
      {R"({"op":"rotate","degrees":5})", required},
      {R"({"op":"rotate","shape":1,"degrees":"5"})", "rotate needs degrees."},
      {R"({"op":"set_cell","shape":1,"row":0,"column":0})", "set_cell needs text (a string)."},
      {R"({"op":"set_cell","text":"x","row":0,"column":0})", required},
      {R"({"op":"set_cell","text":"x","shape":1,"row":1.5,"column":0})",
       "set_cell needs row: a whole number, counted from 0 as inspect_presentation lists the cells (r0, [0])."},
      {R"({"op":"set_cell","text":"x","shape":1,"row":-1,"column":0})",
       "set_cell needs row: a whole number, counted from 0 as inspect_presentation lists the cells (r0, [0])."},
      {R"({"op":"set_cell","text":"x","shape":1,"row":0})",
       "set_cell needs column: a whole number, counted from 0 as inspect_presentation lists the cells (r0, [0])."},
      {R"({"op":"set_notes","text":7})", "set_notes needs text (a string; \\n starts a paragraph)."},
  };
  for (const auto& c : cases) {
    const auto result = shape_op_parse(parse(c.edit));
    // The row is streamed because the loop gives no other hint of which edit failed.
    ASSERT_FALSE(result.has_value()) << c.edit;
    EXPECT_EQ(result.error(), c.error) << c.edit;
  }
}

// Ops are counted from 1, and one bad op fails the whole list: the two valid ops before the third
// are not returned.
TEST(ShapeOpParse, ListPrefixesTheFailureWithTheOpNumberAndName) {
  auto failed = shape_ops_parse(parse(R"([{"op":"delete","shape":1},{"op":"set_notes","text":"a"},{"op":"z_order","shape":1}])"));
  EXPECT_EQ(failed.error(), "op 3 (z_order): z_order needs to: front, back, forward or backward.");
  // Without a readable op name the parentheses stay empty, both for a missing op and for one that
  // is not a string.
  EXPECT_EQ(shape_ops_parse(parse(R"([{"shape":1}])")).error(), "op 1 (): each op needs \"op\".");
  EXPECT_EQ(shape_ops_parse(parse(R"([{"op":9}])")).error(), "op 1 (): each op needs \"op\".");
}

TEST(ShapeOpParse, ReadsTheMembersEachOpKeeps) {
  // A missing shape falls back to shape_id; a trimmed decimal string is an id; "Title 1" a name.
  EXPECT_EQ(std::get<Delete>(shape_op_parse(parse(R"({"op":"delete","shape_id":4})")).value()).shape, ShapeRef(4u));
  // Comparing with a numeric ShapeRef shows that the string became an id; had it been kept as a
  // name, the two would differ.
  EXPECT_EQ(std::get<Delete>(shape_op_parse(parse(R"({"op":"delete","shape":" +12 "})")).value()).shape, ShapeRef(12u));
  EXPECT_EQ(std::get<Delete>(shape_op_parse(parse(R"({"op":"delete","shape":"Title 1"})")).value()).shape,
            ShapeRef(std::string("Title 1")));

  // resize is move; an op without lengths is accepted; null lengths are absent.
  auto move = std::get<Move>(shape_op_parse(parse(R"({"op":"resize","shape":2,"x":"1in","y":null})")).value());
  // Lengths are kept as sent; turning "1in" into units needs the shape's current frame and the
  // slide size, which the parser is not given.
  EXPECT_EQ(move.geometry.x, Json("1in"));
  EXPECT_FALSE(move.geometry.y);
  EXPECT_FALSE(move.geometry.width);

  // set_text with only a setting, or with an empty text, is accepted.
  EXPECT_TRUE(shape_op_parse(parse(R"({"op":"set_text","shape":1,"autofit":null})")).has_value());
  // An empty string is a real value that clears nothing from the op's validity, whereas an empty
  // array in its place is refused.
  EXPECT_TRUE(shape_op_parse(parse(R"({"op":"set_text","shape":1,"text":""})")).has_value());

  auto align = std::get<Align>(
      shape_op_parse(parse(R"({"op":"align","shapes":"x","shape":3,"relative_to":"Slide","vertical":"bottom","margin":null})"))
          .value());
  // A "shapes" that is not an array is passed over and the single shape is used instead.
  EXPECT_EQ(align.shapes, std::vector<ShapeRef>{ShapeRef(3u)});
  // Only the exact lower-case "slide" means the slide itself; "Slide" is taken as the name of a
  // shape.
  EXPECT_EQ(align.relative_to, ShapeRef(std::string("Slide")));
  EXPECT_EQ(align.vertical, VerticalAlign::bottom);
  EXPECT_FALSE(align.horizontal);
  // The null margin counts as given, so the optional is engaged.
  ASSERT_TRUE(align.margin);
  auto to_slide = std::get<Align>(shape_op_parse(parse(R"({"op":"align","shapes":[],"relative_to":"slide","horizontal":"right"})")).value());
  // An empty array is accepted and stays empty, without asking for a shape.
  EXPECT_TRUE(to_slide.shapes.empty());
  // Aligning to the slide is expressed by an empty relative_to.
  EXPECT_FALSE(to_slide.relative_to);

  auto shape = std::get<AddShape>(
      shape_op_parse(parse(R"({"op":"add_shape","geometry":7,"name":3,"text":"a","set_text":{"text":"b","size":20}})")).value());
  // A geometry that is not a string falls back to "rect", and a name of the wrong type is dropped;
  // neither refuses the op.
  EXPECT_EQ(shape.geometry_name, "rect");
  EXPECT_FALSE(shape.name);
  // The members of the nested set_text are merged into the spec, but the op's own text wins: "a"
  // stays over "b", while size 20 is taken over.
  EXPECT_EQ(shape.spec["text"], "a");
  EXPECT_EQ(shape.spec["size"], 20);

  // A picture path is only checked for being absolute.
  EXPECT_TRUE(shape_op_parse(parse(R"({"op":"add_picture","path":"/no/such/file.png"})")).has_value());

  auto chart = std::get<InsertChart>(shape_op_parse(parse(R"({"op":"insert_chart","chart_data":{"a":1},"replace":"Chart 2"})")).value());
  EXPECT_EQ(chart.replace, ShapeRef(std::string("Chart 2")));
  EXPECT_EQ(chart.chart_data, parse(R"({"a":1})"));

  EXPECT_EQ(std::get<ZOrder>(shape_op_parse(parse(R"({"op":"z_order","shape":1,"to":"backward"})")).value()).to,
            ZOrderTarget::backward);
  // The whole number 45 is accepted and widened to a double; only the string "5" was refused
  // above.
  EXPECT_DOUBLE_EQ(std::get<Rotate>(shape_op_parse(parse(R"({"op":"rotate","shape":1,"degrees":45})")).value()).degrees, 45.0);
  auto cell = std::get<SetCell>(shape_op_parse(parse(R"({"op":"set_cell","text":"x","shape":1,"row":2,"column":0})")).value());
  EXPECT_EQ(cell.row, 2u);
  // Zero is a valid index, so a column of 0 must not be mistaken for a missing one.
  EXPECT_EQ(cell.column, 0u);
  auto fill = std::get<SetFill>(shape_op_parse(parse(R"({"op":"set_fill","shape":1,"line":null})")).value());
  EXPECT_FALSE(fill.fill);
  // A null line counts as given, which is enough to satisfy the rule that fill or line must be
  // present.
  EXPECT_TRUE(fill.line);
}

// When "paragraphs" is present it decides alone: an empty or wrongly typed one gives false even
// beside a good text. Otherwise text counts if it is any string, even an empty one, or an array
// with something in it.
TEST(ShapeOpParse, TextPresenceRule) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {R"({"paragraphs":[{"text":"a"}]})", true}, {R"({"paragraphs":[],"text":"a"})", false},
      {R"({"paragraphs":"a","text":"a"})", false}, {R"({"text":""})", true},
      {R"({"text":["a"]})", true},                 {R"({"text":[]})", false},
      {R"({"text":5})", false},                    {R"({})", false},
  };
  for (const auto& [op, expected] : cases) EXPECT_EQ(json_paragraphs_or_text(parse(op)), expected) << op;
}

}  // namespace slide_ops_parse_test
}  // namespace pelnor::slides
