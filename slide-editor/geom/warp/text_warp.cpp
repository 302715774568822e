/*
 * Bends text in three steps that have to run in order. Preparing builds the guides of a named warp
 * and measures them inside a rectangle; applying shares the lines out over those guides and works
 * out one placement per line; mapping then moves single outline points through the placement of
 * their line. Placements refer to guides and offset paths by index, so the guide order fixed while
 * preparing must stay as it is for as long as a mapping is in use.
 */
#include "slide-editor/geom/warp/text_warp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarvelin::geom {
namespace {

// Vertical extent of the ink of all lines on one guide; y0 and y1 mean nothing until any is set.
struct InkRange {
  bool any = false;
  double y0 = 0, y1 = 0;
};

// Lines of one guide, both ends included. A range is enough because warp_line_guide does not go
// down as the line index rises.
struct LineRange {
  bool any = false;
  std::size_t first = 0, last = 0;
};

// Both the letter width in text_warp_apply and the position along the band in text_warp_map_point
// rest on this mean, so the two have to use the same measure.
double pair_mean_length(const MeasuredPairGuide& g) {
  return (polyline_total_length(g.upper) + polyline_total_length(g.lower)) / 2;
}

}  // namespace

std::optional<PreparedTextWarp> text_warp_prepare(std::string_view name, std::span<const double> overrides,
                                                  double x0, double y0, double x1, double y1) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
  // Corners may come in either order; sorting them gives a flipped rectangle the same guides as an
  // upright one.
  const double left = std::min(x0, x1), right = std::max(x0, x1);
  const double top = std::min(y0, y1), bottom = std::max(y0, y1);
  // The build does not look up defaults itself, so they are passed in here. An unknown name gives
  // empty defaults and then no guides.
  auto guides = text_warp_build(name, overrides, text_warp_lookup(name));
  if (!guides) return std::nullopt;
  PreparedTextWarp out;
  out.guides.reserve(guides->size());
  for (const WarpGuide& g : *guides) {
    if (const auto* pair = std::get_if<WarpPairGuide>(&g)) {
      out.guides.emplace_back(MeasuredPairGuide{warp_path_measure(pair->upper, left, top, right, bottom),
                                                warp_path_measure(pair->lower, left, top, right, bottom)});
    } else {
      const auto& single = std::get<WarpSingleGuide>(g);
      out.guides.emplace_back(
          MeasuredSingleGuide{warp_path_measure(single.path, left, top, right, bottom), single.placement});
    }
  }
  return out;
}

// Guide k starts at line ceil(k * c / d), and the search from the last guide down takes the first
// start already reached. For 5 lines on 3 guides the starts are 0, 2 and 4, so the guides get 2, 2
// and 1 lines. With fewer lines than guides the later guides stay empty: 2 lines on 3 guides use
// guides 0 and 1.
std::size_t warp_line_guide(std::size_t line, std::size_t line_count, std::size_t guide_count) {
  // With no guides this keeps d - 1 from wrapping round to a huge count; the answer is then 0.
  const std::size_t d = std::max<std::size_t>(guide_count, 1);
  for (std::size_t k = d - 1; k > 0; --k) {
    // ceil(k * c / d) in exact integer arithmetic.
    const unsigned __int128 product = static_cast<unsigned __int128>(k) * line_count;
    const unsigned __int128 threshold = (product + d - 1) / d;
    if (line >= threshold) return k;
  }
  return 0;
}

TextWarpMapping text_warp_apply(const PreparedTextWarp& warp, std::span<const LineBox> lines, const Box& area) {
  TextWarpMapping out;
  out.warp = &warp;
  const std::size_t m = warp.guides.size();
  const std::size_t c = lines.size();
  // At least one slot, since lines are filed under guide 0 even when the warp has no guides.
  const std::size_t d = std::max<std::size_t>(m, 1);

  std::vector<std::size_t> guide_of(c);
  std::vector<LineRange> guide_lines(d);
  for (std::size_t i = 0; i < c; ++i) {
    const std::size_t k = warp_line_guide(i, c, m);
    guide_of[i] = k;
    auto& r = guide_lines[k];
    if (!r.any) r = {true, i, i};
    r.last = i;
  }

  // The text's horizontal centre over every inked line.
  double ink_x0 = std::numeric_limits<double>::infinity(), ink_x1 = -ink_x0;
  bool any_ink = false;
  std::vector<InkRange> ink(d);
  for (std::size_t i = 0; i < c; ++i) {
    const LineBox& l = lines[i];
    if (!l.has_ink) continue;
    any_ink = true;
    ink_x0 = std::min(ink_x0, l.ink_box.x0);
    ink_x1 = std::max(ink_x1, l.ink_box.x1);
    auto& r = ink[guide_of[i]];
    if (!r.any) r = {true, l.ink_box.y0, l.ink_box.y1};
    r.y0 = std::min(r.y0, l.ink_box.y0);
    r.y1 = std::max(r.y1, l.ink_box.y1);
  }
  const double centre = any_ink ? (ink_x0 + ink_x1) / 2 : 0.0;

  // Every band is as tall as the tallest guide's ink.
  double band_height = 0;
  for (const auto& r : ink)
    if (r.any) band_height = std::max(band_height, r.y1 - r.y0);

  // One letter width for all bands: the widest text relative to its guides spans them.
  double h_scale = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < m; ++k) {
    const auto* pair = std::get_if<MeasuredPairGuide>(&warp.guides[k]);
    if (pair == nullptr || !ink[k].any) continue;
    // Farthest ink from the shared centre on either side. A reach of 100 on a mean length of 400
    // allows a scale of 400 / 200 = 2; the smallest such scale wins, which keeps the ink of every
    // pair guide within the ends of its band.
    double reach = 0;
    for (std::size_t i = guide_lines[k].first; i <= guide_lines[k].last; ++i) {
      if (!lines[i].has_ink) continue;
      reach = std::max({reach, std::fabs(lines[i].ink_box.x0 - centre), std::fabs(lines[i].ink_box.x1 - centre)});
    }
    if (reach > 1e-9) h_scale = std::min(h_scale, pair_mean_length(*pair) / (2 * reach));
  }
  // Still infinite when no pair guide carries ink of any width, as in a warp made of single
  // guides.
  if (!std::isfinite(h_scale)) h_scale = 1;

  // How much the bands magnify the text: their widest spread against the band height.
  double magnification = 1;
  if (band_height > 1e-9) {
    for (std::size_t k = 0; k < m; ++k) {
      const auto* pair = std::get_if<MeasuredPairGuide>(&warp.guides[k]);
      if (pair == nullptr || !ink[k].any) continue;
      const double lu = polyline_total_length(pair->upper), ll = polyline_total_length(pair->lower);
      // The spread is sampled at five matching fractions of both paths, the same pairing that
      // text_warp_map_point uses, so it is an estimate and not an exact maximum.
      for (const double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const Point a = polyline_point_at(pair->upper, f * lu).point;
        const Point b = polyline_point_at(pair->lower, f * ll).point;
        magnification = std::max(magnification, std::hypot(a.x - b.x, a.y - b.y) / band_height);
      }
    }
  }
  const double scale = std::max(magnification, h_scale);
  out.scale = std::isfinite(scale) ? std::clamp(scale, 1.0, 10000.0) : 1.0;

  // Widest line per single guide.
  std::vector<double> widest(d, 0.0);
  for (std::size_t i = 0; i < c; ++i)
    widest[guide_of[i]] = std::max(widest[guide_of[i]], lines[i].line_right - lines[i].line_left);

  std::size_t offset_points = 0;
  out.placements.reserve(c);
  for (std::size_t i = 0; i < c; ++i) {
    const std::size_t k = guide_of[i];
    const LineBox& line = lines[i];
    const auto* single = k < m ? std::get_if<MeasuredSingleGuide>(&warp.guides[k]) : nullptr;
    // Also taken when the warp has no guides: a placement is still stored so that indices match
    // the lines, and mapping then returns the points unchanged.
    if (single == nullptr) {
      BandPlacement band{k, centre, h_scale, 0, 0, 1};
      if (k < m) band.mean_length = pair_mean_length(std::get<MeasuredPairGuide>(warp.guides[k]));
      if (ink[k].any) {
        // A guide with less ink than the tallest keeps its ink centred in the common band height:
        // ink from 10 to 30 under a height of 40 gives a band from 0 to 40.
        const double mid = (ink[k].y0 + ink[k].y1) / 2;
        band.band_top = mid - band_height / 2;
        band.band_bottom = mid + band_height / 2;
      }
      out.placements.emplace_back(band);
      continue;
    }

    const MeasuredPolyline& path = single->path;
    double length = polyline_total_length(path);
    const double u = widest[k];
    // Text is shrunk to fit but not enlarged, and all lines of the guide share the factor: a
    // widest line of 500 on a path of 400 gives 0.8.
    const double path_scale = length < u && u > 1e-9 ? length / u : 1.0;

    const LineRange& own = guide_lines[k];
    double reference = 0;
    switch (single->placement) {
      case GuidePlacement::last_line: reference = lines[own.last].anchor_y; break;
      case GuidePlacement::first_line: reference = lines[own.first].anchor_y; break;
      case GuidePlacement::middle_line:
        reference = (lines[own.first].anchor_y + lines[own.last].anchor_y) / 2;
        break;
    }
    OnPathPlacement placed{false, 0, k, line.line_left, 0, path_scale, line.anchor_y};
    // Positive for a line above the reference, as y grows downwards: anchors at 20 and 50 with
    // last_line and scale 0.8 shift the first line by 24.
    const double shift = (reference - line.anchor_y) * path_scale;
    // Past the offset count or the point budget the line sits on the path itself.
    if (std::isfinite(shift) && std::fabs(shift) > 1e-6 && out.offsets.size() < kMaxWarpOffsets &&
        offset_points + path.points.size() <= kMaxWarpOffsetPoints) {
      out.offsets.push_back(polyline_offset(path, shift));
      offset_points += out.offsets.back().points.size();
      placed.uses_offset = true;
      placed.offset_index = out.offsets.size() - 1;
      // The parallel path has its own length, and the start distance below must be measured on the
      // path that is really used.
      length = polyline_total_length(out.offsets.back());
    }
    // Alignment is read back from where the line sits in the area. In an area from 0 to 500, a
    // line from 300 to 400 has margins 300 and 100, so align is 0.75; on a path of 500 at scale 1
    // it starts at (500 - 100) * 0.75 = 300. A line that fills the area is centred.
    const double left_margin = std::max(line.line_left - area.x0, 0.0);
    const double right_margin = std::max(area.x1 - line.line_right, 0.0);
    const double margins = left_margin + right_margin;
    const double align = margins > 1e-9 ? left_margin / margins : 0.5;
    placed.start_distance = (length - std::max(line.line_right - line.line_left, 0.0) * path_scale) * align;
    out.placements.emplace_back(placed);
  }
  return out;
}

Point text_warp_map_point(const TextWarpMapping& mapping, std::size_t line, double x, double y) {
  if (line >= mapping.placements.size() || mapping.warp == nullptr) return {x, y};
  const auto& guides = mapping.warp->guides;
  Point result{x, y};
  if (const auto* band = std::get_if<BandPlacement>(&mapping.placements[line])) {
    if (band->guide >= guides.size()) return {x, y};
    const auto* pair = std::get_if<MeasuredPairGuide>(&guides[band->guide]);
    if (pair == nullptr) return {x, y};
    // The shared centre maps to the middle of the band. With h_scale 2 and mean length 400, a
    // point 50 to its right gets 2 * 50 / 400 + 0.5 = 0.75.
    const double u = band->mean_length > 1e-9 ? band->h_scale * (x - band->centre_x) / band->mean_length + 0.5 : 0.5;
    const double height = band->band_bottom - band->band_top;
    const double v = height > 1e-9 ? (y - band->band_top) / height : 0.5;
    // The same fraction is taken of each path's own length, so paths of unequal length stay paired
    // from start to end. Heights outside the band give v below 0 or above 1 and carry on along the
    // same straight line.
    const Point top = polyline_point_at(pair->upper, u * polyline_total_length(pair->upper)).point;
    const Point bottom = polyline_point_at(pair->lower, u * polyline_total_length(pair->lower)).point;
    result = {top.x + v * (bottom.x - top.x), top.y + v * (bottom.y - top.y)};
  } else {
    const auto& on_path = std::get<OnPathPlacement>(mapping.placements[line]);
    const MeasuredPolyline* path = nullptr;
    if (on_path.uses_offset && on_path.offset_index < mapping.offsets.size()) {
      path = &mapping.offsets[on_path.offset_index];
    } else if (on_path.guide < guides.size()) {
      if (const auto* single = std::get_if<MeasuredSingleGuide>(&guides[on_path.guide])) path = &single->path;
    }
    if (path == nullptr) return {x, y};
    const double d = on_path.start_distance + (x - on_path.line_left) * on_path.path_scale;
    const double h = (on_path.anchor_y - y) * on_path.path_scale;
    const PointOnPath at = polyline_point_at(*path, d);
    // Steps off the path at right angles to the tangent: where the path runs to the right, tangent
    // (1, 0), a point 10 above the anchor at scale 1 lands 10 above the path.
    result = {at.point.x + h * at.tangent.y, at.point.y - h * at.tangent.x};
  }
  if (!std::isfinite(result.x) || !std::isfinite(result.y)) return {x, y};
  return result;
}

}  // namespace quarvelin::geom
