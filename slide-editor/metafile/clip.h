#pragma once
// Clip arithmetic of playback: rectangle clips (combine, subtract, intersect; at most 64
// rectangles) and the convex polygon clip that commands are cut to.
#include <optional>
#include <span>
#include <vector>

#include "slide-editor/metafile/drawing.h"

namespace quarvelin::metafile {

// Region modes of the clip records.
enum RegionMode : std::uint32_t { kRgnAnd = 1, kRgnOr = 2, kRgnXor = 3, kRgnDiff = 4, kRgnCopy = 5 };

// The rectangle ordered on both axes when it is finite with both sides above 1e-6.
std::optional<ClipRect> clip_rect_valid(const ClipRect& r);
// The intersection of two rectangles (NaN sides ignored) when it has both sides above 1e-6.
std::optional<ClipRect> clip_rect_intersection(const ClipRect& q, const ClipRect& r);

std::vector<ClipRect> clip_rects_from(std::span<const ClipRect> raw);
std::vector<ClipRect> clip_rects_intersect_rect(std::span<const ClipRect> list, const ClipRect& r);
// `list` minus every cutter in turn; stops at the first 64 rectangles produced.
std::vector<ClipRect> clip_rects_subtract(std::span<const ClipRect> list, std::span<const ClipRect> cutters);
std::vector<ClipRect> clip_rect_minus_rects(const ClipRect& r, std::span<const ClipRect> cutters);

ClipRegion clip_region_combine(const ClipRegion& current, std::span<const ClipRect> rects, std::uint32_t mode,
                               const std::optional<ClipRect>& bounds);
ClipRegion clip_region_exclude_rect(const ClipRegion& current, const ClipRect& r, const std::optional<ClipRect>& bounds);
ClipRegion clip_region_intersect_rect(const ClipRegion& current, const ClipRect& r);

// ---- Convex polygon clip ----

// Unbounded (none) or a point list; fewer than 3 points shows nothing.
using ClipPolygon = std::vector<PointD>;

struct Subpath {
  std::vector<PointD> points;
  bool closed = false;
};

// Counter-clockwise (y up) convex polygon without repeats or collinear vertices, or none.
std::optional<ClipPolygon> convex_polygon_from_points(std::span<const PointD> points);
ClipPolygon rect_to_polygon(double x0, double y0, double x1, double y1);
// Cubics become 16 points each; subpaths under 2 points are dropped.
std::vector<Subpath> flatten_path(std::span<const PathElement> path);
// Over every point, control points included; NaN ignored; none without points.
std::optional<ClipRect> path_bounds(std::span<const PathElement> path);
bool rect_in_convex_polygon(const ClipRect& r, std::span<const PointD> polygon);
std::vector<PointD> clip_polygon_to_convex(std::span<const PointD> subject, std::span<const PointD> polygon);
Path clip_subpaths_to_polygon(std::span<const Subpath> subpaths, std::span<const PointD> polygon);
Path clip_polyline_to_polygon(std::span<const Subpath> subpaths, std::span<const PointD> polygon);
// What clipping to a polygon does with a path: drops it (no points, or none of its box meets the
// polygon's), keeps it whole (its box lies inside), or cuts it.
enum class PolygonClipFit { drop, keep, cut };
PolygonClipFit polygon_clip_fit(std::span<const PathElement> path, std::span<const PointD> polygon);
// 0, 1 or 2 commands: the parts of the command inside the polygon.
std::vector<DrawCommand> clip_command_to_polygon(DrawCommand command, std::span<const PointD> polygon);

}  // namespace quarvelin::metafile
