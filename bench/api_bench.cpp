// Small authenticated POSTs through the local API's guards, body reading and JSON parsing to an
// echoing handler, over loopback connections kept open: requests per second ("items_per_second").
#include <benchmark/benchmark.h>

#include <string>

#include "api/replies.h"
#include "api/router.h"
#include "http_loop.h"

namespace api_bench {
namespace {

using namespace pelnor;

// Every route's handler echoes its body.
api::HandlerTable echo_handlers() {
  api::HandlerTable handlers;
  for (const api::Route& r : api::route_table()) {
    handlers[std::string(r.handler)] = [](api::ApiCall call) -> base::Task<api::Reply> {
      co_return api::json_response(base::json::Json{{"echo", std::move(call.body)}});
    };
  }
  return handlers;
}

bench_http::LoopbackApi& server() {
  static bench_http::LoopbackApi s(echo_handlers);
  return s;
}

void BM_AuthenticatedSmallPost(benchmark::State& state) {
  bench_http::LoopbackApi& s = server();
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
}  // namespace api_bench
