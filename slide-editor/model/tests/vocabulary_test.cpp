/*
 * Checks the model's small lookup and helper functions, mostly by looping over a local table of
 * inputs and expected results. The tests share no state, so they can run in any order. Unknown
 * placeholder and layout names are expected to fall back to a fixed value, the shape walk to stop
 * at a fixed depth, and non-finite stroke widths to give zero. The id search is checked for a side
 * effect too, since it writes its result back to the presentation.
 */
#include "slide-editor/model/vocabulary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace quarvelin::model {
namespace {

// Matching is exact: "Title" differs from "title" only in case, yet gets the kBody fallback, as do
// an unknown word and the empty name.
TEST(Vocabulary, PlaceholderTypeNames) {
  struct Case {
    std::string_view name;
    PlaceholderType want;
  };
  const Case cases[] = {
      {"title", PlaceholderType::kTitle},   {"ctrTitle", PlaceholderType::kCtrTitle},
      {"subTitle", PlaceholderType::kSubTitle}, {"body", PlaceholderType::kBody},
      {"obj", PlaceholderType::kObj},       {"chart", PlaceholderType::kChart},
      {"tbl", PlaceholderType::kTbl},       {"clipArt", PlaceholderType::kClipArt},
      {"dgm", PlaceholderType::kDgm},       {"media", PlaceholderType::kMedia},
      {"pic", PlaceholderType::kPic},       {"dt", PlaceholderType::kDt},
      {"ftr", PlaceholderType::kFtr},       {"sldNum", PlaceholderType::kSldNum},
      {"hdr", PlaceholderType::kHdr},       {"sldImg", PlaceholderType::kSldImg},
      {"Title", PlaceholderType::kBody},    {"unknown", PlaceholderType::kBody},
      {"", PlaceholderType::kBody},
  };
  for (const auto& c : cases) EXPECT_EQ(placeholder_type_parse(c.name), c.want) << c.name;
  // Pins the number itself, so an enumerator inserted earlier that shifts the values is noticed
  // here.
  EXPECT_EQ(static_cast<int>(PlaceholderType::kSldImg), 15);
  // A ph without a type attribute: obj, idx 0.
  EXPECT_EQ(Placeholder{}.kind, PlaceholderType::kObj);
  EXPECT_EQ(Placeholder{}.idx, 0u);
}

// The mapping is many to one: "tx" and "obj" both give 1, "twoObj" and "twoColTx" both give 3.
// Unknown names share 11 with "cust", so a result of 11 does not prove that the name was
// recognised.
TEST(Vocabulary, LayoutTypeNames) {
  struct Case {
    std::string_view name;
    int want;
  };
  const Case cases[] = {
      {"title", 0},  {"tx", 1},        {"obj", 1},         {"secHead", 2},  {"twoObj", 3},
      {"twoColTx", 3}, {"twoTxTwoObj", 4}, {"titleOnly", 5}, {"blank", 6},    {"objTx", 7},
      {"picTx", 8},  {"vertTx", 9},    {"vertTitleAndTx", 10}, {"cust", 11}, {"Blank", 11},
      {"", 11},      {"chart", 11},
  };
  for (const auto& c : cases) EXPECT_EQ(static_cast<int>(layout_type_parse(c.name)), c.want) << c.name;
}

TEST(Vocabulary, LockLists) {
  using List = std::vector<std::string_view>;
  // Copies the result into a vector so that == compares length and order as well as the names.
  auto list = [](std::string_view element) {
    const auto attrs = lock_attributes_for(element);
    return List(attrs.begin(), attrs.end());
  };
  // One expected list serves three elements below; a lock added for just one of them needs its own
  // list.
  const List shape_locks{"noGrp",    "noRot",           "noMove",           "noResize",
                         "noEditPoints", "noAdjustHandles", "noChangeArrowheads", "noChangeShapeType"};
  EXPECT_EQ(list("graphicFrameLocks"), (List{"noGrp", "noDrilldown", "noMove", "noResize"}));
  EXPECT_EQ(list("grpSpLocks"), (List{"noGrp", "noUngrp", "noRot", "noMove", "noResize"}));
  EXPECT_EQ(list("spLocks"), shape_locks);
  EXPECT_EQ(list("picLocks"), shape_locks);
  EXPECT_EQ(list("cxnSpLocks"), shape_locks);
}

// Either the connector kind or a line or connector preset is enough. A custom path does not count
// by itself, even when it draws one straight segment as "M 0 0 L 1 1" does.
TEST(Vocabulary, ShapeIsLineLike) {
  struct Case {
    const char* what;
    ShapeKind kind;
    Geometry geometry;
    bool want;
  };
  const Case cases[] = {
      {"bent connector preset", PlainShape{}, PresetGeometry{"bentConnector3", {}}, true},
      {"curved connector preset", PlainShape{}, PresetGeometry{"curvedConnector3", {}}, true},
      {"line preset", PlainShape{}, PresetGeometry{"line", {}}, true},
      {"rect", PlainShape{}, PresetGeometry{}, false},
      {"connector kind on rect", ConnectorShape{}, PresetGeometry{}, true},
      {"connector kind, custom", ConnectorShape{}, CustomGeometry{{CustomPath{"M 0 0 L 1 1", 1, 1}}}, true},
      {"custom on plain", PlainShape{}, CustomGeometry{{CustomPath{"M 0 0 L 1 1", 1, 1}}}, false},
      {"inherited on plain", PlainShape{}, CustomGeometry{}, false},
  };
  for (const auto& c : cases) {
    // A new default shape for each row keeps the kind and geometry of the row before from leaking
    // in.
    Shape shape = shape_new_default();
    shape.kind = c.kind;
    shape.geometry = c.geometry;
    EXPECT_EQ(shape_is_line_like(shape), c.want) << c.what;
  }
}

TEST(Vocabulary, Defaults) {
  const Shape shape = shape_new_default();
  EXPECT_EQ(shape.id, 0u);
  EXPECT_TRUE(shape.name.empty() && shape.description.empty() && shape.title.empty());
  EXPECT_FALSE(shape.hidden || shape.decorative || shape.locked || shape.text_box);
  // These test presence, not content: a default shape must leave each of them unset.
  EXPECT_FALSE(shape.click_link || shape.hover_link || shape.placeholder || shape.frame || shape.fill ||
               shape.outline || shape.effects || shape.style || shape.text || shape.smart_art);
  EXPECT_TRUE(shape.tags.empty());
  EXPECT_TRUE(std::holds_alternative<PlainShape>(shape.kind));
  EXPECT_EQ(shape.geometry, geometry_default_rect());
  // std::get throws if the default geometry is no longer a preset, which also fails the test.
  EXPECT_EQ(std::get<PresetGeometry>(geometry_default_rect()).preset, "rect");

  const ShowSettings show = show_settings_default();
  EXPECT_EQ(show.show_type, "speaker");
  EXPECT_FALSE(show.custom_show || show.slide_range);
  // The bytes run red, green, blue, alpha from the top: FF, 00, 00, FF.
  EXPECT_EQ(show.pen_color, 0xFF0000FFu);  // opaque red
  EXPECT_FALSE(show.loop || show.hide_narration || show.hide_animation);
  EXPECT_TRUE(show.use_timings);
}

// Builds from the inside out, wrapping the previous result in a group each time. With levels = 2
// the leaf gets id 2, then a group with id 1 wraps it, then one with id 0. With levels = 0 the
// loop is skipped and the bare leaf comes back.
Shape nested_groups(int levels) {
  // levels = number of nested groups below the top shape; ids are the depth.
  Shape leaf = shape_new_default();
  leaf.id = static_cast<std::uint32_t>(levels);
  for (int depth = levels - 1; depth >= 0; --depth) {
    Shape group = shape_new_default();
    group.id = static_cast<std::uint32_t>(depth);
    // The moved-from leaf is not read again before the next line gives it a new value.
    group.kind = GroupShape{{std::move(leaf)}, std::nullopt};
    leaf = std::move(group);
  }
  return leaf;
}

TEST(Vocabulary, ShapesVisitStopsBelowDepth64) {
  // 70 levels give 71 shapes at depths 0 to 70, enough to pass the limit of 64.
  const std::vector<Shape> tree{nested_groups(70)};
  std::vector<std::uint32_t> depths;
  shapes_visit(std::span<const Shape>(tree), [&](const Shape& shape, std::uint32_t depth) {
    // Ids were set to the depth, so this checks the depth handed to the callback against the real
    // nesting.
    EXPECT_EQ(shape.id, depth);
    depths.push_back(depth);
  });
  // Must be an ASSERT: back() on an empty vector below would be undefined. The six shapes at
  // depths 65 to 70 are left out.
  ASSERT_EQ(depths.size(), 65u);  // depths 0..64
  EXPECT_EQ(depths.back(), 64u);

  // Pre-order over siblings and children.
  Shape a = shape_new_default(), b = shape_new_default(), c = shape_new_default(), g = shape_new_default();
  a.id = 1, b.id = 2, c.id = 3, g.id = 4;
  // The group holds copies of a and b, so their ids have to be set before this line.
  g.kind = GroupShape{{a, b}, std::nullopt};
  const std::vector<Shape> flat{g, c};
  std::vector<std::uint32_t> order;
  shapes_visit(std::span<const Shape>(flat), [&](const Shape& s, std::uint32_t) { order.push_back(s.id); });
  EXPECT_EQ(order, (std::vector<std::uint32_t>{4, 1, 2, 3}));
  // An empty span must not reach the callback at all.
  shapes_visit(std::span<const Shape>(), [&](const Shape&, std::uint32_t) { ADD_FAILURE(); });
}

// The rows describe width times pressure, with the sign of the width dropped and pressure held
// between 0.08 and 1: 4.0 at 0.25 gives 1.0. Uniform strokes ignore pressure, so the same input
// gives 4.0. A NaN pressure counts as full pressure, while a NaN or infinite width gives 0, even
// for a uniform stroke.
TEST(Vocabulary, StrokePointWidth) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double width;
    float pressure;
    bool uniform;
    double want;
  };
  // The lower limit is written as 0.08f widened to double because EXPECT_EQ is exact, and a plain
  // 0.08 is a slightly different number.
  const Case cases[] = {
      {2.0, 0.02f, false, 2.0 * static_cast<double>(0.08f)},
      {2.0, 1.7f, false, 2.0},
      {-3.0, fnan, false, 3.0},
      {inf, 0.5f, true, 0.0},
      {nan, 0.5f, false, 0.0},
      {4.0, 0.25f, false, 1.0},
      {4.0, 0.25f, true, 4.0},
      {4.0, -1.0f, false, 4.0 * static_cast<double>(0.08f)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stroke_point_width(c.width, c.pressure, c.uniform), c.want) << c.width << " " << c.pressure;
  }
  EXPECT_LT(stroke_point_width(2.0, 0.02f, false), 0.16 + 1e-9);
}

// A difference of 0.0009 still counts as uniform and 0.002 does not, so the tolerance lies between
// them. No points at all is not uniform, and neither is a stroke with a NaN pressure.
TEST(Vocabulary, StrokePressureUniform) {
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> pressures;
    bool want;
  };
  const Case cases[] = {
      {{}, false},
      {{0.5f}, true},
      {{0.5f, 0.5009f}, true},
      {{0.5f, 0.502f}, false},
      {{0.5f, fnan}, false},
      {{0.4991f}, true},
  };
  for (const auto& c : cases) {
    std::vector<InkPoint> points;
    // Only the pressure varies; the other two values stay zero.
    for (float p : c.pressures) points.push_back(InkPoint{0, 0, p});
    EXPECT_EQ(stroke_pressure_uniform(points), c.want) << c.pressures.size();
  }
}

TEST(Vocabulary, MaxShapeIdAndMediaLookup) {
  Presentation p;
  p.last_id = 256;
  EXPECT_EQ(presentation_max_shape_id(p), 256u);  // never below last_id

  // The second shape is a group that keeps its default id of 0, so the child id is found only by
  // descending into it.
  auto make_shapes = [](std::uint32_t top, std::uint32_t child) {
    Shape s = shape_new_default();
    s.id = top;
    Shape c = shape_new_default();
    c.id = child;
    Shape g = shape_new_default();
    g.kind = GroupShape{{c}, std::nullopt};
    return std::vector<Shape>{s, g};
  };
  struct Case {
    const char* what;
    // Plain function pointers work here because the lambdas in the table capture nothing.
    void (*set)(Presentation&, std::vector<Shape>);
  };
  const Case cases[] = {
      {"slide shape", [](Presentation& pr, std::vector<Shape> s) {
         auto slide = std::make_shared<Slide>();
         slide->shapes = std::move(s);
         pr.slides.push_back(slide);
       }},
      {"layout shape", [](Presentation& pr, std::vector<Shape> s) {
         auto master = std::make_shared<SlideMaster>();
         master->layouts.push_back(SlideLayout{});
         master->layouts[0].shapes = std::move(s);
         pr.masters.push_back(master);
       }},
      {"notes master shape", [](Presentation& pr, std::vector<Shape> s) {
         auto master = std::make_shared<SlideMaster>();
         master->shapes = std::move(s);
         pr.notes_master = master;
       }},
  };
  for (const auto& c : cases) {
    Presentation pr;
    pr.last_id = 10;
    // 4000000000 fits in 32 unsigned bits but exceeds the signed maximum of 2147483647, so a
    // signed comparison on the way would show up.
    c.set(pr, make_shapes(20, 4000000000u));  // a group child holds the largest id
    EXPECT_EQ(presentation_max_shape_id(pr), 4000000000u) << c.what;
    // The search also raises last_id, here from 10, so the stored value must match the returned
    // one.
    EXPECT_EQ(pr.last_id, 4000000000u) << c.what;
  }

  // Handout master layouts do not take part; media ids do.
  Presentation pr;
  auto handout = std::make_shared<SlideMaster>();
  handout->id = 30;
  handout->layouts.push_back(SlideLayout{});
  // Far above the other ids, so the result would be 999 instead of 41 if this layout were counted.
  handout->layouts[0].id = 999;
  pr.handout_master = handout;
  pr.media.push_back(MediaItem{"a.png", "image/png", std::nullopt, nullptr, 40});
  pr.media.push_back(MediaItem{"b.png", "image/png", std::nullopt, nullptr, 41});
  pr.media.push_back(MediaItem{"c.png", "image/png", std::nullopt, nullptr, 41});
  EXPECT_EQ(presentation_max_shape_id(pr), 41u);

  // Stops the test on null, since the next line dereferences the result.
  ASSERT_NE(presentation_find_media(pr, 41), nullptr);
  EXPECT_EQ(presentation_find_media(pr, 41)->name, "b.png");  // the first with that id
  EXPECT_EQ(presentation_find_media(pr, 7), nullptr);
}

}  // namespace
}  // namespace quarvelin::model
