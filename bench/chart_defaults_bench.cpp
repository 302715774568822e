// Chart defaults: normalising a flat style of every catalogue key and a style in the older nested
// layout, and resolving a set by name over a store of 50 sets.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "platform/shell/app.h"
#include "templates/chart_defaults_lookup.h"
#include "templates/chart_style.h"
#include "templates/chart_templates_store.h"
#include "testing/temp_home.h"

namespace chart_defaults_bench {
namespace {

using base::json::Json;
using namespace pelnor;

// Two literal styles, one flat and one nested, feed the normalising benchmarks. The flat one is
// also normalised once and copied into 50 sets, which are written to a store file under a
// temporary home; the lookup benchmark then searches that file through the app's handle. The home,
// the app and the store file therefore have to be in place before the lookup loop starts.
Json flat_style() {
  return Json::parse(R"({
    "font.family": "  Inter  ", "title.size": "20", "title.color": "#112233", "title.visible": true,
    "subtitle.visible": false, "subtitle.size": 12.5, "subtitle.color": "#445566",
    "palette": ["112233", "#445566", "778899", "aabbcc", "ddeeff", "001122"],
    "legend.visible": true, "legend.position": "bottom", "dataLabels.visible": true,
    "dataLabels.format": "0.0%", "totals.visible": true, "totals.format": "#,##0",
    "axis.format": "0.0", "gridlines.visible": true, "gridlines.style": "dashed",
    "axis.range.visible": true, "axis.range.tickMarks": false, "axis.domain.tickMarks": true,
    "number.prefix": "$", "number.postfix": " m", "number.decimals": 2, "number.format": "#,##0.00",
    "layout.aspect": "16:9", "chart.background": "transparent"})");
}

// Mixes shapes on purpose: objects, arrays of objects whose settings are spread over the elements,
// a fractional decimals value, and a dotted key beside the nested groups.
Json nested_style() {
  return Json::parse(R"({
    "house_style": {"fontFamily": "Inter", "palette": ["112233", "445566", "778899"]},
    "furniture": {"legend": true, "legendPosition": "top", "dataLabels": false},
    "axes": [{"title": "x"}, {"gridlines": true}],
    "number_formats": [{"prefix": "$", "postfix": "k", "decimals": 1.5}],
    "layout": {"aspectPreset": "4:3"},
    "title.size": 24, "unknown": "dropped"})");
}

void BM_NormalizeFlatStyle(benchmark::State& state) {
  // Parsed ahead of the loop, so that the time is that of normalising alone.
  const Json style = flat_style();
  for (auto _ : state) benchmark::DoNotOptimize(templates::chart_template_style_normalize(style));
}
BENCHMARK(BM_NormalizeFlatStyle)->Unit(benchmark::kMicrosecond);

void BM_NormalizeNestedStyle(benchmark::State& state) {
  const Json style = nested_style();
  for (auto _ : state) benchmark::DoNotOptimize(templates::chart_template_style_normalize(style));
}
BENCHMARK(BM_NormalizeNestedStyle)->Unit(benchmark::kMicrosecond);

// A lookup by the name of the last of 50 sets, each with a full style: the store file is read,
// parsed and its styles normalised on every call.
void BM_LookupOverFiftySets(benchmark::State& state) {
  // Declared before the app, so it is destroyed after it: the temporary home outlasts everything
  // that was built on it.
  pelnor::testing::TempHome home;
  auto built = platform::Builder().build(platform::AppContext{});
  if (!built) {
    state.SkipWithError(built.error().c_str());
    return;
  }
  platform::App app = std::move(*built);
  auto path = templates::chart_templates_store_path();
  if (!path) {
    state.SkipWithError(path.error().c_str());
    return;
  }
  templates::ChartTemplatesStore store = templates::chart_templates_store_empty();
  // One normalised style serves all the sets; each set takes its own copy, so the file holds 50
  // full styles.
  const Json style = templates::chart_template_style_normalize(flat_style());
  for (int i = 0; i < 50; ++i) {
    templates::ChartTemplate t;
    t.id = "set-" + std::to_string(i);
    t.name = "Set " + std::to_string(i);
    t.style = style;
    store.templates.push_back(std::move(t));
  }
  if (auto written = templates::chart_templates_store_write(*path, store); !written) {
    state.SkipWithError(written.error().c_str());
    return;
  }
  for (auto _ : state) {
    // The text differs in case from the stored name "Set 49" and in its blank from the id
    // "set-49", so finding the set takes a name match that ignores case.
    auto found = templates::chart_defaults_lookup(app.handle(), std::string_view("set 49"));
    if (!found) state.SkipWithError(found.error().c_str());
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_LookupOverFiftySets)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace chart_defaults_bench
