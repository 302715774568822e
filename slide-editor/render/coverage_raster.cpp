#include "slide-editor/render/coverage_raster.h"

#include <algorithm>
#include <cmath>

namespace quarvelin::render {

namespace {

// Signed cell areas, one spare column on the right; rows of `stride` cells.
class AreaGrid {
 public:
  AreaGrid(int width, int height)
      : width_(width), height_(height), stride_(width + 2), cells_(static_cast<std::size_t>(stride_) * height, 0.0f) {}

  // Adds the line's signed area, clipped to the grid (downward lines count positive).
  void line(Point p0, Point p1) {
    // A line all but level adds no area worth a cell, and its slope would not be finite.
    if (!(std::abs(p1.y - p0.y) > 1e-9)) return;
    float dir = 1;
    if (p0.y > p1.y) {
      std::swap(p0, p1);
      dir = -1;
    }
    const double dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    const double top = std::max(p0.y, 0.0), bottom = std::min(p1.y, static_cast<double>(height_));
    // Positions beyond the sides are held at them: the area left of the grid still counts in
    // its first column, and nothing is written outside it.
    const auto inside = [&](double x) { return std::clamp(x, 0.0, static_cast<double>(width_)); };
    double x = p0.x + (top - p0.y) * dxdy;
    for (int row = static_cast<int>(std::floor(top)); row < height_ && row < bottom; ++row) {
      const double dy = std::min(row + 1.0, bottom) - std::max(static_cast<double>(row), top);
      const double x_next = x + dxdy * dy;
      add_span(row, inside(x), inside(x_next), static_cast<float>(dy) * dir);
      x = x_next;
    }
  }

  std::vector<std::uint8_t> coverage() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width_) * height_);
    for (int row = 0; row < height_; ++row) {
      const float* cells = &cells_[static_cast<std::size_t>(row) * stride_];
      std::uint8_t* bytes = &out[static_cast<std::size_t>(row) * width_];
      float sum = 0;
      for (int i = 0; i < width_; ++i) {
        sum += cells[i];
        // Rounded half away from zero as lround does: the float's value plus a half is exact
        // in double, so truncating it rounds the same, without a library call per cell.
        const double v = static_cast<double>(std::min(std::abs(sum), 1.0f) * 255.0f) + 0.5;
        bytes[i] = v >= 0 ? static_cast<std::uint8_t>(v) : std::uint8_t{0};  // NaN gives 0
      }
    }
    return out;
  }

 private:
  // One row's share of a line: it goes from x0 to x1 while descending d (signed) in the row.
  void add_span(int row, double xa, double xb, float d) {
    float* cells = &cells_[static_cast<std::size_t>(row) * stride_];
    const double x0 = std::min(xa, xb), x1 = std::max(xa, xb);
    const double x0_floor = std::floor(x0), x1_ceil = std::ceil(x1);
    const int i0 = static_cast<int>(x0_floor), i1 = static_cast<int>(x1_ceil);
    if (i1 <= i0 + 1) {
      // Within one column: the area right of the line's mid x stays in the next cell.
      const auto mid = static_cast<float>(0.5 * (xa + xb) - x0_floor);
      cells[i0] += d - d * mid;
      cells[i0 + 1] += d * mid;
      return;
    }
    // Across columns: the trapezoid's area per column, at 1 / (x1 - x0) of the height per unit of x.
    const double s = 1.0 / (x1 - x0);
    const double f0 = x0 - x0_floor, f1 = x1 - x1_ceil + 1;
    const double a0 = 0.5 * s * (1 - f0) * (1 - f0), am = 0.5 * s * f1 * f1;
    cells[i0] += static_cast<float>(d * a0);
    if (i1 == i0 + 2) {
      cells[i0 + 1] += static_cast<float>(d * (1 - a0 - am));
    } else {
      const double a1 = s * (1.5 - f0);
      cells[i0 + 1] += static_cast<float>(d * (a1 - a0));
      for (int i = i0 + 2; i < i1 - 1; ++i) cells[i] += static_cast<float>(d * s);
      const double a2 = a1 + (i1 - i0 - 3) * s;
      cells[i1 - 1] += static_cast<float>(d * (1 - a2 - am));
    }
    cells[i1] += static_cast<float>(d * am);
  }

  int width_, height_, stride_;
  std::vector<float> cells_;
};

// Pieces for a curve whose control polygon bends by `bend` (the largest second difference):
// a chord over 1/n of the curve strays at most bend x k / n^2 from it.
int curve_pieces(double bend, double k) {
  const double n = std::ceil(std::sqrt(bend * k / kCoverageFlatness));
  return std::isfinite(n) ? std::clamp(static_cast<int>(n), 1, 100) : 1;
}

double point_distance(Point a) { return std::hypot(a.x, a.y); }

}  // namespace

std::vector<std::uint8_t> coverage_raster(const Path& path, const Affine& m, int width, int height) {
  AreaGrid grid(width, height);
  Point start{}, current{};
  bool open = false;
  const auto line_to = [&](Point p) {
    grid.line(current, p);
    current = p;
  };
  const auto close = [&] {
    if (open) line_to(start);
  };
  for (const auto& seg : path) {
    switch (seg.kind) {
      case geom::SegmentKind::move:
        close();
        start = current = m.apply(seg.p[0]);
        open = true;
        break;
      case geom::SegmentKind::line:
        if (!open) {
          start = current = m.apply(seg.p[0]);
          open = true;
        } else {
          line_to(m.apply(seg.p[0]));
        }
        break;
      case geom::SegmentKind::quadratic: {
        const Point c = m.apply(seg.p[0]), p = m.apply(seg.p[1]);
        if (!open) {
          start = current = p;
          open = true;
          break;
        }
        const Point p0 = current;
        const int n = curve_pieces(point_distance({p0.x - 2 * c.x + p.x, p0.y - 2 * c.y + p.y}), 0.25);
        for (int i = 1; i <= n; ++i) {
          const double t = static_cast<double>(i) / n, u = 1 - t;
          line_to(i == n ? p : Point{u * u * p0.x + 2 * u * t * c.x + t * t * p.x, u * u * p0.y + 2 * u * t * c.y + t * t * p.y});
        }
        break;
      }
      case geom::SegmentKind::cubic: {
        const Point c1 = m.apply(seg.p[0]), c2 = m.apply(seg.p[1]), p = m.apply(seg.p[2]);
        if (!open) {
          start = current = p;
          open = true;
          break;
        }
        const Point p0 = current;
        const double bend = std::max(point_distance({p0.x - 2 * c1.x + c2.x, p0.y - 2 * c1.y + c2.y}),
                                     point_distance({c1.x - 2 * c2.x + p.x, c1.y - 2 * c2.y + p.y}));
        const int n = curve_pieces(bend, 0.75);
        for (int i = 1; i <= n; ++i) {
          const double t = static_cast<double>(i) / n, u = 1 - t;
          const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
          line_to(i == n ? p
                         : Point{b0 * p0.x + b1 * c1.x + b2 * c2.x + b3 * p.x,
                                 b0 * p0.y + b1 * c1.y + b2 * c2.y + b3 * p.y});
        }
        break;
      }
      case geom::SegmentKind::close:
        close();
        current = start;
        break;
    }
  }
  close();
  return grid.coverage();
}

}  // namespace quarvelin::render
