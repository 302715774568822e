// Small authenticated POSTs through the local API's guards, body reading and JSON parsing to an
// echoing handler, over loopback connections kept open: requests per second ("items_per_second").
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "api/bridge_access.h"
#include "api/mcp_http.h"
#include "api/replies.h"
#include "api/router.h"
#include "http_loop.h"
#include "platform/shell/app.h"
#include "testing/temp_home.h"
#include "windows/app_state.h"

namespace {

using namespace pelnor;

// An evaluation home with the token made, and a listener whose handlers echo their body.
struct Server {
  Server() {
    auto built = platform::Builder().manage(windows::app_state_new()).build(platform::AppContext{});
    if (!built) return;
    app.emplace(std::move(*built));
    token = api::mcp_token_ensure().value_or("");
    api::HandlerTable handlers;
    for (const api::Route& r : api::route_table()) {
      handlers[std::string(r.handler)] = [](api::ApiCall call) -> base::Task<api::Reply> {
        co_return api::json_response(base::json::Json{{"echo", std::move(call.body)}});
      };
    }
    auto listening = api::api_listen_loopback(std::make_shared<const api::Router>(app->handle(), std::move(handlers)));
    if (listening) port = *listening;
  }
  testing::TempHome home;
  std::optional<platform::App> app;
  std::string token;
  std::uint16_t port = 0;
};

Server& server() {
  static Server s;
  return s;
}

void BM_AuthenticatedSmallPost(benchmark::State& state) {
  Server& s = server();
  if (s.port == 0) {
    state.SkipWithError("no server");
    return;
  }
  const std::string request = bench_http::post_request(
      "/mcp/op", s.token, R"({"window_label":"chart-1","op":"set_title","args":{"text":"Revenue by quarter"}})");
  bench_http::exchange_each_iteration(state, s.port, request);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AuthenticatedSmallPost)->UseRealTime();
BENCHMARK(BM_AuthenticatedSmallPost)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
