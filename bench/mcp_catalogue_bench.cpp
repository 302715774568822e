// The tool catalogue as every tool call meets it: the full list built anew and one input
// schema looked up in it (create_chart's, the largest), and the tools/list reply as it is sent
// (after the brand rewrite), with its size in bytes as a counter.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "mcp/brand.h"
#include "mcp/catalogue/tool_list.h"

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

}  // namespace
