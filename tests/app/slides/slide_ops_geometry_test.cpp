// Edit geometry: lengths over a current frame, new pictures keeping their aspect ratio, and
// frames in pixels.
#include <gtest/gtest.h>

#include <limits>

#include "base/json.h"
#include "slides/slide_ops_geometry.h"

namespace pelnor::slides {
namespace {

using base::json::Json;

constexpr std::int64_t kW = 12192000;
constexpr std::int64_t kH = 6858000;

ShapeGeometryArgs args(std::optional<Json> x, std::optional<Json> y, std::optional<Json> w, std::optional<Json> h) {
  return {std::move(x), std::move(y), std::move(w), std::move(h)};
}

TEST(ShapeGeometryApply, KeepsWhatIsNotGivenAndChecksTheSize) {
  const ShapeFrameEmu current{10, 20, 30, 40};
  EXPECT_EQ(shape_geometry_apply(args(Json(100), {}, {}, {}), current, kW, kH).value(),
            (ShapeFrameEmu{100 * 9525, 20, 30, 40}));
  EXPECT_EQ(shape_geometry_apply(args({}, {}, Json("50%"), {}), current, kW, kH).value().cx, kW / 2);
  EXPECT_EQ(shape_geometry_apply(args({}, Json("50%"), {}, Json("1in")), current, kW, kH).value(),
            (ShapeFrameEmu{10, kH / 2, 30, 914400}));
  EXPECT_EQ(shape_geometry_apply(args({}, {}, {}, Json(0)), current, kW, kH).error(), "width and height must be positive.");
  EXPECT_EQ(shape_geometry_apply(args({}, {}, Json(-5), {}), current, kW, kH).error(), "width and height must be positive.");
  EXPECT_EQ(shape_geometry_apply(args({}, {}, Json("0%"), {}), current, kW, kH).error(), "width and height must be positive.");
  // The first failing length ends the call, in the order x, y, width, height.
  EXPECT_EQ(shape_geometry_apply(args({}, Json("2 furlongs"), Json(true), {}), current, kW, kH).error(),
            "y: unknown unit \"furlongs\"; use px, pt, in, cm, mm, emu or %.");
}

TEST(ShapeSizeKeepAspect, PlacesNewPictures) {
  const NaturalSize full_hd{1920 * 9525, 1080 * 9525};
  // Scaled by 2/3 in floating point, it fills the slide exactly.
  EXPECT_EQ(shape_size_keep_aspect({}, full_hd, kW, kH).value(), (ShapeFrameEmu{0, 0, kW, kH}));
  // A width of 5in keeps the aspect ratio and centres the picture.
  const std::int64_t cx = 5 * 914400;
  const std::int64_t cy = 1080 * 9525 * cx / (1920 * 9525);
  EXPECT_EQ(shape_size_keep_aspect(args({}, {}, Json("5in"), {}), full_hd, kW, kH).value(),
            (ShapeFrameEmu{(kW - cx) / 2, (kH - cy) / 2, cx, cy}));
  // Unknown size: half the slide, a quarter in from the corner.
  EXPECT_EQ(shape_size_keep_aspect({}, std::nullopt, kW, kH).value(), (ShapeFrameEmu{kW / 4, kH / 4, kW / 2, kH / 2}));
  // Integer divisions truncate toward zero.
  EXPECT_EQ(shape_size_keep_aspect(args({}, {}, Json("300emu"), {}), NaturalSize{1000, 500}, kW, kH).value().cy, 150);
  EXPECT_EQ(shape_size_keep_aspect(args({}, {}, {}, Json("150emu")), NaturalSize{1000, 500}, kW, kH).value().cx, 300);
  // A small picture keeps its natural size.
  EXPECT_EQ(shape_size_keep_aspect(args(Json(0), Json(0), {}, {}), NaturalSize{9525, 19050}, kW, kH).value(),
            (ShapeFrameEmu{0, 0, 9525, 19050}));
  EXPECT_EQ(shape_size_keep_aspect({}, NaturalSize{0, 0}, kW, kH).error(), "width and height must be positive.");
  EXPECT_EQ(shape_size_keep_aspect(args(Json("x"), {}, {}, {}), full_hd, kW, kH).error(),
            "x \"x\" is not a length; use a number of px or e.g. \"2in\", \"72pt\", \"3cm\", \"50%\".");
}

TEST(ShapeSizeKeepAspect, ProductsBeyondSixtyFourBitsAreExactThenSaturate) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // nh × cx overflows 64 bits, the quotient does not: computed exactly.
  const NaturalSize tall{4'000'000'000'000, 8'000'000'000'000};
  auto exact = shape_size_keep_aspect(args({}, {}, Json("4000000000000emu"), {}), tall, kW, kH).value();
  EXPECT_EQ(exact.cy, 8'000'000'000'000);
  // A quotient past the range saturates.
  const NaturalSize thin{1, kMax};
  EXPECT_EQ(shape_size_keep_aspect(args({}, {}, Json("10emu"), {}), thin, kW, kH).value().cy, kMax);
}

TEST(ShapeFramePx, OneDecimalHalvesAwayFromZero) {
  const Json px = shape_frame_px_json({0, 95250, 914400, 457200});
  EXPECT_EQ(base::json::write(px), R"({"height":48.0,"width":96.0,"x":0.0,"y":10.0})");
  EXPECT_EQ(shape_frame_text({0, 95250, 914400, 457200}), "x 0.0 y 10.0 w 96.0 h 48.0 px");
  EXPECT_EQ(shape_frame_text({1, 4763, -95250, -1}), "x 0.0 y 0.5 w -10.0 h 0.0 px");
  EXPECT_EQ(shape_frame_px_json({4763, 0, 0, 0})["x"].get<double>(), 0.5);
}

}  // namespace
}  // namespace pelnor::slides
