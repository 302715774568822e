// Google requests on their cached-token road (one Slides GET per iteration to a loopback fake,
// connections kept), and a 12-megapixel JPEG turned into PNG before it goes to Google Slides.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "app/hub_runtime.h"
#include "google/google_access.h"
#include "google/google_send.h"
#include "google/google_tokens.h"
#include "google/gslides_jpeg_to_png.h"
#include "google_sign_in.h"
#include "platform/shell/app.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"
#include "testing/image_fixtures.h"
#include "testing/temp_home.h"

namespace google_client_bench {
namespace {

using namespace pelnor;

// Measures two costs of talking to Google: a small authorised request and the conversion of a
// large picture. The struct signs an application in against a loopback fake and adds a three-slide
// deck, which the request benchmark then reads again and again. The conversion needs neither the
// application nor the fake.
struct SignedInWithGoogle {
  SignedInWithGoogle() {
    bench_hub::sign_in_with_google(home, fake, app);
    google.grant("deck-1");
    google.add_deck("deck-1", "Bench", {"s1", "s2", "s3"});
  }
  pelnor::testing::TempHome home;
  pelnor::testing::FakeAccountService fake;
  pelnor::testing::FakeGoogle google{fake};
  std::optional<platform::App> app;
};

void BM_GoogleApiSendCachedToken(benchmark::State& state) {
  SignedInWithGoogle hub;
  // The sign-in helper reports failure only by leaving the application empty.
  if (!hub.app) {
    state.SkipWithError("no application");
    return;
  }
  const google::GoogleCall call{hub.app->handle(), google::GoogleCallMode::plain};
  const std::string url = hub.fake.base_url() + "/v1/presentations/deck-1";
  // Sent before the timing starts, so that the loop finds the token and the connection already
  // there.
  if (!google::google_api_send(call, "deck-1", "GET", url)) {
    state.SkipWithError("the first request failed");
    return;
  }
  for (auto _ : state) {
    auto reply = google::google_api_send(call, "deck-1", "GET", url);
    if (!reply) state.SkipWithError(google::google_error_message(reply.error()).c_str());
    benchmark::DoNotOptimize(reply);
  }
  // Divides the iterations by the elapsed time, which is wall time because of UseRealTime below;
  // waiting for a reply uses no CPU time and would otherwise be left out.
  state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  hub.app.reset();
}
BENCHMARK(BM_GoogleApiSendCachedToken)->UseRealTime();

void BM_JpegToPng12Megapixels(benchmark::State& state) {
  // Encoded once outside the loop: 4000 x 3000 is 12,000,000 pixels.
  const std::vector<std::uint8_t> jpeg =
      pelnor::testing::jpeg_file(pelnor::testing::two_colour_image(4000, 3000, 0xFF2040C0u, 0xFFC04020u));
  for (auto _ : state) {
    auto png = google::gslides_jpeg_to_png(jpeg);
    if (!png) state.SkipWithError(png.error().c_str());
    benchmark::DoNotOptimize(png);
  }
}
BENCHMARK(BM_JpegToPng12Megapixels)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace google_client_bench
