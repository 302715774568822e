// Fuzz target of the shape morph: preset geometries at any size and junk segment
// lists are paired, then blended at random progress and scales. Matching and
// blending must finish without undefined behaviour and keep their shape: equal
// sub-path and point counts on both sides, one alpha pair per output path.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_reader.h"

#include "slide-editor/geom/morph/morph.h"
#include "slide-editor/geom/preset/catalogue.h"
#include "slide-editor/geom/preset/preset_geometry.h"

namespace fuzz_geom_morph {

using namespace quarvelin::geom;

// Two shapes are decoded from one reader, paired into a single plan, and that plan is blended for
// up to three frames, with the structure checked after each stage. The reads are sequential, so
// changing one shifts the meaning of everything after it. Counts are bounded even for huge inputs:
// a junk shape has at most 4 paths of 255 segments.
constexpr double kPicks[] = {0, -0.0, 1, -1, 0.25, 0.5, 2, 10, 50, 100, 200, 1e6, 1e15, 1e308, -1e308, INFINITY,
                             -INFINITY, NAN, 5e-324};

struct Reader : FuzzReader {
  using FuzzReader::FuzzReader;
  // Hides the two-argument base version, hence the qualified call. Tags 0 to 219 take a pick; the
  // other 36 take raw bits.
  double number() { return FuzzReader::number(kPicks, 220); }
  Point point() { return {number(), number()}; }
};

// The first byte picks a catalogue preset if it is a valid index, otherwise junk paths follow. A
// preset that cannot be built at the size read becomes a default geometry, so pairing still runs.
ShapeGeometry shape(Reader& in) {
  const auto catalogue = preset_catalogue();
  const uint8_t pick = in.byte();
  if (pick < catalogue.size()) {
    const double w = in.number(), h = in.number();
    if (auto g = preset_geometry_build(catalogue[pick].name, w, h, {})) return std::move(*g);
    return {};
  }
  ShapeGeometry g;
  const size_t paths = in.byte() % 5;
  for (size_t i = 0; i < paths; ++i) {
    GeomPath p;
    // One byte holds three settings: 29 gives stroke on, even_odd off and fill mode (29 >> 2) % 6
    // = 1.
    const uint8_t flags = in.byte();
    p.stroke = flags & 1;
    p.even_odd = flags & 2;
    p.fill = static_cast<PathFillMode>((flags >> 2) % 6);
    const size_t segments = in.byte();
    for (size_t s = 0; s < segments; ++s) {
      // Kinds come in any order, so a path may begin with a line or a close, without a move.
      switch (in.byte() % 5) {
        case 0: p.segments.push_back(PathSegment::move_to(in.point())); break;
        case 1: p.segments.push_back(PathSegment::line_to(in.point())); break;
        case 2: p.segments.push_back(PathSegment::quad_to(in.point(), in.point())); break;
        case 3: p.segments.push_back(PathSegment::cubic_to(in.point(), in.point(), in.point())); break;
        default: p.segments.push_back(PathSegment::close()); break;
      }
    }
    g.paths.push_back(std::move(p));
  }
  g.text_rect = {in.number(), in.number(), in.number(), in.number()};
  return g;
}

}  // namespace fuzz_geom_morph

FUZZ_TARGET(geom_morph) {
  using namespace fuzz_geom_morph;
  Reader in{data, size};
  const ShapeGeometry a = shape(in);
  const ShapeGeometry b = shape(in);
  const MorphPlan plan = morph_pair_paths(a, b);
  // Paths without a partner still get a pair: 3 paths against 1 give 3 pairs.
  if (plan.pairs.size() != std::max(a.paths.size(), b.paths.size())) std::abort();
  for (const auto& pair : plan.pairs) {
    if (pair.a_subpaths.size() != pair.b_subpaths.size()) std::abort();
    for (size_t j = 0; j < pair.a_subpaths.size(); ++j) {
      const auto& pa = pair.a_subpaths[j].points;
      // Valid counts are 4, 7, 10 and so on, a start point plus three per cubic. The test for 4 is
      // needed because an empty list wraps in size() - 1 and passes the modulo.
      if (pa.size() != pair.b_subpaths[j].points.size() || pa.size() < 4 || (pa.size() - 1) % 3 != 0) std::abort();
    }
  }
  const int frames = in.byte() % 4;
  for (int f = 0; f < frames; ++f) {
    // Progress may be NaN or outside 0 to 1; the negated range test below also rejects a NaN
    // alpha.
    const double progress = in.number();
    const MorphScale sa{in.number(), in.number()}, sb{in.number(), in.number()};
    const MorphFrame frame = morph_interpolate(plan, progress, sa, sb);
    if (frame.path_alphas.size() != frame.geometry.paths.size()) std::abort();
    for (const auto& alpha : frame.path_alphas)
      if (!(alpha.fill >= 0 && alpha.fill <= 1 && alpha.stroke >= 0 && alpha.stroke <= 1)) std::abort();
  }
  return 0;
}
