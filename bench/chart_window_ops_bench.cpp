// Chart window requests of the local API: operation round trips through the dispatcher's runner
// to a page that answers at once, on an in-process Hub over the headless shell (operations per
// second, "items_per_second"; each starts one thread that waits for the answer, and the shell
// loop is polled without sleeping, so give it two or more cores), and the script a page receives
// around a 1 MB chart document (microseconds per script).
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "api/chart_ops.h"
#include "app/hub_runtime.h"
#include "app_entry.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"
#include "windows/app_state.h"

namespace chart_window_ops_bench {
namespace {

using namespace pelnor;
using base::json::Json;
using namespace std::chrono_literals;

// About `bytes` of chart JSON: series of 100 numbers each, a title with characters a script
// must escape.
Json chart_document(std::size_t bytes) {
  Json series = Json::array();
  std::size_t size = 0;
  for (int k = 0; size < bytes; ++k) {
    Json s{{"name", "Series " + std::to_string(k)}, {"values", Json::array()}};
    for (int i = 0; i < 100; ++i) s["values"].push_back(i * 1.25 + k);
    size += s.dump().size();
    series.push_back(std::move(s));
  }
  return Json{{"title", "Quarterly \"sales\" </script>\u2028"}, {"series", std::move(series)}};
}

void BM_OpScriptAround1MbChart(benchmark::State& state) {
  const Json args = chart_document(std::size_t{1} << 20);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const Json payload = api::chart_op_payload("apply_chart_data", args, "00000000-0000-4000-8000-000000000000");
    const std::string script = api::chart_op_script(payload);
    bytes = script.size();
    benchmark::DoNotOptimize(script.data());
  }
  state.counters["script_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OpScriptAround1MbChart)->Unit(benchmark::kMicrosecond);

void BM_OpRoundTrip(benchmark::State& state) {
  pelnor::testing::TempHome home;
  home.env().unset("HALVESTROM_SILENT_BOOT");
  app::HubRuntime runtime;
  app::ScopedHubRuntime scoped(runtime);
  const std::vector<std::string> args{"pelnor"};
  auto built = hub_build(args);
  if (!built) {
    state.SkipWithError(built.error().c_str());
    return;
  }
  std::optional<platform::App> app(std::move(*built));
  if (!app->start([](platform::AppHandle& h, const platform::RunEvent& e) { app_run_event_handler(h, e); })) {
    state.SkipWithError("the Hub did not start");
    return;
  }
  app->pump();
  const std::string label = "chart-11111111-2222-4333-8444-555555555555";
  platform::WindowConfig config;
  config.label = label;
  config.focused = false;
  if (!app->handle().create_window(std::move(config))) {
    state.SkipWithError("no chart window");
    return;
  }
  (**windows::app_state(app->handle())->mcp_ready.lock())[label] = true;
  auto page = pelnor::testing::FakePage::attach_label(app->handle(), label);
  page->react({"halvestrom:mcp-op", "report_mcp_op_result",
               [](const Json& p) { return Json{{"requestId", p.at("requestId")}, {"ok", true}}; }});

  for (auto _ : state) {
    auto sending = api::chart_window_op_send(app->handle(), label, "noop", Json::object());
    auto done = std::async(std::launch::async, [&] { return runtime.async().block_on(std::move(sending)); });
    // The loop is polled without waiting: a wait would add its own time to each round trip.
    while (done.wait_for(0ms) != std::future_status::ready) app->pump(0ms);
    const auto answer = done.get();
    if (!answer || !answer->ok) {
      state.SkipWithError("the page did not answer");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  page.reset();
  runtime.stop();
  app.reset();
}
BENCHMARK(BM_OpRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace chart_window_ops_bench
