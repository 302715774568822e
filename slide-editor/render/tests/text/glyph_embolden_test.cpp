#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "slide-editor/render/canvas.h"
#include "slide-editor/render/tests/support/render_fixtures.h"
#include "slide-editor/render/text/glyph_embolden.h"

namespace quarvelin::render {
namespace {

using geom::PathSegment;
using geom::SegmentKind;

// The rectangle as a contour turning either way, as outer contours of either kind of font do.
void add_rect(Path& out, double x0, double y0, double x1, double y1, bool clockwise) {
  out.push_back(PathSegment::move_to({x0, y0}));
  if (clockwise) {
    out.push_back(PathSegment::line_to({x1, y0}));
    out.push_back(PathSegment::line_to({x1, y1}));
    out.push_back(PathSegment::line_to({x0, y1}));
  } else {
    out.push_back(PathSegment::line_to({x0, y1}));
    out.push_back(PathSegment::line_to({x1, y1}));
    out.push_back(PathSegment::line_to({x1, y0}));
  }
  out.push_back(PathSegment::close());
}

// An "o" of 600 units: a curved outer contour and its counter, turning the other way.
Path ring(bool clockwise_outer, bool cubic) {
  Path out;
  for (const auto& [r, outer] : {std::pair{300.0, true}, std::pair{150.0, false}}) {
    const double turn = outer == clockwise_outer ? 1.0 : -1.0;
    constexpr double kQuarter = 1.5707963267948966;
    out.push_back(PathSegment::move_to({500 + r, 500}));
    for (int i = 0; i < 4; ++i) {
      const double a0 = turn * kQuarter * i, a1 = turn * kQuarter * (i + 1);
      const Point p0{500 + r * std::cos(a0), 500 + r * std::sin(a0)};
      const Point p1{500 + r * std::cos(a1), 500 + r * std::sin(a1)};
      if (cubic) {
        const double k = 0.5522847498 * r;
        out.push_back(PathSegment::cubic_to({p0.x - turn * k * std::sin(a0), p0.y + turn * k * std::cos(a0)},
                                            {p1.x + turn * k * std::sin(a1), p1.y - turn * k * std::cos(a1)}, p1));
      } else {
        const double am = (a0 + a1) / 2, rc = r / std::cos(kQuarter / 2);
        out.push_back(PathSegment::quad_to({500 + rc * std::cos(am), 500 + rc * std::sin(am)}, p1));
      }
    }
    out.push_back(PathSegment::close());
  }
  return out;
}

std::array<double, 4> extent(const Path& path) {
  std::array<double, 4> box{1e300, 1e300, -1e300, -1e300};
  for (const auto& seg : path) {
    const int points = seg.kind == SegmentKind::close       ? 0
                       : seg.kind == SegmentKind::cubic     ? 3
                       : seg.kind == SegmentKind::quadratic ? 2
                                                            : 1;
    for (int i = 0; i < points; ++i) {
      const Point p = seg.p[static_cast<std::size_t>(i)];
      box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x), std::max(box[3], p.y)};
    }
  }
  return box;
}

// The path at 1/10 scale on a 100 x 100 canvas: filled, or filled and stroked by a round pen.
CanvasPixels drawn(const Path& path, double pen = 0) {
  RenderCanvas canvas(100, 100);
  canvas_set_transform(canvas, Affine{0.1, 0, 0, 0.1, 0.3, 0.2});
  canvas_set_solid_paint(canvas, {0, 0, 0, 1});
  canvas_fill_path(canvas, path);
  if (pen > 0) {
    canvas_set_stroke(canvas, {.width = pen, .join = LineJoin::round, .start_cap = LineCap::round,
                               .end_cap = LineCap::round});
    canvas_stroke_path(canvas, path);
  }
  return canvas.finish();
}

long ink(const CanvasPixels& p) {
  long sum = 0;
  for (std::size_t i = 3; i < p.rgba.size(); i += 4) sum += p.rgba[i];
  return sum;
}

TEST(GlyphEmbolden, GrowsEveryContourOutwardsAsARoundPenWould) {
  struct Case {
    const char* name;
    Path path;
  };
  Path cw, ccw;
  add_rect(cw, 200, 100, 500, 800, true);
  add_rect(ccw, 200, 100, 500, 800, false);
  const Case cases[] = {
      {"a clockwise box", cw},
      {"an anticlockwise box", ccw},
      {"a ring of cubics", ring(true, true)},
      {"the ring turned", ring(false, true)},
      {"a ring of quadratics", ring(true, false)},
  };
  constexpr double kPen = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Path bold = glyph_outline_emboldened(c.path, kPen);
    const auto before = extent(c.path), after = extent(bold);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(after[i], before[i] + (i < 2 ? -kPen / 2 : kPen / 2), 1.0) << i;
    // Against the fill with the pen stroked along it: the same ink, to within the corners.
    const CanvasPixels emboldened = drawn(bold), stroked = drawn(c.path, kPen);
    EXPECT_NEAR(static_cast<double>(ink(emboldened)), static_cast<double>(ink(stroked)), ink(stroked) * 0.01);
    int largest = 0;
    for (std::size_t i = 0; i < stroked.rgba.size(); ++i) {
      largest = std::max(largest, std::abs(int{emboldened.rgba[i]} - int{stroked.rgba[i]}));
    }
    EXPECT_LE(largest, 160);  // a box's corner pixel, mitred against rounded by a pen 2 pixels round
    EXPECT_GT(ink(emboldened), ink(drawn(c.path)) * 1.05);
  }
  // The counter closes in by half the pen: its lowest row of pixels (units 638 to 648, the edge
  // at 650) is covered once bold (the edge at 630).
  EXPECT_EQ(testing::pixel_at(drawn(ring(true, true)), 50, 64).a, 0);
  EXPECT_EQ(testing::pixel_at(drawn(glyph_outline_emboldened(ring(true, true), kPen)), 50, 64).a, 255);
}

TEST(GlyphEmbolden, LeavesWhatItCannotMoveAsItIs) {
  Path flat;  // no area to grow
  flat.push_back(PathSegment::move_to({0, 0}));
  flat.push_back(PathSegment::line_to({100, 0}));
  flat.push_back(PathSegment::close());
  Path huge;
  add_rect(huge, 0, 0, 1e12, 1e12, true);
  const Path box = ring(true, true);
  EXPECT_EQ(glyph_outline_emboldened(Path{}, 40), Path{});
  EXPECT_EQ(glyph_outline_emboldened(box, 0), box);
  EXPECT_EQ(glyph_outline_emboldened(box, std::nan("")), box);
  EXPECT_EQ(glyph_outline_emboldened(huge, 40), huge);
  EXPECT_EQ(glyph_outline_emboldened(flat, 40), flat);
  // More points than an outline can hold.
  Path many;
  many.push_back(PathSegment::move_to({0, 0}));
  for (int i = 0; i < 40'000; ++i) {
    many.push_back(PathSegment::line_to({std::cos(i * 1e-4) * 500, std::sin(i * 1e-4) * 500}));
  }
  many.push_back(PathSegment::close());
  EXPECT_EQ(glyph_outline_emboldened(many, 40), many);
}

}  // namespace
}  // namespace quarvelin::render
