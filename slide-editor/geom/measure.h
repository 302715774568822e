#pragma once
// Guide paths flattened into measured polylines: points with cumulative
// lengths, walked by distance (wrapping when closed) and offset sideways.
#include <cstdint>
#include <span>
#include <vector>

#include "slide-editor/geom/shape_geometry.h"

namespace quarvelin::geom {

enum class WarpSegmentKind : uint8_t { move, line, quadratic, cubic, arc };

// One segment of a guide path in unit coordinates ((0, 0) top left, (1, 1)
// bottom right of the text block). Data by kind:
//   move/line: v[0..1] end; quadratic: control, end; cubic: control 1,
//   control 2, end; arc: centre (cx, cy), radii (rx, ry), start and sweep in
//   degrees (positive sweep clockwise on screen).
struct WarpSegment {
  WarpSegmentKind kind = WarpSegmentKind::move;
  double v[6] = {};

  static WarpSegment move(double x, double y) { return {WarpSegmentKind::move, {x, y}}; }
  static WarpSegment line(double x, double y) { return {WarpSegmentKind::line, {x, y}}; }
  static WarpSegment quad(double cx, double cy, double x, double y) {
    return {WarpSegmentKind::quadratic, {cx, cy, x, y}};
  }
  static WarpSegment cubic(double x1, double y1, double x2, double y2, double x, double y) {
    return {WarpSegmentKind::cubic, {x1, y1, x2, y2, x, y}};
  }
  static WarpSegment arc(double cx, double cy, double rx, double ry, double start_deg, double sweep_deg) {
    return {WarpSegmentKind::arc, {cx, cy, rx, ry, start_deg, sweep_deg}};
  }
};

// Finite points, each more than kPolylineMinStep from its predecessor, at most
// kPolylineMaxPoints; lengths[i] is the distance walked to points[i].
struct MeasuredPolyline {
  std::vector<Point> points;
  std::vector<double> lengths;
  bool closed = false;
};

inline constexpr std::size_t kPolylineMaxPoints = 100'001;
// Points of one warp guide. A guide on any frame a slide can show needs a few hundred; past
// this the chords of a frame too large to draw grow longer, so the work stays bounded.
inline constexpr std::size_t kWarpGuideMaxPoints = 4097;
inline constexpr double kPolylineMinStep = 1e-9;
inline constexpr double kFlattenTolerance = 0.02;
inline constexpr double kWarpArcTolerance = 1e-5;

struct PointOnPath {
  Point point;
  Point tangent;  // unit vector
};

MeasuredPolyline polyline_measure(std::vector<Point> points, bool closed);
// The guide mapped into the rectangle (x0, y0)-(x1, y1), flattened and measured
// in at most kWarpGuideMaxPoints points; sub-paths are joined into one chain.
// Closed when the last arc turns fully.
MeasuredPolyline warp_path_measure(std::span<const WarpSegment> segments, double x0, double y0, double x1,
                                   double y1);
double polyline_total_length(const MeasuredPolyline& polyline);
// Open polylines continue past their ends along the end segments; closed ones wrap.
PointOnPath polyline_point_at(const MeasuredPolyline& polyline, double distance);
// A positive distance moves to the left of the direction of travel on screen.
MeasuredPolyline polyline_offset(const MeasuredPolyline& polyline, double distance);

}  // namespace quarvelin::geom
