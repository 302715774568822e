// Chart number texts and value-axis scales: the work done for every tick and
// data label of a chart on every render.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "slide-editor/model/chart_axis.h"
#include "slide-editor/model/numfmt.h"

namespace chart_bench {
namespace {

using namespace quarvelin::model;

// Times two chart helpers on inputs fixed before the loop starts: number texts for three format
// codes and a value-axis scale for a stacked chart of twelve series. Each result goes through
// DoNotOptimize so that the call cannot be dropped.
void BM_NumberFormatRender(benchmark::State& state, const char* code) {
  const double values[] = {0, 1234.5678, -0.000123, 98765432.1, 0.5, 42};
  std::size_t i = 0;
  for (auto _ : state) {
    auto text = number_format_render(code, values[i++ % 6], std::string_view("de-DE"));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK_CAPTURE(BM_NumberFormatRender, general, "General");
BENCHMARK_CAPTURE(BM_NumberFormatRender, grouped, "#,##0.00");
BENCHMARK_CAPTURE(BM_NumberFormatRender, scientific, "0.00E+00");

void BM_StackedValueAxisScale(benchmark::State& state) {
  Chart chart = chart_new_default();
  chart.kind = chart_kind::kStackedColumn;
  for (int s = 0; s < 12; ++s) {
    ChartSeries series;
    // The sine gives repeatable values between -100 and 100, so both positive and negative values
    // have to be stacked.
    for (int j = 0; j < state.range(0); ++j) series.values.emplace_back(std::sin(s * 7 + j) * 100);
    chart.series.push_back(std::move(series));
  }
  for (auto _ : state) {
    auto scale = chart_value_axis_scale(chart, false, 10);
    benchmark::DoNotOptimize(scale);
  }
  // Items are single values: 12 series of 1,000 make 12,000 an iteration.
  state.SetItemsProcessed(state.iterations() * 12 * state.range(0));
}
BENCHMARK(BM_StackedValueAxisScale)->Arg(12)->Arg(1000);

}  // namespace
}  // namespace chart_bench
