// Shape morph: sub-path conversion, matching, resampling, alignment and blending.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "slide-editor/geom/morph/morph.h"
#include "slide-editor/geom/preset/preset_geometry.h"

namespace quarvelin::geom {
namespace morph_test {

using PS = PathSegment;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Three lines go out and the close supplies the fourth edge, so conversion yields four segments.
// With y growing downwards the corners run clockwise from (x, y). The alignment test relies on
// that order and start, since it lists the same corners from a different start.
std::vector<PS> square(double x, double y, double s) {
  return {PS::move_to({x, y}), PS::line_to({x + s, y}), PS::line_to({x + s, y + s}), PS::line_to({x, y + s}),
          PS::close()};
}

// An open polyline through the points.
MorphSubPath open_chain(std::vector<Point> pts) {
  // Reads pts[0] without a check, so the list must not be empty. Two distinct points are the
  // useful minimum: conversion drops a lone point, and at(0) would then throw. Without a close
  // segment the resulting sub-path stays open.
  std::vector<PS> segs{PS::move_to(pts[0])};
  for (std::size_t i = 1; i < pts.size(); ++i) segs.push_back(PS::line_to(pts[i]));
  return morph_path_to_subpaths(segs).at(0);
}

// A chain holds one start point followed by three points per cubic, so 13 points mean 4 segments.
// The subtraction is unsigned, so the chain needs at least its start point; an empty one would
// wrap to a huge count.
std::size_t segments_of(const MorphSubPath& s) { return (s.points.size() - 1) / 3; }

// A single segment list covers the conversion rules, because the current point and the remembered
// move point carry over from one segment to the next. Reordering the entries changes what later
// ones start from.
TEST(MorphSubpaths, ConvertLinesCurvesAndCloses) {
  const std::vector<PS> segs{
      PS::line_to({3, 0}),                      // starts at the remembered move point (0, 0)
      PS::quad_to({3, 3}, {0, 3}), PS::close(),  // closing line added back to (0, 0)
      PS::move_to({5, 5}), PS::close(),          // a lone point: dropped
      PS::cubic_to({6, 5}, {7, 6}, {5, 5}),      // after the close: starts at the move point (5, 5)
      PS::close(),                               // ends on its start: no extra line
      PS::move_to({0, 0}), PS::line_to({kNaN, 1}),  // not finite: dropped
  };
  const auto subs = morph_path_to_subpaths(segs);
  ASSERT_EQ(subs.size(), 2u);
  // Lines become cubics with controls at one and two thirds: (0, 0) to (3, 0) gives (1, 0) and (2,
  // 0). The quadratic is raised to a cubic by going two thirds of the way from each end to its
  // control: from (3, 0) and (0, 3) towards (3, 3), giving (3, 2) and (2, 3). The last three
  // points are the added closing line.
  const std::vector<Point> first{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 2}, {2, 3}, {0, 3}, {0, 2}, {0, 1}, {0, 0}};
  EXPECT_EQ(subs[0].points, first);
  EXPECT_TRUE(subs[0].closed);
  EXPECT_EQ(subs[1].points, (std::vector<Point>{{5, 5}, {6, 5}, {7, 6}, {5, 5}}));
  EXPECT_TRUE(subs[1].closed);

  // Back to segments: a move, one cubic per three points, a close when closed.
  const auto back = morph_subpaths_to_segments(subs);
  // Three cubics make the first sub-path 1 + 3 + 1 = 5 segments and one cubic makes the second 1 +
  // 1 + 1 = 3. Index 3 is therefore the first sub-path's last cubic, which still ends on the start
  // even though a close follows.
  ASSERT_EQ(back.size(), 8u);
  EXPECT_EQ(back[0].kind, SegmentKind::move);
  EXPECT_EQ(back[3].p[2], (Point{0, 0}));
  EXPECT_EQ(back[4].kind, SegmentKind::close);
}

// The expected split matches giving each extra piece to the segment whose pieces are currently
// longest. From 30 and 10, the first extra halves 30 into 15s; 15 still beats 10, so the second
// goes there too and leaves three pieces of 10.
TEST(MorphResample, LongerSegmentsGetMorePiecesAndEndsStay) {
  // 30 then 10 long: four pieces go 3 and 1.
  const auto chain = open_chain({{0, 0}, {30, 0}, {30, 10}});
  const auto out = morph_resample(chain, 4);
  ASSERT_EQ(segments_of(out), 4u);
  const std::vector<Point> ends{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 10}};
  // The ends of the pieces sit at multiples of 3; the points between them are cubic controls.
  for (std::size_t i = 0; i < ends.size(); ++i) {
    EXPECT_NEAR(out.points[3 * i].x, ends[i].x, 1e-12) << i;
    EXPECT_NEAR(out.points[3 * i].y, ends[i].y, 1e-12) << i;
  }
  EXPECT_EQ(out.points.back(), (Point{30, 10}));
  EXPECT_FALSE(out.closed);
  // Equal estimates: the earliest segment wins the tie.
  const auto tie = morph_resample(open_chain({{0, 0}, {10, 0}, {20, 0}}), 3);
  // Two segments of 10 need one extra piece. Splitting the first puts ends at 5, 10 and 20;
  // splitting the second would put them at 10, 15 and 20, so these two values tell the outcomes
  // apart.
  EXPECT_NEAR(tie.points[3].x, 5, 1e-12);
  EXPECT_NEAR(tie.points[6].x, 10, 1e-12);
  // Already long enough: unchanged.
  EXPECT_EQ(morph_resample(chain, 2).points, chain.points);
}

TEST(MorphMatch, SegmentCountsOfEachPair) {
  auto polygon = [](int sides) {
    std::vector<PS> segs{PS::move_to({0, 0})};
    // The added i keeps y above 0 after the first vertex, so the last vertex never lands on the
    // start and the close contributes a real line. A polygon of n sides thus converts to exactly n
    // segments.
    for (int i = 1; i < sides; ++i) segs.push_back(PS::line_to({std::cos(i * 2.0), std::sin(i * 3.0) + i}));
    segs.push_back(PS::close());
    return morph_path_to_subpaths(segs);
  };
  // Most counts are the least common multiple raised to a multiple of at least 12: 3 and 4 give
  // 12, 5 and 5 give 15, 4 and 13 give 52. For 7 against 11 and 4 against 17 that multiple would
  // be 77 and 68; the expected count instead follows the larger side alone, 22 and 17.
  const struct {
    int a, b;
    std::size_t n;
  } cases[] = {{3, 4, 12}, {7, 11, 22}, {5, 5, 15}, {13, 13, 13}, {60, 60, 60}, {4, 17, 17}, {4, 13, 52}, {2, 3, 12}};
  for (const auto& c : cases) {
    const auto a = polygon(c.a), b = polygon(c.b);
    const auto [ma, mb] = morph_match_core(a, b, std::nullopt, std::nullopt);
    ASSERT_EQ(ma.size(), 1u);
    EXPECT_EQ(segments_of(ma[0]), c.n) << c.a << " against " << c.b;
    EXPECT_EQ(segments_of(mb[0]), c.n) << c.a << " against " << c.b;
  }

  // A rectangle against an ellipse: 4 and 4 segments, 12 each.
  const auto rect = preset_geometry_build("rect", 100, 50, {});
  const auto ellipse = preset_geometry_build("ellipse", 100, 50, {});
  ASSERT_TRUE(rect && ellipse);
  const auto plan = morph_pair_paths(*rect, *ellipse);
  ASSERT_EQ(plan.pairs.size(), 1u);
  EXPECT_EQ(segments_of(plan.pairs[0].a_subpaths.at(0)), 12u);
  EXPECT_EQ(segments_of(plan.pairs[0].b_subpaths.at(0)), 12u);
  EXPECT_TRUE(plan.pairs[0].b_subpaths[0].closed);
}

TEST(MorphMatch, MissingCounterpartsCollapseAtTheRelativePlace) {
  ShapeGeometry a, b;
  auto two = square(0, 0, 10);
  const auto second = square(20, 0, 10);
  two.insert(two.end(), second.begin(), second.end());
  a.paths = {make_path(two), make_path(square(0, 0, 5)), make_path(square(1, 1, 2), PathFillMode::none)};
  b.paths = {make_path(square(0, 0, 20))};
  b.paths[0].segments.push_back(PS::move_to({0, 0}));
  b.paths[0].segments.push_back(PS::line_to({60, 0}));
  b.paths[0].segments.push_back(PS::line_to({60, 20}));
  // A's box is (0, 0)-(30, 10), B's (0, 0)-(60, 20).
  const auto plan = morph_pair_paths(a, b);
  ASSERT_EQ(plan.pairs.size(), 3u);
  const auto& first = plan.pairs[0];
  ASSERT_EQ(first.a_subpaths.size(), 2u);
  ASSERT_EQ(first.b_subpaths.size(), 2u);
  // The second pairs of path 0 are both real; paths 1 and 2 exist only in A.
  EXPECT_TRUE(plan.pairs[1].a_flags && !plan.pairs[1].b_flags);
  EXPECT_TRUE(plan.pairs[2].a_flags && !plan.pairs[2].b_flags);
  const auto& lone = plan.pairs[1].b_subpaths.at(0);
  // The collapsed counterpart copies the structure of the real side: the square's 4 segments
  // become 12, hence 37 points, and it is closed as well. Matching point counts let the blend go
  // index by index.
  ASSERT_EQ(lone.points.size(), 3u * 12 + 1);
  EXPECT_TRUE(lone.closed);
  // Centre (2.5, 2.5) of A's 30 x 10 box sits at (1/12, 1/4): (5, 5) in B's box.
  for (const Point p : lone.points) EXPECT_EQ(p, (Point{5, 5}));

  // Without both boxes the centre itself is used.
  const auto only_a = morph_path_to_subpaths(square(10, 10, 10));
  const auto [ma, mb] = morph_match_core(only_a, {}, std::nullopt, std::nullopt);
  ASSERT_EQ(mb.size(), 1u);
  // (15, 15) is the centre of the square from (10, 10) to (20, 20).
  EXPECT_EQ(mb[0].points.front(), (Point{15, 15}));
  EXPECT_EQ(segments_of(ma[0]), 12u);

  EXPECT_TRUE(morph_pair_paths({}, {}).pairs.empty());
}

TEST(MorphMatch, AlignmentTurnsAndReversesBAgainstTwisting) {
  // Identical shapes: nothing moves.
  const auto sq = morph_path_to_subpaths(square(0, 0, 10));
  const auto [same_a, same_b] = morph_match_core(sq, sq, std::nullopt, std::nullopt);
  EXPECT_EQ(same_a[0].points, same_b[0].points);

  // The same square begun at another corner, shifted: B is turned to A's start (offsets cost nothing).
  const std::vector<PS> turned{PS::move_to({110, 0}),  PS::line_to({110, 10}), PS::line_to({100, 10}),
                               PS::line_to({100, 0}), PS::close()};
  // B starts at what is A's second corner, so its chain has to be turned by a quarter of the loop,
  // 3 of 12 pieces. After that each point of B is its partner in A plus 100 in x, which shows the
  // shift itself is left in place.
  const auto [ta, tb] = morph_match_core(sq, morph_path_to_subpaths(turned), std::nullopt, std::nullopt);
  ASSERT_EQ(ta[0].points.size(), tb[0].points.size());
  for (std::size_t k = 0; k < ta[0].points.size(); ++k) {
    EXPECT_NEAR(tb[0].points[k].x, ta[0].points[k].x + 100, 1e-9) << k;
    EXPECT_NEAR(tb[0].points[k].y, ta[0].points[k].y, 1e-9) << k;
  }

  // Open chains are never turned, but a B running backwards is reversed.
  const auto forward = open_chain({{0, 0}, {10, 0}, {10, 5}});
  const auto backward = open_chain({{10, 5}, {10, 0}, {0, 0}});
  const auto [ra, rb] = morph_match_core(std::vector{forward}, std::vector{backward}, std::nullopt, std::nullopt);
  // Reversal must swap the ends and keep the chain intact: B was given from (10, 5) to (0, 0) and
  // now runs the way A does.
  EXPECT_EQ(rb[0].points.front(), (Point{0, 0}));
  EXPECT_EQ(rb[0].points.back(), (Point{10, 5}));
  // A symmetric tie keeps pass 1.
  const auto line = open_chain({{0, 0}, {10, 0}});
  const auto [la, lb] = morph_match_core(std::vector{line}, std::vector{open_chain({{0, 5}, {10, 5}})},
                                         std::nullopt, std::nullopt);
  EXPECT_EQ(lb[0].points.front(), (Point{0, 5}));
}

// Out-of-range progress is held to the nearer end, but a value that is not finite counts as 0.
// Positive infinity therefore gives A's end, not B's. The two scales differ in both axes so that a
// frame using the wrong side's scale would be noticed.
TEST(MorphInterpolate, EndsAreTheScaledChainsAndProgressIsHeld) {
  const auto rect = preset_geometry_build("rect", 100, 50, {});
  const auto ellipse = preset_geometry_build("ellipse", 100, 50, {});
  ASSERT_TRUE(rect && ellipse);
  const auto plan = morph_pair_paths(*rect, *ellipse);
  const MorphScale sa{2, 1}, sb{1, 0.5};
  const struct {
    double progress;
    bool at_b;
  } cases[] = {{0, false}, {1, true}, {-0.5, false}, {7, true}, {kNaN, false},
               {std::numeric_limits<double>::infinity(), false}};
  for (const auto& c : cases) {
    const auto frame = morph_interpolate(plan, c.progress, sa, sb);
    ASSERT_EQ(frame.geometry.paths.size(), 1u);
    EXPECT_EQ(frame.path_alphas.size(), 1u);
    const auto& chain = c.at_b ? plan.pairs[0].b_subpaths[0] : plan.pairs[0].a_subpaths[0];
    const MorphScale s = c.at_b ? sb : sa;
    const auto& segs = frame.geometry.paths[0].segments;
    ASSERT_EQ(segs.size(), 14u);  // move, 12 cubics, close
    EXPECT_EQ(segs.back().kind, SegmentKind::close);
    for (std::size_t i = 1; i <= 12; ++i)
      for (int k = 0; k < 3; ++k) {
        // Segment 0 is the move, so cubic i takes chain points 3(i - 1) + 1 to 3(i - 1) + 3: 1 to
        // 3 for the first cubic and 34 to 36 for the twelfth.
        const Point want = chain.points[3 * (i - 1) + 1 + k];
        EXPECT_NEAR(segs[i].p[k].x, want.x * s.sx, 1e-9);
        EXPECT_NEAR(segs[i].p[k].y, want.y * s.sy, 1e-9);
      }
    EXPECT_TRUE(frame.geometry.handles.empty());
    EXPECT_TRUE(frame.geometry.connection_sites.empty());
  }
}

TEST(MorphInterpolate, PathFlagsBlendIntoAlphas) {
  // Both sides use the same square, so flags are the sole difference between cases. MorphPathFlags
  // lists stroke, even-odd, fill, while make_path takes fill, stroke, even-odd; the arguments are
  // passed by field to keep the two orders apart.
  auto plan_of = [](MorphPathFlags a, MorphPathFlags b) {
    ShapeGeometry ga, gb;
    ga.paths = {make_path(square(0, 0, 10), a.fill, a.stroke, a.even_odd)};
    gb.paths = {make_path(square(0, 0, 10), b.fill, b.stroke, b.even_odd)};
    return morph_pair_paths(ga, gb);
  };
  using F = PathFillMode;
  struct Want {
    MorphPathFlags flags;
    MorphAlpha alpha;
  };
  // Each expected alpha is fill, then stroke, at progress 0.25: what A alone has stands at 0.75
  // and what B alone has at 0.25. Two different fills cannot share one path, so a second,
  // unstroked path carries the fading fill. A differing even-odd rule splits the path the same
  // way, even with equal fill modes.
  const struct {
    MorphPathFlags a, b;
    std::vector<Want> want;
  } cases[] = {
      // Stroked outline against a filled shape.
      {{true, false, F::none}, {false, true, F::norm}, {{{true, true, F::norm}, {0.25, 0.75}}}},
      {{false, false, F::norm}, {true, false, F::none}, {{{true, false, F::norm}, {0.75, 0.25}}}},
      {{true, false, F::none}, {true, true, F::none}, {{{true, true, F::none}, {0, 1}}}},
      // Both filled: F's fill stays, the other fades.
      {{true, false, F::norm}, {true, false, F::darkenLess}, {{{true, false, F::norm}, {1, 1}},
                                                              {{false, false, F::darkenLess}, {0.25, 0}}}},
      {{true, false, F::norm}, {true, true, F::norm}, {{{true, true, F::norm}, {1, 1}},
                                                       {{false, false, F::norm}, {0.75, 0}}}},
      {{true, false, F::lighten}, {true, false, F::lighten}, {{{true, false, F::lighten}, {1, 1}}}},
  };
  for (const auto& c : cases) {
    const auto frame = morph_interpolate(plan_of(c.a, c.b), 0.25, {}, {});
    ASSERT_EQ(frame.geometry.paths.size(), c.want.size());
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      const auto& p = frame.geometry.paths[i];
      EXPECT_EQ((MorphPathFlags{p.stroke, p.even_odd, p.fill}), c.want[i].flags) << i;
      // Exact comparison works because 0.25 and 0.75 have exact binary values.
      EXPECT_EQ(frame.path_alphas[i].fill, c.want[i].alpha.fill) << i;
      EXPECT_EQ(frame.path_alphas[i].stroke, c.want[i].alpha.stroke) << i;
    }
  }
}

TEST(MorphInterpolate, OneSidedPathsGrowAndClosingNeedsBothSides) {
  ShapeGeometry a, b;
  b.paths = {make_path(square(0, 0, 10), PathFillMode::darken, false, true)};
  const auto plan = morph_pair_paths(a, b);
  const auto half = morph_interpolate(plan, 0.5, {}, {});
  ASSERT_EQ(half.geometry.paths.size(), 1u);
  EXPECT_EQ(half.geometry.paths[0].fill, PathFillMode::darken);
  EXPECT_FALSE(half.geometry.paths[0].stroke);
  // A path present on one side is not faded in; its fill stays at full strength while the outline
  // grows out of a point.
  EXPECT_EQ(half.path_alphas[0].fill, 1);
  // Without boxes on both sides the counterpart sits at B's centre; halfway out from it.
  EXPECT_EQ(half.geometry.paths[0].segments[0].p[0], (Point{2.5, 2.5}));

  MorphPlan mixed;
  mixed.pairs.push_back({{open_chain({{0, 0}, {1, 0}})}, {morph_path_to_subpaths(square(0, 0, 1))[0]},
                         MorphPathFlags{}, MorphPathFlags{}});
  // Cut to four points, one cubic, to match the single segment of A. The closed flag is untouched,
  // so the two sides now differ in closing alone.
  mixed.pairs[0].b_subpaths[0].points.resize(4);
  const auto frame = morph_interpolate(mixed, 0.5, {}, {});
  EXPECT_NE(frame.geometry.paths[0].segments.back().kind, SegmentKind::close);

  // Crossing text rectangles still come out ordered.
  mixed.a_text_rect = {50, 40, 60, 45};
  mixed.b_text_rect = {0, 0, 10, 5};
  // B's negative y scale turns its bottom edge from 5 to -5. Blending at 0.9 gives a top of 40 x
  // 0.1 = 4 and a bottom of 45 x 0.1 - 5 x 0.9 = 0, so the edges have crossed and must be put back
  // in order.
  const auto r = morph_interpolate(mixed, 0.9, {1, 1}, {1, -1}).geometry.text_rect;
  EXPECT_LE(r.left, r.right);
  EXPECT_LE(r.top, r.bottom);
}

}  // namespace morph_test
}  // namespace quarvelin::geom
