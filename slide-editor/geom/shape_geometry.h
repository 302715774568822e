#pragma once
// The outline vocabulary of the geometry library: paths, handles, connection
// sites and text rectangles in f64 points of the shape's own frame (origin top
// left, y downward, angles growing clockwise on screen), the frame transforms,
// and the path-building primitives every preset builder shares.
#include <cstdint>
#include <span>
#include <vector>

#include "slide-editor/model/geometry.h"

namespace quarvelin::geom {

using model::PathFillMode;
using model::Xfrm;

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

enum class SegmentKind : uint8_t { move, line, quadratic, cubic, close };

// One path element; point slots the kind does not use carry no meaning.
//   move/line: p[0] = to; quadratic: p[0] control, p[1] to;
//   cubic: p[0], p[1] controls, p[2] to; close: none.
struct PathSegment {
  SegmentKind kind = SegmentKind::move;
  Point p[3] = {};

  static PathSegment move_to(Point to) { return {SegmentKind::move, {to, {}, {}}}; }
  static PathSegment line_to(Point to) { return {SegmentKind::line, {to, {}, {}}}; }
  static PathSegment quad_to(Point c, Point to) { return {SegmentKind::quadratic, {c, to, {}}}; }
  static PathSegment cubic_to(Point c1, Point c2, Point to) { return {SegmentKind::cubic, {c1, c2, to}}; }
  static PathSegment close() { return {SegmentKind::close, {}}; }
  // The point the segment ends on (its last used slot); nothing for close.
  Point end() const;
  bool operator==(const PathSegment&) const = default;
};

struct GeomPath {
  std::vector<PathSegment> segments;
  bool stroke = true;
  bool even_odd = false;
  PathFillMode fill = PathFillMode::norm;
};

// One adjust handle: position = origin + value * scale per axis.
struct AdjustHandle {
  double pos_x = 0, pos_y = 0;
  double origin_x = 0, origin_y = 0;
  double scale_x = 0, scale_y = 0;
  uint32_t adjust_index = 0;  // with both scales non-zero: this value along x, the next along y
  double min = 0, max = 0;
};

struct TextRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TextRect&) const = default;
};

struct ShapeGeometry {
  std::vector<GeomPath> paths;
  std::vector<AdjustHandle> handles;
  std::vector<Point> connection_sites;
  TextRect text_rect;
};

// x' = a*x + c*y + e, y' = b*x + d*y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // This transform applied after `first`.
  Affine after(const Affine& first) const;
  bool operator==(const Affine&) const = default;
};

// The inverse by the determinant: (d, -b, -c, a, c*f - d*e, b*e - a*f) / det. A singular
// transform gives non-finite numbers, which callers' finiteness tests reject.
Affine affine_inverse(const Affine& m);

// ---- frames ----
Affine xfrm_to_affine(const Xfrm& frame);
// Maps the child rectangle (x0, y0)-(x1, y1) onto the frame, then the frame's flips and rotation.
Affine xfrm_fit_affine(const Xfrm& frame, double x0, double y0, double x1, double y1);
bool xfrm_is_finite(const Xfrm& frame);

// ---- queries ----
std::vector<PathSegment> path_concat_segments(std::span<const GeomPath> paths);
bool geometry_all_paths_unfilled(std::span<const GeomPath> paths);
// Every point of every segment mapped by the transform.
void segments_transform(std::vector<PathSegment>& segments, const Affine& m);

// ---- building ----
// Arcs are cut into cubic Béziers within this many points of the true curve.
inline constexpr double kArcTolerance = 0.05;

class PathBuilder {
 public:
  std::vector<PathSegment> segments;
  Point current{};

  void move_to(Point p) { segments.push_back(PathSegment::move_to(p)); current = p; }
  void line_to(Point p) { segments.push_back(PathSegment::line_to(p)); current = p; }
  void quad_to(Point c, Point p) { segments.push_back(PathSegment::quad_to(c, p)); current = p; }
  void cubic_to(Point c1, Point c2, Point p) {
    segments.push_back(PathSegment::cubic_to(c1, c2, p));
    current = p;
  }
  void close() { segments.push_back(PathSegment::close()); }
  std::vector<PathSegment> take() { return std::move(segments); }
};

// Appends the elliptical arc as cubic segments only (the caller stands at its
// start). Angles in radians. Nothing for a zero sweep or non-finite input. A
// full turn ends exactly where it began.
void path_arc_append(std::vector<PathSegment>& segments, Point centre, double rx, double ry,
                     double start, double sweep, double tolerance = kArcTolerance);
// DrawingML arcTo with parametric angles in degrees.
void path_arc_to(PathBuilder& b, double wR, double hR, double st_ang, double sw_ang);
// arcTo with the angles taken as visual angles (the direction from the centre).
void path_arc_to_visual(PathBuilder& b, double wR, double hR, double st_ang, double sw_ang);
// An arc given by its centre: moves nothing, appends from the point at `start_deg`.
void path_arc_centered(PathBuilder& b, Point centre, double rx, double ry, double start_deg,
                       double sweep_deg);
void path_polygon(PathBuilder& b, std::span<const Point> points);
void path_polygon(PathBuilder& b, std::initializer_list<Point> points);
// A closed clockwise ellipse begun at its rightmost point.
void path_ellipse(PathBuilder& b, double cx, double cy, double rx, double ry);

enum class CornerKind : uint8_t { square = 0, rounded = 1, snipped = 2 };
struct Corner {
  CornerKind kind = CornerKind::square;
  double size = 0;
};
// Corners top-left, top-right, bottom-right, bottom-left; the outline runs clockwise.
std::vector<PathSegment> corner_rect_path(double w, double h, const Corner (&corners)[4]);
std::vector<PathSegment> rect_path(double w, double h);

// ---- results ----
GeomPath make_path(std::vector<PathSegment> segments, PathFillMode fill = PathFillMode::norm,
                   bool stroke = true, bool even_odd = false);
ShapeGeometry shape_geometry_single_path(std::vector<PathSegment> segments, TextRect text, double w,
                                         double h);
std::vector<Point> connection_sites_rect(double w, double h);
std::vector<Point> connection_sites_ellipse(double w, double h, int first, int end);
// code 0 leaves a point, 1 gives (a - x, y), 2 gives (y, b - x), 3 gives (y, x).
void points_reorient(std::span<Point> points, int code, double a, double b);
std::vector<Point> points_from_grid21600(std::span<const Point> points, double w, double h);

// ---- adjust values ----
// Override i, else catalogue default i, else 0; a non-finite value counts as 0.
double adjust_value(std::span<const double> overrides, std::span<const double> defaults, std::size_t i);

// The adjust values of one build: the caller's overrides over the catalogue defaults.
struct AdjustSource {
  std::span<const double> overrides;
  std::span<const double> defaults;
  double operator[](std::size_t i) const { return adjust_value(overrides, defaults, i); }
};

namespace detail {
// Test seam: called with the sweep (radians) of every arc appended. None by default.
using ArcSweepObserver = void (*)(double sweep);
void set_arc_sweep_observer(ArcSweepObserver observer);
}  // namespace detail

}  // namespace quarvelin::geom
