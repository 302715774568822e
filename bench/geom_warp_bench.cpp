// Text warps: measuring a guide, and mapping glyph points through band and path placements.
#include <benchmark/benchmark.h>

#include <vector>

#include "slide-editor/geom/warp/text_warp.h"

namespace geom_warp_bench {
namespace {

using namespace quarvelin::geom;

// Times the geometry behind warped text. One benchmark measures a guide path at a fixed size; the
// others go through map_points, which prepares a warp and its mapping once and then times only the
// mapping of single points, for each line in turn.
void BM_WarpPathMeasureCircle500(benchmark::State& state) {
  const std::vector<double> none;
  const auto guides = text_warp_build("textCircle", none, text_warp_lookup("textCircle"));
  // Needs the first guide to hold the single-path alternative; std::get throws for another one.
  const auto& path = std::get<WarpSingleGuide>((*guides)[0]).path;
  for (auto _ : state) {
    auto p = warp_path_measure(path, 0, 0, 500, 500);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_WarpPathMeasureCircle500);

// Points spread over the line, as a flattened glyph outline would give them.
void map_points(benchmark::State& state, const char* name, const std::vector<LineBox>& lines) {
  const std::vector<double> none;
  const auto warp = text_warp_prepare(name, none, 0, 0, 500, 300);
  const auto mapping = text_warp_apply(*warp, lines, {0, 0, 500, 300});
  std::vector<Point> points;
  // The multipliers scatter the points in a repeatable way, with x from 20 to 479 and y from 40 to
  // 61.9. For i = 1 the point is (119, 40.9).
  for (int i = 0; i < 1024; ++i) points.push_back({20.0 + (i * 7919 % 460), 40 + (i * 104729 % 220) / 10.0});
  for (auto _ : state) {
    for (std::size_t line = 0; line < lines.size(); ++line)
      for (const Point p : points) benchmark::DoNotOptimize(text_warp_map_point(mapping, line, p.x, p.y));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size() * lines.size()));
}

std::vector<LineBox> three_lines() {
  std::vector<LineBox> lines;
  for (int i = 0; i < 3; ++i)
    lines.push_back({true, {20, 20.0 + 90 * i, 480, 80.0 + 90 * i}, 20, 480, 70.0 + 90 * i});
  return lines;
}

void BM_TextWarpMapPointBand(benchmark::State& state) { map_points(state, "textWave1", three_lines()); }
BENCHMARK(BM_TextWarpMapPointBand);

void BM_TextWarpMapPointPath(benchmark::State& state) { map_points(state, "textArchUp", three_lines()); }
BENCHMARK(BM_TextWarpMapPointPath);

}  // namespace
}  // namespace geom_warp_bench
