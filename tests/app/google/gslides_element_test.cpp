// Page elements of Slides pages: transforms and frames, kinds, placeholders inheriting frames and
// font sizes from their layouts, groups and tables.
#include <gtest/gtest.h>

#include <cmath>

#include "base/json.h"
#include "google/gslides_element.h"
#include "testing/gslides_deck_builder.h"

namespace pelnor {
namespace {

using base::json::Json;
using google::AffineTransform;
using google::EmuFrame;
using google::GslidesElement;

// The magnitude is passed as a double, so the whole numbers used here are stored as JSON floats,
// while literals such as 720 further down are integers. The reader has to take both.
Json emu(double v) { return Json{{"magnitude", v}, {"unit", "EMU"}}; }
// Takes the element by value and returns the changed copy, so one constant such as rect can feed
// many cases without a size leaking from one into the next.
Json sized(Json element, double w, double h) {
  element["size"] = Json{{"width", emu(w)}, {"height", emu(h)}};
  return element;
}
// The transform is stored just as given, which lets a case leave out members or give them a wrong
// type.
Json transformed(Json element, Json transform) {
  element["transform"] = std::move(transform);
  return element;
}

// By default the parent transform is the identity and the indexes are empty, so the result then
// depends on the element alone. Tests about inheritance pass indexes of their own.
GslidesElement read(const Json& element, const google::LayoutIndexes& indexes = {}) {
  return google::gslides_read_element(element, AffineTransform{}, indexes.frames, indexes.text_sizes);
}

TEST(GslidesModelElement, FramesFollowTheTransform) {
  struct Case {
    const char* name;
    Json element;
    std::optional<EmuFrame> frame;
    double rotation;
  };
  const Json rect = Json{{"objectId", "r"}, {"shape", {{"shapeType", "RECTANGLE"}}}};
  // A frame is x, y, width and height of the element before rotation, placed around its
  // transformed centre. In the quarter turn the centre (1000, 500) of the 2000 by 1000 shape goes
  // to x = -1 * 500 + 5000 = 4500 and y = 1 * 1000 = 1000; taking off half the size gives 3500,
  // 500. Ten points are 10 * 12700 = 127000 EMU, and a translation without a unit counts as EMU.
  // The string "2" is not parsed, so scaleX stays 1 and the width stays 10.
  const Case cases[] = {
      {"no transform", sized(rect, 3000000, 1000000), EmuFrame{0, 0, 3000000, 1000000}, 0},
      {"scaled and moved",
       transformed(sized(rect, 1000, 1000),
                   {{"scaleX", 2}, {"shearX", 0}, {"shearY", 0}, {"scaleY", 0.5}, {"translateX", 100}, {"translateY", 200}}),
       EmuFrame{100, 200, 2000, 500}, 0},
      {"a quarter turn keeps the centre and the unrotated size",
       transformed(sized(rect, 2000, 1000),
                   {{"scaleX", 0}, {"shearX", -1}, {"shearY", 1}, {"scaleY", 0}, {"translateX", 5000}, {"translateY", 0}}),
       EmuFrame{3500, 500, 2000, 1000}, 90},
      {"translations in points", transformed(sized(rect, 10, 10), {{"translateX", 10}, {"unit", "PT"}}),
       EmuFrame{127000, 0, 10, 10}, 0},
      {"translations in EMU", transformed(sized(rect, 10, 10), {{"translateX", 10}, {"unit", "EMU"}}),
       EmuFrame{10, 0, 10, 10}, 0},
      {"non-numeric members take the identity's values",
       transformed(sized(rect, 10, 10), {{"scaleX", "2"}, {"translateX", 7}}), EmuFrame{7, 0, 10, 10}, 0},
      {"no size, no frame", rect, std::nullopt, 0},
      {"a size without magnitude is no size",
       Json{{"shape", Json::object()}, {"size", {{"width", emu(5)}, {"height", {{"unit", "EMU"}}}}}}, std::nullopt, 0},
  };
  // Frames are compared as optionals, so a case without a frame fails if one appears. The angle
  // gets a small tolerance for floating-point rounding.
  for (const Case& c : cases) {
    const GslidesElement e = read(c.element);
    EXPECT_EQ(e.frame, c.frame) << c.name;
    EXPECT_NEAR(e.rotation_deg, c.rotation, 1e-9) << c.name;
  }
}

TEST(GslidesModelElement, KindsComeFromTheFirstKeyPresent) {
  struct Case {
    Json element;
    std::string kind;
    std::optional<std::string> shape_type;
  };
  // The order of the checks matters: with both shape and image present the shape wins, and a
  // placeholder member, even an empty object, wins over the TEXT_BOX type. A shape that states no
  // type becomes a RECTANGLE, while text boxes and placeholders leave shape_type unset. An unknown
  // key or a value that is not an object gives "other" instead of an error.
  const Case cases[] = {
      {Json{{"shape", {{"shapeType", "TEXT_BOX"}}}}, "text_box", std::nullopt},
      {Json{{"shape", Json::object()}}, "shape", "RECTANGLE"},
      {Json{{"shape", {{"shapeType", "ELLIPSE"}}}}, "shape", "ELLIPSE"},
      {Json{{"shape", {{"shapeType", "TEXT_BOX"}, {"placeholder", Json::object()}}}}, "placeholder", std::nullopt},
      {Json{{"shape", Json::object()}, {"image", Json::object()}}, "shape", "RECTANGLE"},
      {Json{{"image", Json::object()}}, "picture", std::nullopt},
      {Json{{"elementGroup", Json::object()}}, "group", std::nullopt},
      {Json{{"line", Json::object()}}, "line", std::nullopt},
      {Json{{"table", Json::object()}}, "table", std::nullopt},
      {Json{{"sheetsChart", Json::object()}}, "sheets_chart", std::nullopt},
      {Json{{"video", Json::object()}}, "video", std::nullopt},
      {Json{{"wordArt", Json::object()}}, "word_art", std::nullopt},
      {Json::object(), "other", std::nullopt},
      {Json(42), "other", std::nullopt},
  };
  // These cases have no names, so the element's JSON is printed to tell which one failed.
  for (const Case& c : cases) {
    const GslidesElement e = read(c.element);
    EXPECT_EQ(e.kind, c.kind) << c.element;
    EXPECT_EQ(e.shape_type, c.shape_type) << c.element;
  }
  // The sourceUrl is a number on purpose: a member of the wrong type reads as absent, and the
  // members beside it are still read.
  const GslidesElement picture =
      read(Json{{"objectId", "p"}, {"title", "Chart"}, {"description", "alt"},
                {"image", {{"contentUrl", "https://c"}, {"sourceUrl", 5}}}});
  EXPECT_EQ(picture.object_id, "p");
  EXPECT_EQ(picture.title, "Chart");
  EXPECT_EQ(picture.description, "alt");
  EXPECT_EQ(picture.image_content_url, "https://c");
  EXPECT_EQ(picture.image_source_url, std::nullopt);
}

// A master placeholder of 18 pt, a layout placeholder without size or sized text, and a slide
// placeholder naming the layout one.
Json chain_deck() {
  using testing::GslidesBox;
  testing::GslidesParagraphSpec sized_text{"Body", {}, {}, {}};
  sized_text.style.size_pt = 18;
  testing::GslidesDeckBuilder builder;
  // l_body names m_body as its parent and has no box, so it can pass on a text size but no frame.
  // l_title is the reverse: it has a box but neither a parent nor a sized text.
  builder.master("m", {testing::gslides_placeholder("m_body", "BODY", 0, GslidesBox{10, 20, 300, 400}, std::nullopt,
                                                    {sized_text})})
      .layout("l", "TITLE_AND_BODY", "m",
              {testing::gslides_placeholder("l_body", "BODY", 0, std::nullopt, "m_body"),
               testing::gslides_placeholder("l_title", "TITLE", 0, GslidesBox{1000, 2000, 3000, 4000})});
  return builder.build();
}

TEST(GslidesModelElement, PlaceholdersInheritFromTheirParents) {
  // The slide placeholders below are read on their own and are not part of this deck, so whatever
  // they inherit must come through these indexes.
  const google::LayoutIndexes indexes = google::gslides_layout_indexes(chain_deck());

  const GslidesElement from_layout = read(testing::gslides_placeholder("s_title", "TITLE", 2, std::nullopt, "l_title"), indexes);
  EXPECT_EQ(from_layout.kind, "placeholder");
  // The index 2 is the slide element's own; l_title has index 0. The parent is therefore found by
  // its object id and need not agree on the index.
  EXPECT_EQ(from_layout.placeholder, (google::GslidesPlaceholderRef{"TITLE", 2}));
  EXPECT_EQ(from_layout.frame, (EmuFrame{1000, 2000, 3000, 4000}));
  EXPECT_TRUE(from_layout.frame_from_layout);
  EXPECT_EQ(from_layout.size, (google::EmuSize{3000, 4000}));
  // Size and transform are filled in together with the frame, so the three agree: an unscaled 3000
  // by 4000 box moved by 1000, 2000.
  EXPECT_EQ(from_layout.transform, (AffineTransform{1, 0, 0, 1, 1000, 2000}));
  EXPECT_EQ(from_layout.inherited_size_pt, std::nullopt);

  // The layout placeholder has no frame of its own (it inherits from the master): none here
  // either, as only the direct parent is looked up; its size comes through two steps.
  const GslidesElement body = read(testing::gslides_placeholder("s_body", "BODY", 0, std::nullopt, "l_body"), indexes);
  EXPECT_EQ(body.frame, std::nullopt);
  EXPECT_FALSE(body.frame_from_layout);
  // The size is looked up in l_body, which has none, and then in its parent m_body, which states
  // 18.
  EXPECT_EQ(body.inherited_size_pt, 18.0);

  // Its own frame wins over the layout's.
  const GslidesElement own =
      read(testing::gslides_placeholder("s_own", "TITLE", 0, testing::GslidesBox{1, 2, 3, 4}, "l_title"), indexes);
  EXPECT_EQ(own.frame, (EmuFrame{1, 2, 3, 4}));
  EXPECT_FALSE(own.frame_from_layout);

  // A placeholder without type and index reads as BODY, 0. It names no parent, so it gets no size
  // although the deck has BODY placeholders: nothing is matched by type.
  const GslidesElement bare = read(Json{{"shape", {{"placeholder", Json::object()}}}}, indexes);
  EXPECT_EQ(bare.placeholder, (google::GslidesPlaceholderRef{"BODY", 0}));
  EXPECT_EQ(bare.inherited_size_pt, std::nullopt);
}

TEST(GslidesModelElement, SizeChainStopsAfterFourSteps) {
  // Each entry holds the placeholder's own size and the id of its parent. Only "d" has a size, so
  // a result of 24 proves that the walk got as far as "d".
  google::LayoutTextSizeIndex sizes;
  sizes["a"] = {std::nullopt, "b"};
  sizes["b"] = {std::nullopt, "c"};
  sizes["c"] = {std::nullopt, "d"};
  sizes["d"] = {24.0, std::nullopt};
  sizes["e"] = {std::nullopt, "e"};  // a cycle ends too
  // The lambda captures the index by reference, so the entry for "z" added further down is seen by
  // the later calls.
  auto inherited = [&](const char* parent) {
    const Json element = Json{{"shape", {{"placeholder", {{"parentObjectId", parent}}}}}};
    return google::gslides_read_element(element, AffineTransform{}, {}, sizes).inherited_size_pt;
  };
  EXPECT_EQ(inherited("d"), 24.0);
  EXPECT_EQ(inherited("a"), 24.0);  // a, b, c, d: four look-ups
  sizes["z"] = {std::nullopt, "a"};
  // Starting at "z", the four look-ups are spent on z, a, b and c, one short of the size in "d".
  EXPECT_EQ(inherited("z"), std::nullopt);
  EXPECT_EQ(inherited("e"), std::nullopt);
  // A parent id that is not in the index ends the walk without a size and without an error.
  EXPECT_EQ(inherited("missing"), std::nullopt);
}

TEST(GslidesModelElement, GroupsComposeAndUniteTheirMembers) {
  using testing::GslidesBox;
  // The member without a box stays among the children but adds nothing to the union. The other two
  // cover 0 to 100 and 50 to 150 across, and 0 to 100 and 200 to 300 down, which gives a frame of
  // 150 by 300 at the origin.
  const Json group = testing::gslides_group(
      "g", {testing::gslides_shape("a", "RECTANGLE", GslidesBox{0, 0, 100, 100}),
            testing::gslides_shape("b", "RECTANGLE", GslidesBox{50, 200, 100, 100}),
            testing::gslides_shape("c", "RECTANGLE", std::nullopt)});
  const GslidesElement read_group = read(group);
  EXPECT_EQ(read_group.kind, "group");
  ASSERT_EQ(read_group.children.size(), 3u);
  EXPECT_EQ(read_group.frame, (EmuFrame{0, 0, 150, 300}));

  // The group is moved by 1000 and its member sits at 10, so the member is reported at 1010:
  // children have page positions, not positions relative to the group.
  const GslidesElement moved = read(testing::gslides_group("g", {testing::gslides_shape("a", "RECTANGLE", GslidesBox{10, 0, 100, 100})}, 1000, 0));
  EXPECT_EQ(moved.children[0].frame, (EmuFrame{1010, 0, 100, 100}));
  EXPECT_EQ(moved.children[0].transform.translate_x, 1010);

  // A group with a size of its own keeps its own frame.
  const GslidesElement own = read(sized(group, 5, 5));
  EXPECT_EQ(own.frame, (EmuFrame{0, 0, 5, 5}));
  // With no member frames to unite, the group gets no frame instead of one of zero size.
  EXPECT_EQ(read(testing::gslides_group("empty", {})).frame, std::nullopt);
}

TEST(GslidesModelElement, TablesTakeTheirSizeFromTheGrid) {
  const Json table = testing::gslides_table("t", 100, 200, 2, {{{"a", 1, 1}, {"b", 1, 1}}}, 1000, 400);
  // This size contradicts the grid on purpose. Two columns of 1000 and one row of 400 must give
  // 2000 by 400, whatever the element's own size says.
  Json wrong_size = table;
  wrong_size["size"] = Json{{"width", emu(1)}, {"height", emu(1)}};
  const GslidesElement e = read(wrong_size);
  EXPECT_EQ(e.kind, "table");
  EXPECT_EQ(e.size, (google::EmuSize{2000, 400}));
  EXPECT_EQ(e.frame, (EmuFrame{100, 200, 2000, 400}));
  // An ASSERT, because the next line dereferences the table.
  ASSERT_TRUE(e.table.has_value());
  EXPECT_EQ(e.table->rows[0][1].text, "b");
}

TEST(GslidesModelTransform, CompositionFitAndJson) {
  // The members run scaleX, shearX, shearY, scaleY, translateX, translateY; the brace lists in
  // these tests depend on that order.
  const AffineTransform parent{2, 0, 0, 2, 100, 50};
  const AffineTransform child{1, 0, 0, 1, 10, 20};
  // The child is applied first and the parent after it: 2 * 10 + 100 = 120 and 2 * 20 + 50 = 90.
  // With the arguments swapped the translation would be 110, 70.
  EXPECT_EQ(google::affine_transform_compose(parent, child), (AffineTransform{2, 0, 0, 2, 120, 90}));
  const AffineTransform turn{0, -1, 1, 0, 0, 0};
  EXPECT_EQ(google::affine_transform_compose(turn, turn), (AffineTransform{-1, 0, 0, -1, 0, 0}));

  // Fitting keeps the rotation, sets the unrotated size and centre, and never flips.
  const EmuFrame target{1000, 2000, 400, 200};
  // The old scale of 3 and the translation 9, 9 must not survive, only the quarter turn. The 100
  // by 100 source is stretched by 4 and 2, and its centre has to land on the target's centre,
  // 1200, 2100.
  const AffineTransform fit = google::affine_transform_fit_frame(AffineTransform{0, -3, 3, 0, 9, 9}, 100, 100, target);
  EXPECT_NEAR(google::affine_transform_rotation_deg(fit), 90, 1e-9);
  EXPECT_EQ(google::affine_transform_frame(fit, 100, 100), target);
  const AffineTransform flipped = google::affine_transform_fit_frame(AffineTransform{-1, 0, 0, 1, 0, 0}, 10, 10, target);
  EXPECT_EQ(google::affine_transform_frame(flipped, 10, 10), target);
  // A width of 0 scales by the target width over 1, and places by the real size.
  const AffineTransform flat = google::affine_transform_fit_frame(AffineTransform{}, 0, 10, target);
  // The scale is 400 / 1. An element of width 0 has its centre at its own x = 0, so the
  // translation alone must reach the target's centre: 1000 + 400 / 2 = 1200.
  EXPECT_EQ(flat.scale_x, 400);
  EXPECT_EQ(flat.translate_x, 1200);
  EXPECT_TRUE(std::isfinite(flat.scale_y));

  // Translations are rounded to whole EMU with halves going away from zero, so 12.5 becomes 13 and
  // -12.5 becomes -13. Scales and shears stay floating-point numbers. The comparison is on the
  // written text, so the order of the keys counts too.
  EXPECT_EQ(base::json::write(google::affine_transform_to_json(AffineTransform{1, 0, 0, 1, 12.5, -12.5})),
            R"({"scaleX":1.0,"scaleY":1.0,"shearX":0.0,"shearY":0.0,"translateX":13,"translateY":-13,"unit":"EMU"})");
  // Without a JSON transform the identity is returned.
  EXPECT_EQ(google::affine_transform_from_json(nullptr), AffineTransform{});
}

TEST(GslidesModelTransform, DimensionsInEmu) {
  struct Case {
    Json dimension;
    std::optional<double> emu;
  };
  // 720 points times 12700 are 9144000 EMU. A missing or unknown unit leaves the magnitude as it
  // is, while a missing or non-numeric magnitude gives no value at all, even when the unit is
  // valid.
  const Case cases[] = {
      {Json{{"magnitude", 720}, {"unit", "PT"}}, 9144000},
      {Json{{"magnitude", 9144000}, {"unit", "EMU"}}, 9144000},
      {Json{{"magnitude", 1.5}}, 1.5},
      {Json{{"magnitude", 2}, {"unit", "pt"}}, 2},  // only "PT" exactly means points
      {Json{{"unit", "PT"}}, std::nullopt},
      {Json{{"magnitude", "720"}, {"unit", "PT"}}, std::nullopt},
      {Json(5), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(google::gslides_dimension_emu(&c.dimension), c.emu) << c.dimension;
  // The reader takes a pointer, so an absent dimension can be passed as null and gives no value.
  EXPECT_EQ(google::gslides_dimension_emu(nullptr), std::nullopt);
}

}  // namespace
}  // namespace pelnor
