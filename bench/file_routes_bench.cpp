// POST /mcp/file/charts through the local API's guards and the route, for a Google Slides deck of
// 200 pictures (every other one a chart, ten with an open session) read from a scripted target:
// one answer per iteration over a kept-open loopback connection.
#include <benchmark/benchmark.h>

#include <string>

#include "api/handlers/chart_handlers.h"
#include "api/handlers/file_services.h"
#include "http_loop.h"

namespace file_routes_bench {
namespace {

using namespace pelnor;
using base::json::Json;

constexpr int kPictures = 200;

api::handlers::DeckPictures deck_of_pictures() {
  api::handlers::DeckPictures deck;
  deck.title = "Bench deck";
  deck.slides = kPictures / 4;
  for (int i = 0; i < kPictures; ++i) {
    const std::string slide = "s" + std::to_string(i / 4);
    const std::string image = "img" + std::to_string(i);
    deck.items.push_back({slide, Json{{"chart_ref", "gslides:deck/" + slide + "/" + image},
                                      {"editable", i % 2 == 0},
                                      {"name", image},
                                      {"payload", i % 2 == 0 ? "png" : "none"},
                                      {"shape_id", image},
                                      {"slide", i / 4 + 1},
                                      {"slide_id", slide}}});
  }
  return deck;
}

base::Task<api::ApiResult<api::handlers::DeckPictures>> ready(api::handlers::DeckPictures deck) { co_return deck; }

// The Hub's handlers, with the deck and its ten sessions as the file services.
api::HandlerTable deck_handlers() {
  api::handlers::FileServices services;
  services.deck_pictures = [deck = deck_of_pictures()](platform::AppHandle, std::string) { return ready(deck); };
  services.gslides.sessions = [] {
    api::handlers::SessionFlags flags;
    for (int i = 0; i < kPictures; i += kPictures / 10) {
      flags["gslides:deck/s" + std::to_string(i / 4) + "/img" + std::to_string(i)] = true;
    }
    return flags;
  };
  api::handlers::file_services_set(std::move(services));
  return api::handlers::hub_handlers();
}

void BM_FileChartsOfA200PictureDeck(benchmark::State& state) {
  static bench_http::LoopbackApi s(deck_handlers);
  if (s.port == 0) {
    state.SkipWithError("no server");
    return;
  }
  const std::string request =
      bench_http::post_request("/mcp/file/charts", s.token, R"({"presentation_url":"gslides:deck"})");
  bench_http::exchange_each_iteration(state, s.port, request);
}
BENCHMARK(BM_FileChartsOfA200PictureDeck)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace file_routes_bench
