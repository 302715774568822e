// The markers of line, scatter and area series, by their symbol.
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "slide-editor/render/chart/chart_scene.h"

namespace quarvelin::render::chart_draw {

// A marker of the named symbol (circle, square, diamond, triangle, x, cross, plus, star, dash,
// dot) centred on the point, radius r; none draws nothing, an unknown name a circle.
Path chart_marker_path(std::string_view symbol, Point c, double r) {
  using geom::PathSegment;
  const auto polygon = [&](std::initializer_list<Point> offsets) {
    Path path;
    for (const Point& o : offsets) {
      const Point p{c.x + o.x * r, c.y + o.y * r};
      path.push_back(path.empty() ? PathSegment::move_to(p) : PathSegment::line_to(p));
    }
    path.push_back(PathSegment::close());
    return path;
  };
  if (symbol == "none") return {};
  if (symbol == "square") return polygon({{-0.9, -0.9}, {0.9, -0.9}, {0.9, 0.9}, {-0.9, 0.9}});
  if (symbol == "diamond") return polygon({{0, -1.2}, {1.2, 0}, {0, 1.2}, {-1.2, 0}});
  if (symbol == "triangle") return polygon({{0, -1.2}, {1.1, 0.8}, {-1.1, 0.8}});
  if (symbol == "dash") return polygon({{-1, -0.25}, {1, -0.25}, {1, 0.25}, {-1, 0.25}});
  if (symbol == "dot") return chart_circle_path(c, 0.5 * r);
  if (symbol == "x" || symbol == "cross" || symbol == "plus" || symbol == "star") {
    // Two bars a third of the width thick, turned by 45 degrees for x and cross.
    const double t = 0.3;
    Path bars = polygon({{-1, -t}, {1, -t}, {1, t}, {-1, t}});
    const Path other = polygon({{-t, -1}, {t, -1}, {t, 1}, {-t, 1}});
    bars.insert(bars.end(), other.begin(), other.end());
    if (symbol == "plus") return bars;
    const double k = std::sqrt(0.5);
    for (auto& seg : bars) {
      for (auto& p : seg.p) {
        const double dx = p.x - c.x, dy = p.y - c.y;
        p = {c.x + k * (dx - dy), c.y + k * (dx + dy)};
      }
    }
    return bars;
  }
  return chart_circle_path(c, r);
}

}  // namespace quarvelin::render::chart_draw
