// The connector client: "tools/list" round trips on a running session over stdio (the fixture
// program) and over loopback HTTP (the fake account service standing in for a server), and
// reading one "tools/list" page of 10,000 tools.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "base/async.h"
#include "base/json.h"
#include "connectors/connector_connect.h"
#include "connectors/connector_session.h"
#include "testing/fake_account_service.h"

namespace {

using namespace pelnor;
using base::json::Json;

void round_trips(benchmark::State& state, base::Runtime& rt, std::shared_ptr<connectors::ConnectorSession> session) {
  for (auto _ : state) {
    auto r = rt.block_on(connectors::connector_request(session, "tools/list", Json::object()));
    if (!r) state.SkipWithError(r.error().text.c_str());
  }
  state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ToolsListStdio(benchmark::State& state) {
  base::Runtime rt({.worker_threads = 2});
  auto session = connectors::connector_stdio_start(rt, CONNECTOR_FIXTURE, {"normal"}, {});
  if (!session) return state.SkipWithError(session.error().c_str());
  if (auto shaken = rt.block_on(connectors::connector_handshake(*session)); !shaken)
    return state.SkipWithError(shaken.error().text.c_str());
  round_trips(state, rt, *session);
}
BENCHMARK(BM_ToolsListStdio)->UseRealTime();

void BM_ToolsListHttp(benchmark::State& state) {
  testing::FakeAccountService fake;
  const std::string page = base::json::write(
      Json{{"jsonrpc", "2.0"}, {"id", 1}, {"result", {{"tools", Json::array({{{"name", "a"}}})}}}});
  fake.add_handler([&](const testing::FakeAccountService::Request& r) -> std::optional<testing::FakeAccountService::Reply> {
    if (r.path != "/mcp") return std::nullopt;
    return testing::FakeAccountService::Reply(200, page);
  });
  base::Runtime rt({.worker_threads = 2});
  auto session = connectors::connector_http_session(rt, fake.base_url() + "/mcp", {});
  round_trips(state, rt, session);
}
BENCHMARK(BM_ToolsListHttp)->UseRealTime();

void BM_ReadToolPage10k(benchmark::State& state) {
  Json tools = Json::array();
  for (int i = 0; i < 10'000; ++i)
    tools.push_back({{"name", "tool_" + std::to_string(i)},
                     {"description", "Does thing number " + std::to_string(i)},
                     {"inputSchema", {{"type", "object"}, {"properties", {{"q", {{"type", "string"}}}}}}},
                     {"annotations", {{"readOnlyHint", i % 2 == 0}}}});
  const std::string text = base::json::write(Json{{"jsonrpc", "2.0"}, {"id", 2}, {"result", {{"tools", tools}}}});
  for (auto _ : state) {
    auto reply = base::json::parse(text);
    std::size_t n = 0;
    for (const auto& element : (*reply)["result"]["tools"]) n += connectors::connector_tool_from_json(element).has_value();
    benchmark::DoNotOptimize(n);
  }
  state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_ReadToolPage10k)->Unit(benchmark::kMillisecond);

}  // namespace
