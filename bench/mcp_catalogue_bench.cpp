// The tool catalogue as every tool call meets it: the full list built anew and one input
// schema looked up in it (create_chart's, the largest), and the tools/list reply as it is sent
// (after the brand rewrite), with its size in bytes as a counter; and a batch of 50 chart
// operations checked against their tools' full schemas, one lookup per operation.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "mcp/brand.h"
#include "mcp/catalogue/edit_checks.h"
#include "mcp/catalogue/tool_list.h"

namespace mcp_catalogue_bench {
namespace {

using base::json::Json;
using namespace pelnor::mcp;

void BM_SchemaLookup(benchmark::State& state) {
  for (auto _ : state) {
    auto schema = catalogue::mcp_tool_input_schema("create_chart");
    benchmark::DoNotOptimize(schema);
  }
}
BENCHMARK(BM_SchemaLookup)->Unit(benchmark::kMicrosecond);

void BM_AllTools(benchmark::State& state) {
  for (auto _ : state) {
    Json all = catalogue::mcp_all_tools();
    benchmark::DoNotOptimize(all);
  }
}
BENCHMARK(BM_AllTools)->Unit(benchmark::kMicrosecond);

void BM_ToolsListReply(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string reply = base::json::write(Json{{"tools", mcp_brand_json(catalogue::mcp_tools_list())}});
    bytes = reply.size();
    benchmark::DoNotOptimize(reply.data());
  }
  state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ToolsListReply)->Unit(benchmark::kMicrosecond);

void BM_ChartOpsValidateBatch(benchmark::State& state) {
  const Json kinds[] = {
      Json{{"tool", "edit_chart"}, {"args", {{"type", "LINE"}, {"categories", {"2023", "2024"}}}}},
      Json{{"tool", "format_numbers"}, {"args", {{"target", "yAxis"}, {"prefix", "$"}, {"decimals", 1}}}},
      Json{{"tool", "set_chart_furniture"}, {"args", {{"dataLabels", true}, {"legendPosition", "bottom"}}}},
      Json{{"tool", "configure_axes"}, {"args", {{"axes", Json::array({{{"target", "domain"}, {"title", "Year"}}})}}}},
      Json{{"tool", "setup_chart_type"}, {"args", {{"pie", {{"scaleFactor", 0.8}, {"explode", {0, "B"}}}}}}},
  };
  std::vector<Json> batch;
  for (int i = 0; i < 50; ++i) batch.push_back(kinds[i % 5]);
  for (auto _ : state) {
    auto steps = catalogue::chart_ops_validate_batch(batch, "ops");
    if (!steps || steps->size() != 50) state.SkipWithError("the batch did not pass");
    benchmark::DoNotOptimize(steps);
  }
}
BENCHMARK(BM_ChartOpsValidateBatch)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mcp_catalogue_bench
