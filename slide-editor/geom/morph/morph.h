#pragma once
// Shape morph: two built geometries are matched once per shape pair (paths and
// sub-paths paired, resampled to equal cubic chains, B's start point and
// direction chosen against twisting), then blended at any progress.
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "slide-editor/geom/shape_geometry.h"

namespace quarvelin::geom {

// A chain of cubics: the start point, then control 1, control 2 and end per segment.
struct MorphSubPath {
  std::vector<Point> points;
  bool closed = false;
};

struct MorphPathFlags {
  bool stroke = true;
  bool even_odd = false;
  PathFillMode fill = PathFillMode::norm;
  bool operator==(const MorphPathFlags&) const = default;
};

// Path i of both shapes, matched: the j-th sub-paths of both sides hold as many points.
struct MorphPathPair {
  std::vector<MorphSubPath> a_subpaths;
  std::vector<MorphSubPath> b_subpaths;
  std::optional<MorphPathFlags> a_flags;  // absent when A has no path i
  std::optional<MorphPathFlags> b_flags;
};

// Points stay in their own shape's frame; scaling happens per frame.
struct MorphPlan {
  std::vector<MorphPathPair> pairs;
  TextRect a_text_rect;
  TextRect b_text_rect;
};

struct MorphBox {
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

struct MorphAlpha {
  double fill = 1;
  double stroke = 1;
};

// One frame of the transition: paths with one alpha pair each, no handles or sites.
struct MorphFrame {
  ShapeGeometry geometry;
  std::vector<MorphAlpha> path_alphas;
};

struct MorphScale {
  double sx = 1, sy = 1;
};

MorphPlan morph_pair_paths(const ShapeGeometry& a, const ShapeGeometry& b);
std::pair<std::vector<MorphSubPath>, std::vector<MorphSubPath>> morph_match_core(
    std::span<const MorphSubPath> a, std::span<const MorphSubPath> b, std::optional<MorphBox> box_a,
    std::optional<MorphBox> box_b);
// Lines and quadratics become cubics; sub-paths with no segment or a non-finite point are dropped.
std::vector<MorphSubPath> morph_path_to_subpaths(std::span<const PathSegment> segments);
// The chain cut into `segments` pieces, longer segments into more; unchanged when it has as many already.
MorphSubPath morph_resample(const MorphSubPath& subpath, std::size_t segments);

MorphFrame morph_interpolate(const MorphPlan& plan, double progress, MorphScale scale_a, MorphScale scale_b);
std::vector<PathSegment> morph_subpaths_to_segments(std::span<const MorphSubPath> subpaths);

}  // namespace quarvelin::geom
