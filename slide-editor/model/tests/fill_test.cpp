/*
 * Checks how line dashes become stroke patterns, how outlines are combined, and what newly made
 * fill records contain. Merging is the part with an order: a target keeps what it has and takes
 * the rest from the source, so callers must merge from the nearest source to the farthest. That
 * relies on unset being distinct from explicit values such as no fill or a flat cap.
 */
#include "slide-editor/model/fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvelin::model {
namespace {

TEST(DashPattern, PresetsAndCustomDashes) {
  struct Case {
    LineDash dash;
    std::vector<double> expected;
  };
  // A pattern alternates dash and gap, measured in line widths: dot is one width drawn and three
  // skipped. An empty pattern means a solid stroke, which is also the result for an unknown name
  // or a custom dash without stops.
  const Case cases[] = {
      {PresetDash{"dot"}, {1, 3}},
      {PresetDash{"lgDash"}, {8, 3}},
      {PresetDash{"sysDashDot"}, {3, 1, 1, 1}},
      {PresetDash{"lgDashDotDot"}, {8, 3, 1, 3, 1, 3}},
      {PresetDash{"sysDashDotDot"}, {3, 1, 1, 1, 1, 1}},
      {PresetDash{"solid"}, {}},
      {PresetDash{"DASH"}, {}},  // names are case-sensitive: an unknown preset strokes solid
      {PresetDash{""}, {}},
      {CustomDash{}, {}},
      {CustomDash{{{1, 2.5}, {0.5, 1}}}, {1, 2.5, 0.5, 1}},
      {CustomDash{{DashStop{}}}, {1, 1}},  // a stop without lengths is as long as the line is wide
  };
  for (const Case& c : cases) {
    // The alternative is tested first because std::get throws when the variant holds the other
    // one.
    const std::string what = std::holds_alternative<PresetDash>(c.dash)
                                 ? std::get<PresetDash>(c.dash).name
                                 : "custom of " + std::to_string(std::get<CustomDash>(c.dash).stops.size());
    EXPECT_EQ(dash_pattern(c.dash), c.expected) << what;
  }
}

TEST(LinePropsMerge, FillsOnlyUnsetFields) {
  LineProps source;
  source.width = 2;
  source.fill = fill_solid(Color::srgb(rgba(1, 2, 3)));
  source.dash = PresetDash{"dash"};
  source.cap = kLineCapRound;
  source.join = kLineJoinMiter;
  source.compound = kCompoundDouble;
  source.head_end = LineEnd{"triangle", "sm", "lg"};
  source.tail_end = LineEnd{"arrow", "med", "med"};

  // An empty target takes everything.
  LineProps empty;
  line_props_merge(empty, source);
  EXPECT_EQ(empty, source);

  // Explicit settings win, including a solid dash and a flat cap (code 0).
  LineProps target;
  target.dash = PresetDash{"solid"};
  target.cap = kLineCapFlat;
  target.fill = NoFill{};
  // A default line end is still a set value, so the source's arrow must not replace it.
  target.tail_end = LineEnd{};
  line_props_merge(target, source);
  EXPECT_EQ(target.dash, LineDash{PresetDash{"solid"}});
  EXPECT_EQ(target.cap, kLineCapFlat);
  EXPECT_EQ(target.fill, Fill{NoFill{}});
  EXPECT_EQ(target.tail_end, LineEnd{});
  EXPECT_EQ(target.width, 2.0);
  EXPECT_EQ(target.join, kLineJoinMiter);
  EXPECT_EQ(target.compound, kCompoundDouble);
  EXPECT_EQ(target.head_end, source.head_end);

  // Nearest source first: a second merge changes nothing already set.
  LineProps farther;
  farther.width = 9;
  farther.cap = kLineCapSquare;
  // After the first merge no field is open any more, so width stays 2 and not 9, and the cap stays
  // flat and not square.
  const LineProps before = target;
  line_props_merge(target, farther);
  EXPECT_EQ(target, before);

  // Two unset outlines stay unset.
  LineProps a, b;
  line_props_merge(a, b);
  EXPECT_EQ(a, LineProps{});
  EXPECT_FALSE(a.width);
  EXPECT_EQ(a.cap, kCodeUnset);
  EXPECT_EQ(a.join, kCodeUnset);
  EXPECT_EQ(a.compound, kCodeUnset);
}

TEST(FillRecords, CopiesAreDeepAndDefaultsMatchTheFormat) {
  GradientFill g;
  g.stops.push_back({0.25, Color::scheme(SchemeSlot::kAccent2)});
  Fill original = g;
  Fill copy = original;
  // The transform list is nested inside the stop's colour, so the copy has to reach through the
  // vector of stops as well.
  std::get<GradientFill>(copy).stops[0].color.transforms.push_back({ColorTransformKind::kTint, 1});
  EXPECT_TRUE(std::get<GradientFill>(original).stops[0].color.transforms.empty());

  // A default variant holds its first alternative, so NoFill must stay first in the type.
  EXPECT_EQ(Fill{}.index(), 0u);  // NoFill
  EXPECT_EQ(std::get<LinearShade>(GradientFill{}.shade), (LinearShade{90, false}));
  const PatternFill pattern;
  EXPECT_EQ(pattern.preset, "pct5");
  EXPECT_EQ(pattern.foreground, Color::srgb(kOpaqueBlack));
  EXPECT_EQ(pattern.background, Color::srgb(kOpaqueWhite));
  EXPECT_TRUE(BlipFill{}.rotate_with_shape);
  EXPECT_EQ(Shadow{}.alignment, "b");
}

}  // namespace
}  // namespace quarvelin::model
