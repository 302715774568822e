// Every preset name at a few frame sizes: present, finite, paths begun by a move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "slide-editor/geom/preset/catalogue.h"
#include "slide-editor/geom/preset/preset_geometry.h"
#include "slide-editor/geom/tests/geom_test_util.h"

namespace quarvelin::geom {
namespace {

// Five connector names are appended by hand to the catalogue's rows. The sweep below expects 188
// names, so 183 come from the catalogue, and a preset added there must raise that total.
std::vector<std::string> all_preset_names() {
  std::vector<std::string> names;
  for (const auto& row : preset_catalogue()) names.emplace_back(row.name);
  for (const char* extra : {"bentConnector4", "bentConnector5", "curvedConnector2", "curvedConnector4",
                            "curvedConnector5"})
    names.emplace_back(extra);
  return names;
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The ASSERT macros return from this helper alone, so a bad shape ends its own check while the
// calling sweep goes on to the next name.
void check_geometry(const std::string& name, const ShapeGeometry& g) {
  for (const auto& path : g.paths) {
    if (!path.segments.empty()) {
      EXPECT_EQ(path.segments.front().kind, SegmentKind::move) << name;
    }
    for (const auto& s : path.segments)
      for (const auto& p : s.p) ASSERT_TRUE(finite(p)) << name;
  }
  for (const auto& h : g.handles)
    for (double v : {h.pos_x, h.pos_y, h.origin_x, h.origin_y, h.scale_x, h.scale_y, h.min, h.max})
      ASSERT_TRUE(std::isfinite(v)) << name;
  for (const auto& p : g.connection_sites) ASSERT_TRUE(finite(p)) << name;
  const auto& t = g.text_rect;
  ASSERT_TRUE(std::isfinite(t.left) && std::isfinite(t.top) && std::isfinite(t.right) && std::isfinite(t.bottom))
      << name;
}

TEST(PresetSweep, EveryNameBuildsFiniteGeometryAtEverySize) {
  const auto names = all_preset_names();
  ASSERT_EQ(names.size(), 188u);
  // The empty frame exposes divisions by a side, and 1 by 20 makes the width the shorter side.
  for (const auto& [w, h] : {std::pair{200.0, 100.0}, std::pair{0.0, 0.0}, std::pair{1.0, 20.0}}) {
    for (const auto& name : names) {
      const auto g = preset_geometry_build(name, w, h, {});
      ASSERT_TRUE(g.has_value()) << name << " " << w << "x" << h;
      EXPECT_FALSE(g->paths.empty()) << name;
      check_geometry(name, *g);
    }
  }
}

double g_widest_sweep = 0;
// Sweeps can be negative, hence the absolute value. A NaN sweep would leave the maximum unchanged,
// because std::max keeps its first argument when the comparison is false.
void note_sweep(double sweep) { g_widest_sweep = std::max(g_widest_sweep, std::fabs(sweep)); }

// Every arc a preset appends sweeps at most one turn, whatever the adjust values.
TEST(PresetSweep, ArcsSweepAtMostOneTurn) {
  detail::set_arc_sweep_observer(note_sweep);
  // Besides the defaults and huge values of both signs, the lists hold 21599999, one short of
  // 21600000, and whole multiples of 21600000, where a wrapped angle could come out as nothing or
  // as more than one turn.
  const std::vector<std::vector<double>> adjusts = {
      {}, std::vector<double>(8, 1e9), std::vector<double>(8, -1e9), std::vector<double>(8, 21599999),
      {0, 0, 0, 0, 0}, {50000, -21600000, 43200000, -43200000, 50000}};
  std::size_t arcs_seen = 0;
  for (const auto& name : all_preset_names()) {
    for (const auto& adj : adjusts) {
      for (const auto& [w, h] : {std::pair{200.0, 100.0}, std::pair{0.0, 0.0}, std::pair{1.0, 20.0}}) {
        g_widest_sweep = 0;
        const auto g = preset_geometry_build(name, w, h, adj);
        ASSERT_TRUE(g) << name;
        // Adds one per build that drew an arc, not one per arc. The final check needs this count:
        // were the observer never called, the widest sweep would stay 0 and every bound would
        // pass.
        arcs_seen += g_widest_sweep > 0;
        EXPECT_LE(g_widest_sweep, 2 * std::numbers::pi) << name << " " << w << "x" << h;
      }
    }
  }
  // The observer outlives the test unless it is taken out here.
  detail::set_arc_sweep_observer(nullptr);
  EXPECT_GT(arcs_seen, 100u);
}

TEST(PresetSweep, UnusableNamesAndSizesGiveNothing) {
  // Names must match exactly, including case, trailing spaces and leading zeros in the number.
  for (const char* name : {"RoundRect", "Gear6", "gear7", "", "roundRect ", "star", "star9", "star05"})
    EXPECT_FALSE(preset_geometry_build(name, 200, 100, {})) << name;
  // Non-finite sizes are refused on either axis, minus infinity included, whereas a finite
  // negative width is built as zero.
  EXPECT_FALSE(preset_geometry_build("rect", std::nan(""), 10, {}));
  EXPECT_FALSE(preset_geometry_build("rect", 10, INFINITY, {}));
  EXPECT_FALSE(preset_geometry_build("roundRect", -INFINITY, 10, {}));
}

TEST(PresetSweep, NegativeWidthBuildsAsZero) {
  const auto g = preset_geometry_build("roundRect", -5, 10, {});
  ASSERT_TRUE(g);
  const auto z = preset_geometry_build("roundRect", 0, 10, {});
  ASSERT_TRUE(z);
  EXPECT_EQ(testing::kinds(g->paths[0].segments), testing::kinds(z->paths[0].segments));
  EXPECT_EQ(g->text_rect, (TextRect{0, 0, 0, 10}));
  for (const auto& s : g->paths[0].segments)
    for (const auto& p : s.p) EXPECT_GE(p.x, -1e-12);
}

TEST(PresetSweep, HostileAdjustValuesStayFiniteAndBounded) {
  // Infinity differs from 1e308 here: it must still give finite points, since the exemption below
  // compares with 1e308 alone.
  const double hostile[] = {NAN, INFINITY, -INFINITY, 1e308, -1e308, 0, 5e7, -5e7};
  for (const auto& name : all_preset_names()) {
    for (const double v : hostile) {
      const std::vector<double> adj(8, v);
      for (const auto& [w, h] : {std::pair{200.0, 100.0}, std::pair{0.0, 50.0}, std::pair{1e15, 1e-3}}) {
        const auto g = preset_geometry_build(name, w, h, adj);
        ASSERT_TRUE(g) << name;
        std::size_t n = 0;
        for (const auto& path : g->paths) n += path.segments.size();
        // Comes before the skip below, so even overflowing values must keep the segment count
        // bounded.
        EXPECT_LE(n, 2000u) << name;
        // Unpinned values (connector elbows, callout tips) may overflow to
        // infinity at 1e308; everything else stays finite.
        if (std::fabs(v) == 1e308) continue;
        for (const auto& path : g->paths)
          for (const auto& s : path.segments)
            for (const auto& p : s.p) ASSERT_TRUE(finite(p)) << name << " " << v << " " << w;
      }
    }
  }
}

}  // namespace
}  // namespace quarvelin::geom
