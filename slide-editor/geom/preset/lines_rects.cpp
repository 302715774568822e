// Lines, connectors and rectangles (catalogue categories "lines" and "rectangles").
#include "slide-editor/geom/preset/preset_common.h"
#include "slide-editor/geom/preset/presets.h"

namespace quarvelin::geom::detail {
namespace {

ShapeGeometry open_line(std::vector<PathSegment> segs, double w, double h) {
  ShapeGeometry g;
  g.paths.push_back(make_path(std::move(segs), PathFillMode::none));
  g.connection_sites = {{0, 0}, {w, h}};
  g.text_rect = {0, 0, w, h};
  return g;
}

ShapeGeometry straight_line(std::string_view, double w, double h, const AdjustSource&) {
  return open_line({PathSegment::move_to({0, 0}), PathSegment::line_to({w, h})}, w, h);
}

ShapeGeometry bent_connector2(std::string_view, double w, double h, const AdjustSource&) {
  return open_line({PathSegment::move_to({0, 0}), PathSegment::line_to({w, 0}), PathSegment::line_to({w, h})}, w,
                   h);
}

// bentConnector4 and 5 are drawn as bentConnector3 from their first value.
ShapeGeometry bent_connector3(std::string_view, double w, double h, const AdjustSource& adj) {
  const double x1 = w * adj[0] / 100000;
  ShapeGeometry g = open_line({PathSegment::move_to({0, 0}), PathSegment::line_to({x1, 0}),
                               PathSegment::line_to({x1, h}), PathSegment::line_to({w, h})},
                              w, h);
  g.handles.push_back(handle(x1, h / 2, 0, h / 2, w / 100000, 0, 0, -1000000, 1000000));
  return g;
}

ShapeGeometry curved_with(double adj1, double w, double h) {
  const double x2 = w * adj1 / 100000;
  return open_line({PathSegment::move_to({0, 0}), PathSegment::cubic_to({x2 / 2, 0}, {x2, h / 4}, {x2, h / 2}),
                    PathSegment::cubic_to({x2, 3 * h / 4}, {(x2 + w) / 2, h}, {w, h})},
                   w, h);
}

ShapeGeometry curved_connector3(std::string_view, double w, double h, const AdjustSource& adj) {
  return curved_with(adj[0], w, h);
}

ShapeGeometry curved_connector2(std::string_view, double w, double h, const AdjustSource&) {
  return curved_with(100000, w, h);
}

ShapeGeometry rect(std::string_view, double w, double h, const AdjustSource&) {
  return shape_geometry_single_path(rect_path(w, h), {0, 0, w, h}, w, h);
}

constexpr CornerKind S = CornerKind::square, R = CornerKind::rounded, N = CornerKind::snipped;

// Corner sizes of the rectangle family: each value pinned to 0..50000 of ss.
ShapeGeometry corner_rect(double w, double h, const Corner (&c)[4], TextRect text) {
  return shape_geometry_single_path(corner_rect_path(w, h, c), text, w, h);
}

double corner_size(double ss, double v) { return ss * pin(0, v, 50000) / 100000; }

ShapeGeometry round_rect(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double r = corner_size(ss, adj[0]);
  const Corner c[4] = {{R, r}, {R, r}, {R, r}, {R, r}};
  ShapeGeometry g = corner_rect(w, h, c, inset(w, h, 0.29289 * r));
  g.handles.push_back(handle(r, 0, 0, 0, ss / 100000, 0, 0, 0, 50000));
  return g;
}

ShapeGeometry snip1_rect(std::string_view, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double d = corner_size(ss, adj[0]);
  const Corner c[4] = {{S, 0}, {N, d}, {S, 0}, {S, 0}};
  ShapeGeometry g = corner_rect(w, h, c, {0, d / 2, w - d / 2, h});
  g.handles.push_back(handle(w - d, 0, w, 0, -ss / 100000, 0, 0, 0, 50000));
  return g;
}

ShapeGeometry round1_rect(std::string_view, double w, double h, const AdjustSource& adj) {
  const double r = corner_size(std::min(w, h), adj[0]);
  const Corner c[4] = {{S, 0}, {R, r}, {S, 0}, {S, 0}};
  return corner_rect(w, h, c, inset(w, h, 0.29289 * r));
}

ShapeGeometry two_value_rect(std::string_view name, double w, double h, const AdjustSource& adj) {
  const double ss = std::min(w, h);
  const double a = corner_size(ss, adj[0]), b = corner_size(ss, adj[1]);
  const double m = std::max(a, b);
  if (name == "snip2SameRect") {
    const Corner c[4] = {{N, a}, {N, a}, {N, b}, {N, b}};
    return corner_rect(w, h, c, inset(w, h, m / 2));
  }
  if (name == "snip2DiagRect") {
    const Corner c[4] = {{N, a}, {N, b}, {N, a}, {N, b}};
    return corner_rect(w, h, c, inset(w, h, m / 2));
  }
  if (name == "snipRoundRect") {
    const Corner c[4] = {{R, a}, {N, b}, {S, 0}, {S, 0}};
    return corner_rect(w, h, c, inset(w, h, m / 2));
  }
  if (name == "round2SameRect") {
    const Corner c[4] = {{R, a}, {R, a}, {R, b}, {R, b}};
    return corner_rect(w, h, c, inset(w, h, 0.29289 * m));
  }
  const Corner c[4] = {{R, a}, {R, b}, {R, a}, {R, b}};  // round2DiagRect
  return corner_rect(w, h, c, inset(w, h, 0.29289 * m));
}

ShapeGeometry line_inv(std::string_view, double w, double h, const AdjustSource&) {
  ShapeGeometry g;
  g.paths.push_back(make_path({PathSegment::move_to({0, h}), PathSegment::line_to({w, 0})}, PathFillMode::none));
  g.connection_sites = {{0, h}, {w, 0}};
  g.text_rect = {0, 0, w, h};
  return g;
}

constexpr PresetEntry kLinesRectsEntries[] = {
    {"line", straight_line},
    {"straightConnector1", straight_line},
    {"bentConnector2", bent_connector2},
    {"bentConnector3", bent_connector3},
    {"bentConnector4", bent_connector3},
    {"bentConnector5", bent_connector3},
    {"curvedConnector2", curved_connector2},
    {"curvedConnector3", curved_connector3},
    {"curvedConnector4", curved_connector3},
    {"curvedConnector5", curved_connector3},
    {"rect", rect},
    {"textBox", rect},
    {"roundRect", round_rect},
    {"snip1Rect", snip1_rect},
    {"snip2SameRect", two_value_rect},
    {"snip2DiagRect", two_value_rect},
    {"snipRoundRect", two_value_rect},
    {"round1Rect", round1_rect},
    {"round2SameRect", two_value_rect},
    {"round2DiagRect", two_value_rect},
    {"lineInv", line_inv},
};

}  // namespace

std::span<const PresetEntry> presets_lines_rects() { return kLinesRectsEntries; }

}  // namespace quarvelin::geom::detail
