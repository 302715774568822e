// apply_chart_ops with 20 operations against a fake Hub that answers every operation at once:
// what one operation costs on the client side (checks, request, report), loopback included.
#include <benchmark/benchmark.h>

#include "mcp/hub_client.h"
#include "mcp/tools/chart_dispatch.h"
#include "testing/fake_hub.h"
#include "testing/temp_home.h"

namespace chart_tools_bench {
namespace {

using base::json::Json;
// Publishes a scripted Hub into a temporary home, builds one client and one argument object, then
// times nothing but the blocking dispatch of that batch. A tool error ends the loop at once with
// the tool's own text. The item count and the per-operation counter both scale by this batch size,
// so changing it keeps the unit cost comparable.
constexpr int kOps = 20;

void BM_ApplyChartOps20(benchmark::State& state) {
  pelnor::testing::TempHome home;
  home.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
  pelnor::testing::FakeHub hub;
  hub.publish(home.home());
  hub.answer("/mcp/op", 200, R"({"ok":true,"details":{"ready":true}})");
  base::Runtime runtime;
  auto client = pelnor::mcp::hub_client_new(runtime);
  Json ops = Json::array();
  for (int i = 0; i < kOps; ++i) {
    ops.push_back(Json{{"tool", "edit_chart"}, {"args", Json{{"title", "Title " + std::to_string(i)}}}});
  }
  const Json arguments{{"chart_ref", "chart-1"}, {"ops", ops}};
  for (auto _ : state) {
    auto out = runtime.block_on(pelnor::mcp::tools::mcp_dispatch_chart_tool(*client, "apply_chart_ops", arguments));
    if (out.is_error) {
      state.SkipWithError(out.text.c_str());
      break;
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * kOps);
  // kInvert turns operations per second into seconds per operation: 100 iterations taking 0.1 s
  // are 2000 operations, 20,000 per second, inverted to 0.00005 s or 50 µs.
  state.counters["us_per_op"] = benchmark::Counter(static_cast<double>(state.iterations() * kOps),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                   benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ApplyChartOps20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace chart_tools_bench
