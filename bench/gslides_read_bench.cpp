// Chart discovery of a 60-picture deck against a loopback fake that answers each picture after
// 20 ms (cold: every picture new; warm: all cached), and the outline of a 200-slide deck.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "app/hub_runtime.h"
#include "base/async.h"
#include "google/google_tokens.h"
#include "google/gslides_deck.h"
#include "google/targets/chart_discovery.h"
#include "google/targets/outline.h"
#include "google_sign_in.h"
#include "platform/shell/app.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"
#include "testing/temp_home.h"

namespace gslides_read_bench {
namespace {

using namespace pelnor;
using base::json::Json;

// Measures finding charts among the pictures of a deck, and outlining a text deck. The struct
// signs an application in against a loopback fake whose extra handler serves pictures slowly, and
// it builds decks whose picture addresses depend on a round number. discover() finds the charts of
// round 0 once before timing; after that the warm run repeats that deck, while the cold run asks
// for a new round each time. The outline benchmark works on a parsed deck without the application.
struct SignedInWithGoogle {
  SignedInWithGoogle() {
    bench_hub::sign_in_with_google(home, fake, app);
    google.grant("bench-deck");
    // The signature alone: what the picture holds does not change the cost measured here.
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    // The bytes are captured by copy because the handler outlives this constructor.
    fake.add_handler([png](const pelnor::testing::FakeAccountService::Request& r)
                         -> std::optional<pelnor::testing::FakeAccountService::Reply> {
      // Leaves other paths to the rest of the fake, which also has to answer for the account
      // service and Google.
      if (!r.path.starts_with("/__slow/")) return std::nullopt;
      // Fetched one after another, 60 pictures would take at least 1.2 seconds; a lower cold time
      // shows how far the fetches overlap.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return pelnor::testing::FakeAccountService::Reply(200, png, "image/png");
    });
  }
  // 60 pictures on 6 slides; `round` makes every address new.
  google::GslidesDeck deck(int round) const {
    Json slides = Json::array();
    for (int s = 0; s < 6; ++s) {
      Json elements = Json::array();
      for (int i = 0; i < 10; ++i) {
        // Runs from 0 to 59 over the whole deck: slide 2, picture 3 is 23. Each picture so has its
        // own object id and address.
        const std::string n = std::to_string(s * 10 + i);
        elements.push_back(Json{{"objectId", "img" + n},
                                {"image", Json{{"contentUrl", fake.base_url() + "/__slow/" + std::to_string(round) +
                                                                  "/p" + n}}}});
      }
      slides.push_back(Json{{"objectId", "s" + std::to_string(s)}, {"pageElements", std::move(elements)}});
    }
    return google::gslides_parse_presentation(Json{{"presentationId", "bench-deck"}, {"slides", std::move(slides)}});
  }
  pelnor::testing::TempHome home;
  pelnor::testing::FakeAccountService fake;
  pelnor::testing::FakeGoogle google{fake};
  std::optional<platform::App> app;
  // These two are members, so they already exist when the constructor body builds the application.
  app::HubRuntime runtime;
  app::ScopedHubRuntime scoped{runtime};
};

void discover(benchmark::State& state, bool warm) {
  SignedInWithGoogle hub;
  if (!hub.app) {
    state.SkipWithError("no application");
    return;
  }
  const google::GoogleCall call{hub.app->handle(), google::GoogleCallMode::plain};
  int round = 0;
  // Blocks until the discovery task is done, so one call is one whole discovery.
  auto run = [&](const google::GslidesDeck& deck) {
    auto finding = google::targets::gslides_find_charts(call, deck);
    return hub.runtime.async().block_on(std::move(finding));
  };
  const google::GslidesDeck cached = hub.deck(round);
  // Fills the cache for the warm run and checks that all 60 pictures are reported before anything
  // is timed.
  if (run(cached).size() != 60) state.SkipWithError("the first discovery failed");
  for (auto _ : state) {
    // The round is raised before use, so cold decks start at 1 and never repeat the addresses of
    // round 0. Building and parsing the new deck counts towards the cold time.
    auto found = run(warm ? cached : hub.deck(++round));
    benchmark::DoNotOptimize(found);
  }
  // Stopped before the application is destroyed, so the runtime is no longer at work when its
  // handle goes.
  hub.runtime.stop();
  hub.app.reset();
}

void BM_DiscoveryCold60Pictures(benchmark::State& state) { discover(state, false); }
// The time is mostly spent waiting for the fake, which CPU time would not show.
BENCHMARK(BM_DiscoveryCold60Pictures)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_DiscoveryWarm60Pictures(benchmark::State& state) { discover(state, true); }
BENCHMARK(BM_DiscoveryWarm60Pictures)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 200 slides with six text boxes each, 1,200 elements in all; building and parsing them stays
// outside the timing.
void BM_Outline200Slides(benchmark::State& state) {
  Json slides = Json::array();
  for (int s = 0; s < 200; ++s) {
    Json elements = Json::array();
    for (int i = 0; i < 6; ++i) {
      elements.push_back(Json{
          {"objectId", "t" + std::to_string(s) + "_" + std::to_string(i)},
          {"size", Json{{"width", Json{{"magnitude", 3000000}, {"unit", "EMU"}}},
                        {"height", Json{{"magnitude", 600000}, {"unit", "EMU"}}}}},
          {"transform", Json{{"scaleX", 1}, {"scaleY", 1}, {"translateX", 100000 * i}, {"translateY", 500000 * i},
                             {"unit", "EMU"}}},
          {"shape", Json{{"shapeType", "TEXT_BOX"},
                         {"text", Json{{"textElements", Json::array({Json{{"paragraphMarker", Json::object()}},
                                                                     Json{{"textRun", Json{{"content",
                                                                                            "Quarterly revenue by region\n"}}}}})}}}}}});
    }
    slides.push_back(Json{{"objectId", "s" + std::to_string(s)}, {"pageElements", std::move(elements)}});
  }
  const google::GslidesDeck deck =
      google::gslides_parse_presentation(Json{{"presentationId", "outline"}, {"slides", std::move(slides)}});
  for (auto _ : state) {
    Json outline = google::targets::gslides_deck_outline(deck, {}, {});
    benchmark::DoNotOptimize(outline);
  }
}
BENCHMARK(BM_Outline200Slides)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gslides_read_bench
