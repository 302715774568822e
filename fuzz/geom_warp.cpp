// Fuzz target of the text warps: preset or junk names, any adjust values, text
// rectangles, line boxes and glyph points. Preparing, applying and mapping must
// finish without undefined behaviour and within the polyline and offset bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_reader.h"

#include "slide-editor/geom/warp/text_warp.h"

namespace fuzz_geom_warp {

// Edge values for Reader::number(): both zeros, both infinities, NaN, the smallest subnormal
// 5e-324 and magnitudes near overflow, mixed with ordinary sizes.
constexpr double kPicks[] = {0, -0.0, 1, -1, 0.5, 10, 100, 500, 1e4, 50000, -5400000, 10800000, 16200000, 1e9,
                             1e14, 1e308, -1e308, INFINITY, -INFINITY, NAN, 5e-324, 21600000};

struct Reader : FuzzReader {
  using FuzzReader::FuzzReader;
  // Hides the base number(), so each in.number() below draws on this target's table.
  double number() { return FuzzReader::number(kPicks, 220); }
};

void check_polyline(const quarvelin::geom::MeasuredPolyline& p) {
  // Points and lengths are parallel arrays, so their sizes must match; an empty polyline passes.
  if (p.points.size() > quarvelin::geom::kPolylineMaxPoints || p.points.size() != p.lengths.size()) std::abort();
  for (const auto& q : p.points)
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) std::abort();
}

}  // namespace fuzz_geom_warp

FUZZ_TARGET(geom_warp) {
  using namespace fuzz_geom_warp;
  using namespace quarvelin::geom;
  Reader in{data, size};
  static const auto kNames = text_warp_preset_names();
  const uint8_t pick = in.byte();
  std::string name;
  // With N preset names, picks 0 to N-1 take a preset, N to N+2 a near miss (N+1 gives
  // "textplain"), and higher picks spell up to 31 raw bytes.
  if (pick < kNames.size()) {
    name = std::string(kNames[pick]);
  } else if (pick < kNames.size() + 3) {
    static const char* const kOthers[] = {"textNoShape", "textplain", ""};
    name = kOthers[pick - kNames.size()];
  } else {
    const size_t n = in.byte() % 32;
    for (size_t i = 0; i < n; ++i) name.push_back(static_cast<char>(in.byte()));
  }
  std::vector<double> adjust(in.byte() % 4);
  for (auto& v : adjust) v = in.number();
  const double x0 = in.number(), y0 = in.number(), x1 = in.number(), y1 = in.number();
  const auto warp = text_warp_prepare(name, adjust, x0, y0, x1, y1);
  if (!warp) return 0;
  for (const auto& g : warp->guides) {
    if (const auto* pair = std::get_if<MeasuredPairGuide>(&g)) {
      check_polyline(pair->upper);
      check_polyline(pair->lower);
    } else {
      // std::get throws on any other alternative, so a new guide type needs its own branch here.
      check_polyline(std::get<MeasuredSingleGuide>(g).path);
    }
  }

  std::vector<LineBox> lines(in.byte() % 64);
  for (auto& l : lines) {
    l.has_ink = in.byte() & 1;
    // Braces evaluate left to right, so input bytes reach the fields in a fixed order; function
    // arguments would not promise that.
    l.ink_box = {in.number(), in.number(), in.number(), in.number()};
    l.line_left = in.number();
    l.line_right = in.number();
    l.anchor_y = in.number();
  }
  const Box area{in.number(), in.number(), in.number(), in.number()};
  const auto mapping = text_warp_apply(*warp, lines, area);
  if (mapping.placements.size() != lines.size() || mapping.offsets.size() > kMaxWarpOffsets) std::abort();
  // Written as a negated range so that a NaN scale aborts too.
  if (!(mapping.scale >= 1 && mapping.scale <= 10000)) std::abort();
  size_t offset_points = 0;
  for (const auto& o : mapping.offsets) {
    check_polyline(o);
    offset_points += o.points.size();
  }
  // Bounds the sum over all offsets, on top of the limit check_polyline puts on each.
  if (offset_points > kMaxWarpOffsetPoints) std::abort();

  const size_t points = in.byte();
  for (size_t i = 0; i < points; ++i) {
    // The extra 2 keeps the divisor above zero without lines and also tries indexes past the end:
    // with 3 lines, byte 9 gives 9 % 5 = 4.
    const size_t line = in.byte() % (lines.size() + 2);
    const double x = in.number(), y = in.number();
    const Point p = text_warp_map_point(mapping, line, x, y);
    // A point either maps to a finite place or stays where it was.
    const bool kept = std::memcmp(&p.x, &x, sizeof x) == 0 && std::memcmp(&p.y, &y, sizeof y) == 0;
    // Kept compares bytes because a NaN returned untouched would differ from itself under ==.
    if (!kept && (!std::isfinite(p.x) || !std::isfinite(p.y))) std::abort();
  }
  return 0;
}
