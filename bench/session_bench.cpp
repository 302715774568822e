// The local API's session check on its cached path, and one account-service request over the
// shared client's kept connection to a loopback service.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "account/hub_login.h"
#include "account/hub_request.h"
#include "platform/shell/app.h"
#include "account/session.h"
#include "account/session_check.h"
#include "testing/fake_account_service.h"
#include "testing/temp_home.h"

namespace session_bench {
using namespace pelnor::account;

namespace {

using namespace pelnor;

// An evaluation home with the account service at a loopback fake and a signed-in session.
struct SignedIn {
  SignedIn() {
    home.env().set("HALVESTROM_URL", fake.base_url());
    for (const char* name : {"HALVESTROM_HUB_URL", "HALVESTROM_SESSION_STORE", "HALVESTROM_SESSION_TOKEN"})
      home.env().unset(name);
    auto built = platform::Builder()
                     .manage(std::make_shared<SessionState>())
                     .manage(std::make_shared<HubLoginState>())
                     .build(platform::AppContext{});
    if (!built) return;
    app.emplace(std::move(*built));
    saved = session_save_after_login(app->handle(), Session{"bench-token", "Bench", "bench@example.com"});
  }
  pelnor::testing::TempHome home;
  pelnor::testing::FakeAccountService fake;
  std::optional<platform::App> app;
  base::Status saved = base::fail("no application");
};

// A session validated moments ago: no request, only the cache under its lock.
void BM_SessionRequireValidCached(benchmark::State& state) {
  SignedIn hub;
  if (!hub.saved) {
    state.SkipWithError(hub.saved.error().c_str());
    return;
  }
  const platform::AppHandle app = hub.app->handle();
  for (auto _ : state) {
    auto ok = session_require_valid(app);
    benchmark::DoNotOptimize(ok);
  }
  if (hub.fake.count("/api/validate-token") != 0) state.SkipWithError("the cached path sent a request");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SessionRequireValidCached);

// GET with the bearer token and a small JSON reply; the shared client keeps one connection.
void BM_HubRequestLoopbackRoundTrip(benchmark::State& state) {
  SignedIn hub;
  if (!hub.saved) {
    state.SkipWithError(hub.saved.error().c_str());
    return;
  }
  hub.fake.script("GET", "/api/projects", {200, R"({"projects":[{"id":"p1","name":"Deck"}]})"});
  const platform::AppHandle app = hub.app->handle();
  const std::size_t connections_before = hub.fake.connections();
  for (auto _ : state) {
    auto reply = hub_call(app, "GET", "/api/projects");
    if (!reply) {
      state.SkipWithError(reply.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(reply);
  }
  state.counters["connections"] = static_cast<double>(hub.fake.connections() - connections_before);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HubRequestLoopbackRoundTrip)->UseRealTime();

}  // namespace
}  // namespace session_bench
