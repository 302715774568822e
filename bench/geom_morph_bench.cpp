// Shape morph: one plan per shape pair, one blended outline per frame.
#include <benchmark/benchmark.h>

#include "slide-editor/geom/morph/morph.h"
#include "slide-editor/geom/preset/preset_geometry.h"

namespace geom_morph_bench {
namespace {

using namespace quarvelin::geom;

// Measures the two stages of a shape morph on the same pairs of preset outlines. The first
// benchmark times building the plan from two finished outlines; the second builds the plan once
// and times only the blending of frames from it.
void BM_MorphPairPaths(benchmark::State& state, const char* a_name, const char* b_name) {
  const auto a = preset_geometry_build(a_name, 200, 100, {});
  const auto b = preset_geometry_build(b_name, 150, 150, {});
  for (auto _ : state) {
    auto plan = morph_pair_paths(*a, *b);
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK_CAPTURE(BM_MorphPairPaths, rect_ellipse, "rect", "ellipse");
BENCHMARK_CAPTURE(BM_MorphPairPaths, star5_cloud, "star5", "cloud");

void BM_MorphInterpolate(benchmark::State& state, const char* a_name, const char* b_name) {
  const auto a = preset_geometry_build(a_name, 200, 100, {});
  const auto b = preset_geometry_build(b_name, 150, 150, {});
  const auto plan = morph_pair_paths(*a, *b);
  double progress = 0;
  for (auto _ : state) {
    // The factors bring both outlines to one size: 200 x 100 times (1, 1.5) and 150 x 150 times
    // (4/3, 1) are both 200 x 150.
    auto frame = morph_interpolate(plan, progress, {1, 1.5}, {4.0 / 3.0, 1});
    benchmark::DoNotOptimize(frame);
    // Sweeps from 0 to about 1 in steps of 0.01 and starts again, so the mean covers the whole
    // morph.
    progress = progress >= 1 ? 0 : progress + 0.01;
  }
}
BENCHMARK_CAPTURE(BM_MorphInterpolate, rect_ellipse, "rect", "ellipse");
BENCHMARK_CAPTURE(BM_MorphInterpolate, star5_cloud, "star5", "cloud");

}  // namespace
}  // namespace geom_morph_bench
