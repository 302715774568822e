// One get_chart_state call through the tools/call router against a fake Hub that answers at
// once, and the part of it spent finding the tool's input schema and checking the arguments.
#include <benchmark/benchmark.h>

#include "mcp/arg_schema.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/hub_client.h"
#include "mcp/tools/router.h"
#include "testing/fake_hub.h"
#include "testing/temp_home.h"

namespace router_bench {
namespace {

using base::json::Json;

void BM_RouterGetChartState(benchmark::State& state) {
  pelnor::testing::TempHome home;
  home.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
  pelnor::testing::FakeHub hub;
  hub.publish(home.home());
  hub.answer("/mcp/op", 200, R"({"ok":true,"details":{"chartType":"pie","title":"Revenue"}})");
  base::Runtime runtime;
  auto client = pelnor::mcp::hub_client_new(runtime);
  const Json arguments{{"chart_ref", "chart-1"}};
  for (auto _ : state) {
    Json result = runtime.block_on(pelnor::mcp::tools::mcp_call_tool(*client, "get_chart_state", arguments));
    if (result["isError"] != false) {
      state.SkipWithError(result.dump().c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_RouterGetChartState)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The router's schema step alone: the input schema looked up and the arguments checked.
void BM_RouterSchemaStep(benchmark::State& state) {
  const Json arguments{{"chart_ref", "chart-1"}};
  for (auto _ : state) {
    const std::optional<Json> schema = pelnor::mcp::catalogue::mcp_tool_input_schema("get_chart_state");
    auto refused = pelnor::mcp::arg_schema_validate(schema ? &*schema : nullptr, "get_chart_state", arguments);
    benchmark::DoNotOptimize(refused);
  }
}
BENCHMARK(BM_RouterSchemaStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace router_bench
