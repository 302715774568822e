#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "slide-editor/render/canvas.h"
#include "slide-editor/render/tests/support/render_fixtures.h"

namespace quarvelin::render {
namespace coverage_reuse_test {

using geom::PathSegment;
using testing::Pixel;
using testing::describe;
using testing::pixel_at;

// A ring of radius 5 about (0, 0) with a hole of radius 2, as a glyph outline would be.
Path ring_path() {
  Path out;
  for (const auto& [r, turn] : {std::pair{5.0, 1.0}, std::pair{2.0, -1.0}}) {
    constexpr double kQuarter = 1.5707963267948966;
    const double k = 0.5522847498 * r;
    out.push_back(PathSegment::move_to({r, 0}));
    for (int i = 0; i < 4; ++i) {
      const double a0 = turn * kQuarter * i, a1 = turn * kQuarter * (i + 1);
      const Point p0{r * std::cos(a0), r * std::sin(a0)}, p1{r * std::cos(a1), r * std::sin(a1)};
      const Point c0{p0.x - turn * k * std::sin(a0), p0.y + turn * k * std::cos(a0)};
      const Point c1{p1.x + turn * k * std::sin(a1), p1.y - turn * k * std::cos(a1)};
      out.push_back(PathSegment::cubic_to(c0, c1, p1));
    }
    out.push_back(PathSegment::close());
  }
  return out;
}

// The canvas after filling the path at each origin, by fill_path or reusing its coverage.
CanvasPixels drawn(const Path& path, std::initializer_list<Point> origins, bool reuse, const Paint& paint = PaintColor{},
                   double scale = 1, FillRule rule = FillRule::non_zero) {
  RenderCanvas canvas(64, 24);
  canvas.set_paint(paint);
  canvas_set_fill_rule(canvas, rule);
  for (const Point o : origins) {
    canvas_set_transform(canvas, Affine{scale, 0, 0, scale, o.x, o.y});
    if (reuse) {
      canvas.fill_path_reusing_coverage(path, 7);
    } else {
      canvas_fill_path(canvas, path);
    }
  }
  return canvas.finish();
}

struct Difference {
  int largest = 0;
  long alpha_sum_a = 0, alpha_sum_b = 0;
};
Difference compare(const CanvasPixels& a, const CanvasPixels& b) {
  Difference d;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) {
    d.largest = std::max(d.largest, std::abs(int{a.rgba[i]} - int{b.rgba[i]}));
    if (i % 4 == 3) {
      d.alpha_sum_a += a.rgba[i];
      d.alpha_sum_b += b.rgba[i];
    }
  }
  return d;
}

TEST(CanvasCoverageReuse, LandsWithinAnEighthOfAPixelAndMovesByWholePixelsUnchanged) {
  const Path ring = ring_path();
  for (const Point o : {Point{10.3, 11.6}, Point{10.9, 11.05}, Point{10.0, 12.0}, Point{10.62, 11.37}}) {
    // Against the exact fill: the same ink, moved by at most an eighth of a pixel each way.
    const Difference exact = compare(drawn(ring, {o}, true), drawn(ring, {o}, false));
    EXPECT_LE(exact.largest, 64 + 17 + 1) << o.x << "," << o.y;
    EXPECT_NEAR(exact.alpha_sum_a, exact.alpha_sum_b, exact.alpha_sum_b * 0.02) << o.x << "," << o.y;
    // Against the fill at the quarter pixel it stands for: exact areas against sampled rows.
    const Point snapped{std::round(o.x * 4) / 4, std::round(o.y * 4) / 4};
    EXPECT_LE(compare(drawn(ring, {o}, true), drawn(ring, {snapped}, false)).largest, 2 * 17 + 1)
        << o.x << "," << o.y;
  }
  // A copy 30 pixels on, at the same phase, is the same pixels 30 columns on.
  const auto both = drawn(ring_path(), {Point{10.3, 11.6}, Point{40.3, 11.6}}, true);
  for (std::uint32_t y = 0; y < 24; ++y) {
    for (std::uint32_t x = 0; x < 30; ++x) ASSERT_EQ(pixel_at(both, x, y), pixel_at(both, x + 30, y)) << x << "," << y;
  }
}

TEST(CanvasCoverageReuse, FillsExactlyWhereAMaskWouldNotServe) {
  GradientPaint gradient;
  gradient.start = {-5, 0};
  gradient.end = {5, 0};
  gradient.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
  struct Case {
    const char* name;
    Paint paint;
    double scale;
    FillRule rule = FillRule::non_zero;
  };
  const Case cases[] = {
      {"a gradient paint", gradient, 1},
      {"a path larger than a mask", PaintColor{}, 40},
      {"the even-odd rule", PaintColor{}, 1, FillRule::even_odd},
  };
  for (const auto& c : cases) {
    const auto reused = drawn(ring_path(), {Point{20.3, 12.4}}, true, c.paint, c.scale, c.rule);
    EXPECT_EQ(reused.rgba, drawn(ring_path(), {Point{20.3, 12.4}}, false, c.paint, c.scale, c.rule).rgba) << c.name;
  }
}

TEST(CanvasCoverageReuse, KeepsTheClipThePaintsAlphaTheLogAndAnOpenBlursReach) {
  CanvasLog log;
  RenderCanvas canvas(64, 24, &log);
  // Clipped to the left half of the ring, at half alpha.
  canvas_push_clip_layer(canvas, rect_path(0, 0, 10, 24));
  canvas_set_solid_paint(canvas, {0, 0, 0, 0.5f});
  canvas_set_transform(canvas, Affine{1, 0, 0, 1, 10, 12});
  canvas.fill_path_reusing_coverage(ring_path(), 7);
  canvas_pop_layer(canvas);
  // Blurred: the blur sees the ink and spreads it beyond the ring.
  canvas_push_layer(canvas, {.filter = blur_filter_new(2)});
  canvas_set_solid_paint(canvas, {0, 0, 1, 1});
  canvas_set_transform(canvas, Affine{1, 0, 0, 1, 45, 12});
  canvas.fill_path_reusing_coverage(ring_path(), 7);
  canvas_pop_layer(canvas);
  const auto pixels = canvas.finish();

  const Pixel left = pixel_at(pixels, 6, 12), right = pixel_at(pixels, 14, 12);
  EXPECT_NEAR(left.a, 128, 2) << describe(left);
  EXPECT_EQ(right.a, 0) << describe(right);
  const Pixel spread = pixel_at(pixels, 52, 12), far = pixel_at(pixels, 60, 12);
  EXPECT_GT(spread.a, 0) << describe(spread);
  EXPECT_EQ(far.a, 0) << describe(far);
  // Each reuse is logged once, as the fill it stands for.
  int fills = 0;
  for (const auto& op : log) {
    if (op.kind == CanvasOp::Kind::fill_path) {
      ++fills;
      EXPECT_EQ(op.path.size(), ring_path().size());
    }
  }
  EXPECT_EQ(fills, 2);
}

}  // namespace coverage_reuse_test
}  // namespace quarvelin::render
