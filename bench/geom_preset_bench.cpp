// Preset geometry over every preset name at 200 x 100 with the catalogue defaults.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "slide-editor/geom/preset/catalogue.h"
#include "slide-editor/geom/preset/preset_geometry.h"

namespace geom_preset_bench {
namespace {

std::vector<std::string> preset_names() {
  std::vector<std::string> names;
  for (const auto& row : quarvelin::geom::preset_catalogue()) names.emplace_back(row.name);
  for (const char* n : {"bentConnector4", "bentConnector5", "curvedConnector2", "curvedConnector4", "curvedConnector5"})
    names.emplace_back(n);
  return names;
}

// One iteration builds all 188 presets; the per-call mean is the reported time / 188.
void BM_PresetGeometryAllNames(benchmark::State& state) {
  const auto names = preset_names();
  for (auto _ : state) {
    for (const auto& name : names) {
      auto g = quarvelin::geom::preset_geometry_build(name, 200, 100, {});
      benchmark::DoNotOptimize(g);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_PresetGeometryAllNames);

}  // namespace
}  // namespace geom_preset_bench
