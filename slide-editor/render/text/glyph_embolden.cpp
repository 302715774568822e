/*
 * Makes synthetic bold outlines by sending a Path through FreeType and back, and works out how
 * wide the bold pen of a face should be. glyph_outline_emboldened converts the path to points,
 * tags and contour ends, lets FreeType move the points in place, then rebuilds a path; a failure
 * on the way returns the input outline. glyph_embolden_width stands apart from that: it measures
 * ink area and edge length of sample outlines and derives a width, which the caller passes back in
 * as `width`.
 */
#include "slide-editor/render/text/glyph_embolden.h"

#include "slide-editor/render/outline.h"

#include <ft2build.h>
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace quarvelin::render {

namespace {

// Font units in FreeType's 26.6 fixed point.
constexpr double kFixed = 64;
constexpr std::size_t kMaxPoints = 32'000;  // FreeType counts points in a short

using geom::PathSegment;
using geom::SegmentKind;

// points and tags run in parallel, one tag per point. FT_Outline borrows these buffers, so they
// must not grow or go away while FreeType uses them.
struct Outline {
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> contours;  // index of each contour's last point
};

bool fixed(Point p, FT_Vector& out) {
  const double x = std::round(p.x * kFixed), y = std::round(p.y * kFixed);
  // Written as a negated test so that NaN fails too; the bound keeps the value inside a 32-bit
  // FT_Pos. A coordinate of 1.5 units becomes 96.
  if (!(std::abs(x) < 1e9 && std::abs(y) < 1e9)) return false;
  out = {static_cast<FT_Pos>(x), static_cast<FT_Pos>(y)};
  return true;
}

// Each subpath becomes a closed contour; a last point that repeats the first is dropped, as
// FreeType closes contours itself.
bool to_outline(const Path& path, Outline& o) {
  std::size_t first = 0;
  // `first` is the index where the current contour starts. With no points added since then this
  // does nothing, so a close followed by a move, or by the final call, adds no empty contour.
  const auto end_contour = [&] {
    if (o.points.size() > first + 1 && o.tags.back() == FT_CURVE_TAG_ON && o.points.back().x == o.points[first].x &&
        o.points.back().y == o.points[first].y) {
      o.points.pop_back();
      o.tags.pop_back();
    }
    if (o.points.size() > first) o.contours.push_back(static_cast<short>(o.points.size() - 1));
    first = o.points.size();
  };
  const auto add = [&](Point p, char tag) {
    FT_Vector v;
    if (!fixed(p, v)) return false;
    o.points.push_back(v);
    o.tags.push_back(tag);
    // Checked after the push, so exactly 32,000 points still pass, and the contour ends cast to
    // short stay in range.
    return o.points.size() <= kMaxPoints;
  };
  for (const auto& seg : path) {
    bool ok = true;
    switch (seg.kind) {
      case SegmentKind::move:
        end_contour();
        ok = add(seg.p[0], FT_CURVE_TAG_ON);
        break;
      case SegmentKind::line: ok = add(seg.p[0], FT_CURVE_TAG_ON); break;
      case SegmentKind::quadratic:
        // A curve needs a start point in its own contour. One at the very start or right after a
        // close fails the whole conversion, and the glyph keeps its plain outline.
        ok = o.points.size() > first && add(seg.p[0], FT_CURVE_TAG_CONIC) && add(seg.p[1], FT_CURVE_TAG_ON);
        break;
      case SegmentKind::cubic:
        ok = o.points.size() > first && add(seg.p[0], FT_CURVE_TAG_CUBIC) && add(seg.p[1], FT_CURVE_TAG_CUBIC) &&
             add(seg.p[2], FT_CURVE_TAG_ON);
        break;
      case SegmentKind::close: end_contour(); break;
    }
    if (!ok) return false;
  }
  end_contour();
  return !o.contours.empty();
}

Path from_outline(const Outline& o, FT_Pos shift) {
  const auto point = [&](std::size_t i) {
    return Point{static_cast<double>(o.points[i].x - shift) / kFixed,
                 static_cast<double>(o.points[i].y - shift) / kFixed};
  };
  Path out;
  out.reserve(o.points.size() + 2 * o.contours.size());
  std::size_t first = 0;
  for (const short last_index : o.contours) {
    const auto last = static_cast<std::size_t>(last_index);
    out.push_back(PathSegment::move_to(point(first)));
    // Past the last point, the contour comes back to its first.
    const auto at = [&](std::size_t i) { return i > last ? first : i; };
    // The loop runs one index past the last point, which `at` maps back to the first. Four
    // on-curve points 0 to 3 give lines to 1, 2, 3 and 0. A contour that ends on control points
    // closes with a curve to the first point, and the larger step then ends the loop.
    for (std::size_t i = first + 1; i <= last + 1;) {
      const std::size_t k = at(i);
      if (o.tags[k] == FT_CURVE_TAG_CONIC) {
        out.push_back(PathSegment::quad_to(point(k), point(at(i + 1))));
        i += 2;
      } else if (o.tags[k] == FT_CURVE_TAG_CUBIC) {
        out.push_back(PathSegment::cubic_to(point(k), point(at(i + 1)), point(at(i + 2))));
        i += 3;
      } else {
        out.push_back(PathSegment::line_to(point(k)));
        ++i;
      }
    }
    out.push_back(PathSegment::close());
    first = last + 1;
  }
  return out;
}

}  // namespace

Path glyph_outline_emboldened(const Path& outline, double width) {
  // The negated comparisons also turn away a NaN width.
  if (!(width > 0) || !(width * kFixed < 1e7)) return outline;
  Outline o;
  if (!to_outline(outline, o)) return outline;
  FT_Outline ft{};
  ft.n_contours = static_cast<decltype(ft.n_contours)>(o.contours.size());
  ft.n_points = static_cast<decltype(ft.n_points)>(o.points.size());
  ft.points = o.points.data();
  ft.tags = reinterpret_cast<decltype(ft.tags)>(o.tags.data());
  ft.contours = reinterpret_cast<decltype(ft.contours)>(o.contours.data());
  const auto strength = static_cast<FT_Pos>(std::lround(width * kFixed));
  // The points move in place, so `o` holds the grown outline afterwards. A width of 10 units is a
  // strength of 640, and 320 is then taken off both axes, which is 5 units.
  if (FT_Outline_EmboldenXY(&ft, strength, strength) != 0) return outline;
  // FreeType grows the outline towards +x and +y only; half the strength back centres it.
  return from_outline(o, strength / 2);
}

double glyph_embolden_width(std::span<const Path> sample, double units_per_em, double ink_gain) {
  const double em = std::max(units_per_em, 1.0);
  double area = 0, length = 0;
  for (const Path& outline : sample) {
    // Contours of either turn: the net of the signed areas is the ink (counters count out).
    double twice = 0;
    Point start{}, last{};
    bool open = false;
    // The area formula needs a closed polygon, so the edge back to the start is added even where
    // the path leaves it out. The flag makes a second close harmless.
    const auto close = [&] {
      if (!open) return;
      twice += last.x * start.y - start.x * last.y;
      length += std::hypot(start.x - last.x, start.y - last.y);
      open = false;
    };
    for (const auto& seg : flatten_path(outline, em / 1000)) {
      if (seg.kind == SegmentKind::close) {
        close();
        continue;
      }
      const Point p = seg.end();
      if (seg.kind == SegmentKind::move) {
        close();
        start = last = p;
        open = true;
        continue;
      }
      // The cross products of successive points add up to twice the signed area. A 100 by 100
      // square gives 20000, so area 10000 and length 400; with a gain of 0.5 the pen is 2 x 0.5 x
      // 10000 / 400 = 25 units, inside the 20 to 60 allowed for an em of 1000.
      twice += last.x * p.y - p.x * last.y;
      length += std::hypot(p.x - last.x, p.y - last.y);
      last = p;
    }
    close();
    // The sign is dropped per outline, after its counters have been subtracted, so glyphs drawn in
    // opposite turns do not cancel each other.
    area += std::abs(twice) / 2;
  }
  if (!(area > 0 && length > 0) || !std::isfinite(area / length)) return 0.04 * em;
  return std::clamp(2 * ink_gain * area / length, 0.02 * em, 0.06 * em);
}

}  // namespace quarvelin::render
