// Preset text warps: default values, guide shapes and adjust clamps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "slide-editor/geom/warp/text_warp_presets.h"

namespace quarvelin::geom {
namespace {

// std::get throws std::bad_variant_access when the guide holds the other kind, so a preset that
// changes kind fails its test here rather than being compared as the wrong shape. The result is a
// reference into the guide, so the vector from build() must outlive it; a temporary lasts only to
// the end of its full expression.
const WarpPairGuide& as_pair(const WarpGuide& g) { return std::get<WarpPairGuide>(g); }
const WarpSingleGuide& as_single(const WarpGuide& g) { return std::get<WarpSingleGuide>(g); }

// Merges nothing itself: the overrides and the preset's looked-up defaults go side by side to
// text_warp_build, which picks per index. An unknown name records a failure and yields an empty
// vector.
std::vector<WarpGuide> build(std::string_view name, std::vector<double> overrides = {}) {
  auto g = text_warp_build(name, overrides, text_warp_lookup(name));
  EXPECT_TRUE(g.has_value()) << name;
  return g ? std::move(*g) : std::vector<WarpGuide>{};
}

// Compares just the leading want.size() values, so a move or line given as two numbers leaves the
// rest of v unchecked. The tolerance absorbs rounding from trigonometry and division.
void expect_segment(const WarpSegment& s, WarpSegmentKind kind, std::vector<double> want) {
  EXPECT_EQ(s.kind, kind);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(s.v[i], want[i], 1e-12) << "value " << i;
}

// The six values are centre x, centre y, radius x, radius y, start angle and sweep, as fractions
// of the frame and degrees. A positive sweep from 180 passes over the top, a negative one under
// the bottom. A failed ASSERT leaves this helper only; the calling test runs on.
void expect_arc(const std::vector<WarpSegment>& path, std::vector<double> want) {
  ASSERT_EQ(path.size(), 1u);
  expect_segment(path[0], WarpSegmentKind::arc, std::move(want));
}

// A straight guide is stored as a move followed by a line, hence two segments even when both ends
// coincide.
void expect_line(const std::vector<WarpSegment>& path, double x0, double y0, double x1, double y1) {
  ASSERT_EQ(path.size(), 2u);
  expect_segment(path[0], WarpSegmentKind::move, {x0, y0});
  expect_segment(path[1], WarpSegmentKind::line, {x1, y1});
}

TEST(TextWarpPresets, TableOfDefaultsAndGuideKinds) {
  const struct {
    const char* name;
    std::vector<double> defaults;
    const char* guides;  // P pair, S single, top to bottom
  } rows[] = {
      {"textPlain", {50000}, "P"},
      {"textStop", {25000}, "P"},
      {"textTriangle", {50000}, "P"},
      {"textTriangleInverted", {50000}, "P"},
      {"textChevron", {25000}, "P"},
      {"textChevronInverted", {75000}, "P"},
      {"textRingInside", {60000}, "P"},
      {"textRingOutside", {60000}, "P"},
      {"textArchUp", {10800000}, "S"},
      {"textArchDown", {0}, "S"},
      {"textCircle", {10800000}, "S"},
      {"textButton", {10800000}, "SSS"},
      {"textArchUpPour", {10800000, 50000}, "P"},
      {"textArchDownPour", {0, 25000}, "P"},
      {"textCirclePour", {10800000, 50000}, "P"},
      {"textButtonPour", {10800000, 50000}, "PPP"},
      {"textCurveUp", {45977}, "P"},
      {"textCurveDown", {45977}, "P"},
      {"textCanUp", {85000}, "P"},
      {"textCanDown", {14286}, "P"},
      {"textWave1", {12500, 0}, "P"},
      {"textWave2", {12500, 0}, "P"},
      {"textDoubleWave1", {6250, 0}, "P"},
      {"textWave4", {6250, 0}, "P"},
      {"textInflate", {18750}, "P"},
      {"textDeflate", {18750}, "P"},
      {"textInflateBottom", {60000}, "P"},
      {"textDeflateBottom", {50000}, "P"},
      {"textInflateTop", {40000}, "P"},
      {"textDeflateTop", {50000}, "P"},
      {"textDeflateInflate", {35000}, "PP"},
      {"textDeflateInflateDeflate", {25000}, "PPP"},
      {"textFadeRight", {33333}, "P"},
      {"textFadeLeft", {33333}, "P"},
      {"textFadeUp", {33333}, "P"},
      {"textFadeDown", {33333}, "P"},
      {"textSlantUp", {55556}, "P"},
      {"textSlantDown", {44444}, "P"},
      {"textCascadeUp", {44444}, "P"},
      {"textCascadeDown", {44444}, "P"},
  };
  ASSERT_EQ(std::size(rows), 40u);
  const auto names = text_warp_preset_names();
  // Must stop the test on a mismatch, because the next loop indexes rows by the position in names.
  // That loop also pins the order of the names, not just the set.
  ASSERT_EQ(names.size(), std::size(rows));
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], rows[i].name);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto defaults = text_warp_lookup(row.name);
    EXPECT_EQ(std::vector<double>(defaults.begin(), defaults.end()), row.defaults);
    std::string kinds;
    for (const auto& g : build(row.name)) kinds += std::holds_alternative<WarpPairGuide>(g) ? 'P' : 'S';
    EXPECT_EQ(kinds, row.guides);
  }
  // Names match exactly: a different case or a trailing space is unknown, giving empty defaults
  // and no guides.
  for (const char* name : {"textNoShape", "textplain", "", "rect", "textPlain "}) {
    EXPECT_TRUE(text_warp_lookup(name).empty()) << name;
    EXPECT_FALSE(text_warp_build(name, {}, {}).has_value()) << name;
  }
}

TEST(TextWarpPresets, ArchesAndCirclesTurnAsWritten) {
  // 180 degrees: from the left over the top to the right; 270 degrees: a full turn.
  expect_arc(as_single(build("textArchUp")[0]).path, {0.5, 0.5, 0.5, 0.5, 180, 180});
  expect_arc(as_single(build("textArchUp", {16200000})[0]).path, {0.5, 0.5, 0.5, 0.5, 270, 360});
  // -5400000 / 60000 is -90 degrees, which wraps to 270 and so gives the same arc as 16200000.
  expect_arc(as_single(build("textArchUp", {-5400000})[0]).path, {0.5, 0.5, 0.5, 0.5, 270, 360});
  EXPECT_EQ(as_single(build("textArchUp")[0]).placement, GuidePlacement::last_line);

  const auto down = build("textArchDown");
  // The start moves against the adjust value: 0 degrees starts at 180, while 90 degrees below
  // starts at 90.
  expect_arc(as_single(down[0]).path, {0.5, 0.5, 0.5, 0.5, 180, -180});
  EXPECT_EQ(as_single(down[0]).placement, GuidePlacement::first_line);
  // 90 degrees: 180 - 2*90 reduces to 0, which turns fully the other way.
  expect_arc(as_single(build("textArchDown", {5400000})[0]).path, {0.5, 0.5, 0.5, 0.5, 90, -360});

  // The same 180 degrees that gives textArchUp a half turn gives the circle a full one.
  expect_arc(as_single(build("textCircle")[0]).path, {0.5, 0.5, 0.5, 0.5, 180, 360});

  const auto ring = build("textRingOutside");
  // 60000 makes both ellipses 0.6 of the frame high, so radius y is 0.3. The upper one covers y 0
  // to 0.6 and the lower one 0.4 to 1.
  expect_arc(as_pair(ring[0]).upper, {0.5, 0.3, 0.5, 0.3, 180, -360});
  expect_arc(as_pair(ring[0]).lower, {0.5, 0.7, 0.5, 0.3, 180, -360});
}

TEST(TextWarpPresets, ButtonMiddleLine) {
  const auto at180 = build("textButton");
  expect_line(as_single(at180[1]).path, 0, 0.5, 1, 0.5);
  EXPECT_EQ(as_single(at180[1]).placement, GuidePlacement::middle_line);
  expect_arc(as_single(at180[2]).path, {0.5, 0.5, 0.5, 0.5, 180, -180});
  EXPECT_EQ(as_single(at180[2]).placement, GuidePlacement::first_line);

  const auto at90 = build("textButton", {5400000});
  // The ends sit at 0.5 -/+ 0.5 in x for 180 degrees; at 90 degrees the cosine is 0, so both fall
  // on the centre and the line has no length.
  expect_line(as_single(at90[1]).path, 0.5, 0.5, 0.5, 0.5);
}

TEST(TextWarpPresets, AdjustValuesResolveAndClamp) {
  // 30000 gives g = -0.4: the upper line starts late and the lower one ends early.
  const auto plain = build("textPlain", {30000});
  expect_line(as_pair(plain[0]).upper, 0.4, 0, 1, 0);
  expect_line(as_pair(plain[0]).lower, 0, 1, 0.6, 1);
  const auto full_width = build("textPlain");
  expect_line(as_pair(full_width[0]).upper, 0, 0, 1, 0);
  expect_line(as_pair(full_width[0]).lower, 0, 1, 1, 1);

  // 200000 is clamped to 0.5.
  const auto chevron = build("textChevron", {200000});
  // 200000 / 100000 would be 2, far below the frame; the clamp keeps the left end at mid-height.
  const auto& up = as_pair(chevron[0]).upper;
  ASSERT_EQ(up.size(), 3u);
  expect_segment(up[0], WarpSegmentKind::move, {0, 0.5});

  // A non-finite override takes the default of its index; a short list takes the rest from the defaults.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const std::vector<double>& overrides : std::vector<std::vector<double>>{{nan}, {}, {nan, nan}}) {
    const auto pour = build("textArchUpPour", overrides);
    // Both defaults show in this arc: 10800000 gives the start of 180, and 50000 halves the outer
    // radius, 0.5 * 0.5 = 0.25.
    expect_arc(as_pair(pour[0]).lower, {0.5, 0.5, 0.25, 0.25, 180, 180});
  }
  // Past the defaults the value is 0.
  const auto cascade = text_warp_build("textCascadeUp", {}, {});
  expect_line(as_pair((*cascade)[0]).upper, 0, 0.25, 1, 0);

  const std::vector<double> quarter_back{-5400000};
  const WarpAdjust angle{quarter_back, {}};
  EXPECT_EQ(angle.warp_adjust_angle(), 270);
}

TEST(TextWarpPresets, WavesShiftAndSwingInStep) {
  // Shift 0.1 (b = 0.2): the upper wave runs from 0 to 0.8, the lower from 0.2 to 1.
  const auto wave = build("textWave1", {12500, 10000});
  const auto& g = as_pair(wave[0]);
  ASSERT_EQ(g.upper.size(), 2u);
  ASSERT_EQ(g.lower.size(), 2u);
  // Control points lie this far either side of the baseline, about 0.417 for an amplitude of
  // 0.125. They leave the frame, but the curve reaches only about 0.289 of that distance, 0.120,
  // so it stays inside.
  const double e = 10 * 0.125 / 3;
  expect_segment(g.upper[0], WarpSegmentKind::move, {0, 0.125});
  expect_segment(g.upper[1], WarpSegmentKind::cubic, {0.8 / 3, 0.125 - e, 1.6 / 3, 0.125 + e, 0.8, 0.125});
  expect_segment(g.lower[0], WarpSegmentKind::move, {0.2, 0.875});
  // The upper curve moved by (0.2, 0.75), with the same swing, so the height between the guides
  // stays constant along the wave.
  expect_segment(g.lower[1], WarpSegmentKind::cubic, {0.2 + 0.8 / 3, 0.875 - e, 0.2 + 1.6 / 3, 0.875 + e, 1, 0.875});

  // A negative shift moves the other ends; phase -1 swings down first; two periods give two cubics.
  const auto wave4 = build("textWave4", {6250, -10000});
  const auto& w4 = as_pair(wave4[0]);
  ASSERT_EQ(w4.upper.size(), 3u);
  expect_segment(w4.upper[0], WarpSegmentKind::move, {0.2, 0.0625});
  // y grows downward, so a first control point greater than the baseline means the wave dips
  // first.
  EXPECT_GT(w4.upper[1].v[1], 0.0625);
  const double e4 = 10 * 0.0625 / 3;
  // The second period of the lower wave: a width of 0.8 over two periods gives 0.4 each, so this
  // cubic runs from x 0.4 to 0.8 with control points at thirds of that span.
  expect_segment(w4.lower.back(), WarpSegmentKind::cubic,
                 {0.4 + 0.4 / 3, 0.9375 + e4, 0.4 + 0.8 / 3, 0.9375 - e4, 0.8, 0.9375});
}

}  // namespace
}  // namespace quarvelin::geom
