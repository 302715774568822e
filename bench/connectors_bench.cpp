// The connector client: "tools/list" round trips on a running session over stdio (the fixture
// program) and over loopback HTTP (the fake account service standing in for a server), and
// reading one "tools/list" page of 10,000 tools. The page's answers: the connectors state of 50
// connectors, and the chat's connector list of 50 connectors whose tools are cached.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/async.h"
#include "base/json.h"
#include "account/session.h"
#include "connectors/connector_chat.h"
#include "connectors/connector_connect.h"
#include "connectors/connector_secrets.h"
#include "connectors/connector_session.h"
#include "connectors/connector_store.h"
#include "connectors/connector_views.h"
#include "platform/shell/app.h"
#include "testing/fake_account_service.h"
#include "testing/temp_home.h"

namespace connectors_bench {
namespace {

using namespace pelnor;
using base::json::Json;

// Measures connector sessions and the page answers built from connector state. The stdio and HTTP
// benchmarks each open a session and pass it to this shared loop, which sends one request and
// blocks for its reply before the next, so the rate is that of sequential calls, not of parallel
// load. The tool page benchmark needs no session: it parses and converts one prepared text. The
// last two build the same fixture of connectors before their loops, then time an answer together
// with writing it as JSON.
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
  // The handshake has to succeed before the first "tools/list", and it is done here so that its
  // cost, like that of starting the program, stays out of the loop.
  if (auto shaken = rt.block_on(connectors::connector_handshake(*session)); !shaken)
    return state.SkipWithError(shaken.error().text.c_str());
  round_trips(state, rt, *session);
}
BENCHMARK(BM_ToolsListStdio)->UseRealTime();

void BM_ToolsListHttp(benchmark::State& state) {
  pelnor::testing::FakeAccountService fake;
  // The reply holds a single tool and is written once, so the server side builds no JSON per
  // request and the time is mostly that of the client and the loopback connection.
  const std::string page = base::json::write(
      Json{{"jsonrpc", "2.0"}, {"id", 1}, {"result", {{"tools", Json::array({{{"name", "a"}}})}}}});
  fake.add_handler([&](const pelnor::testing::FakeAccountService::Request& r) -> std::optional<pelnor::testing::FakeAccountService::Reply> {
    if (r.path != "/mcp") return std::nullopt;
    return pelnor::testing::FakeAccountService::Reply(200, page);
  });
  base::Runtime rt({.worker_threads = 2});
  auto session = connectors::connector_http_session(rt, fake.base_url() + "/mcp", {});
  round_trips(state, rt, session);
}
BENCHMARK(BM_ToolsListHttp)->UseRealTime();

// The page text is written before the loop. Half the tools, those with an even number, carry a
// true readOnlyHint, so both values are read.
void BM_ReadToolPage10k(benchmark::State& state) {
  Json tools = Json::array();
  for (int i = 0; i < 10'000; ++i)
    tools.push_back({{"name", "tool_" + std::to_string(i)},
                     {"description", "Does thing number " + std::to_string(i)},
                     {"inputSchema", {{"type", "object"}, {"properties", {{"q", {{"type", "string"}}}}}}},
                     {"annotations", {{"readOnlyHint", i % 2 == 0}}}});
  const std::string text = base::json::write(Json{{"jsonrpc", "2.0"}, {"id", 2}, {"result", {{"tools", tools}}}});
  for (auto _ : state) {
    // Parsing is timed together with the conversion, so the result covers the whole way from text
    // to tools.
    auto reply = base::json::parse(text);
    std::size_t n = 0;
    // has_value() adds 1 for a tool that converts and 0 for one that does not, which also keeps
    // each conversion's result in use.
    for (const auto& element : (*reply)["result"]["tools"]) n += connectors::connector_tool_from_json(element).has_value();
    benchmark::DoNotOptimize(n);
  }
  state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_ReadToolPage10k)->Unit(benchmark::kMillisecond);

// 50 user connectors with secrets in file mode, in a home of their own, signed out.
struct FiftyConnectors {
  FiftyConnectors() {
    // The session variables are cleared and the file store chosen before the secrets are reset and
    // the first one is set, so no later step runs under the surrounding settings.
    for (const char* name : {"HALVESTROM_SESSION_TOKEN", "HALVESTROM_SESSION_EMAIL", "HALVESTROM_URL"})
      home.env().unset(name);
    home.env().set("HALVESTROM_SESSION_STORE", "file");
    connectors::connector_secrets_reset();
    connectors::ConnectorStore store;
    for (int i = 0; i < 50; ++i) {
      connectors::StoredConnector c;
      // Starting from 1000000000 gives all ids the same length: i = 7 becomes "u-1000000007". This
      // id also keys the connector's secret and its tools, so the three must agree.
      c.id = "u-" + std::to_string(1000000000 + i);
      c.name = "Connector " + std::to_string(i);
      c.url = "https://c" + std::to_string(i) + ".example/mcp";
      c.auth = connectors::ConnectorAuthKind::header;
      c.header_name = "X-Key";
      // Names one of the ten tools cached below, tool_0 to tool_9, so each connector has a
      // disabled tool among its cached ones.
      c.prefs.disabled_tools = {"tool_3"};
      store.connectors.push_back(c);
      connectors::connector_secrets_set(c.id, connectors::Secret{"key-" + std::to_string(i), {}, std::nullopt});
      std::vector<connectors::ConnectorTool> tools;
      for (int t = 0; t < 10; ++t)
        tools.push_back({"tool_" + std::to_string(t), "Does thing " + std::to_string(t),
                         Json{{"type", "object"}, {"properties", {{"q", {{"type", "string"}}}}}}, t % 2 == 0});
      // Puts the tools straight into the state's map, 50 x 10 = 500 in all, without asking a
      // server for them.
      state.maps.tools[c.id] = std::move(tools);
    }
    (void)connectors::connectors_store_save(store);
    // Built last, once the environment and the saved store are in place; the optional member lets
    // that wait until the constructor's body.
    app.emplace(std::move(*platform::Builder()
                               .manage(std::make_shared<account::SessionState>())
                               .build(platform::AppContext{})));
  }
  // This body runs before the members are destroyed, so the runtime stops while the app, the state
  // and the home still exist, and the secrets are reset before the home goes.
  ~FiftyConnectors() {
    rt.stop();
    connectors::connector_secrets_reset();
  }
  // The home comes first because members are built in this order and destroyed in reverse: it is
  // there before the state, runtime and app, and outlives them.
  pelnor::testing::TempHome home;
  connectors::ConnectorsState state;
  base::Runtime rt{{.worker_threads = 2, .blocking_threads = 2}};
  std::optional<platform::App> app;
};

// One fixture serves all iterations, so each pass works on the state that the pass before it left.
void BM_ConnectorsState50(benchmark::State& state) {
  FiftyConnectors f;
  for (auto _ : state) {
    auto page = f.rt.block_on(connectors::connectors_sync_org(f.state, f.rt, f.app->handle(), false));
    benchmark::DoNotOptimize(base::json::write(connectors::connectors_state_json(page)));
  }
}
BENCHMARK(BM_ConnectorsState50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChatToolsCached50(benchmark::State& state) {
  FiftyConnectors f;
  for (auto _ : state) {
    auto chat = f.rt.block_on(connectors::connectors_chat_tools(f.state, f.rt, f.app->handle()));
    benchmark::DoNotOptimize(base::json::write(connectors::chat_connectors_json(chat)));
  }
}
// Wall time is used because the calling thread blocks while the runtime works, and its own CPU
// time would miss work done on other threads.
BENCHMARK(BM_ChatToolsCached50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace connectors_bench
