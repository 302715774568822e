// A page command's way in: the permission check, then dispatch to its body and the answer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "api/chart_ops.h"
#include "app/app_config.h"
#include "app/hub_runtime.h"
#include "commands/command_rows.h"
#include "commands/table.h"
#include "windows/app_state.h"
#include "windows/chart_reports.h"
#include "app/web_assets.h"
#include "app/permissions.h"
#include "platform/shell/script.h"

namespace command_dispatch_bench {
using namespace pelnor::app;
using namespace pelnor::commands;

namespace {

using namespace pelnor;

// Times the steps a page command passes through, first apart and then joined: the permission
// check, the whole invoke path, two kinds of name look-up, and a chart operation sent to a page
// and answered. The look-ups and the check walk fixed arrays by a running index, so one run mixes
// different inputs. In the chart round trip two threads share the app state: the timed thread
// sends an operation and blocks, while the page thread finds it in the pending map and reports the
// answer.
void BM_Admission(benchmark::State& state) {
  const platform::PermissionTable& table = permission_table();
  const char* names[] = {"plugin:window|minimize", "plugin:window|set_size", "plugin:store|get", "take_page_crash"};
  const char* windows[] = {"main", "chart-0b8f4c1e-3f7a-4d8e-9c51-2a6b7d9e0f13", "popover-menu-1", "presenter"};
  std::size_t i = 0;
  for (auto _ : state) {
    // The name changes on each pass and the window on each fourth, so 16 passes cover all 4 x 4
    // pairs; i = 6 checks names[2] against windows[1].
    bool ok = platform::admitted(table, names[i % 4], windows[(i / 4) % 4], windows[(i / 4) % 4], true);
    benchmark::DoNotOptimize(ok);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Admission);

// The shell's whole path for one own command: admission, table look-up, argument-free body,
// JSON answer through the responder.
void BM_AdmissionAndDispatch(benchmark::State& state) {
  platform::Builder builder;
  builder.invoke_handler(commands::invoke_handler);
  auto app = builder.build(generated_app_context(embedded_asset_resolver()));
  if (!app) {
    state.SkipWithError(app.error().c_str());
    return;
  }
  const platform::ShellScript pages(app->handle());
  std::size_t answers = 0;
  for (auto _ : state) {
    platform::InvokeRequest r;
    r.name = "take_page_crash";
    r.window_label = r.webview_label = "chart-0b8f4c1e-3f7a-4d8e-9c51-2a6b7d9e0f13";
    // Adds 1 for a reply that is ok and 0 for a refused one, so the counter holds successful
    // answers, not calls. It is captured by reference and must outlive the responders.
    r.responder = platform::Responder(r.name, [&answers](platform::Reply reply) { answers += reply.ok; });
    pages.invoke(std::move(r));
  }
  // Nothing above waits or pumps the app, so the counts agree only if each call was answered with
  // success by the end of the loop.
  if (answers != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a call went unanswered");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AdmissionAndDispatch);

// Recognising a name: the bound table's look-up and the fixed rows' length-then-bytes match, over
// names found and not found (ns per call).
void BM_NameLookup(benchmark::State& state) {
  HubRuntime runtime;
  ScopedHubRuntime scoped(runtime);
  const CommandTable& table = command_table();
  // Includes near misses that a length test cannot reject: "Hub_login" differs from "hub_login" in
  // its first byte alone, and the name ending in "defaultz" differs from its neighbour in the last
  // byte alone, so the rest has to be compared.
  const std::string_view names[] = {"hub_login", "presentation_template_set_chart_defaults", "report_mcp_op_result",
                                    "Hub_login", "popover_log", "not_a_command_at_all", "take_page_crash",
                                    "presentation_template_set_chart_defaultz"};
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    const std::string_view name = names[i++ % std::size(names)];
    found += table.contains(name);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NameLookup);

// Walks the same eight names as BM_NameLookup, but sets up no runtime and no bound table, so the
// two times can be set side by side.
void BM_RowLookup(benchmark::State& state) {
  const std::string_view names[] = {"hub_login", "presentation_template_set_chart_defaults", "report_mcp_op_result",
                                    "Hub_login", "popover_log", "not_a_command_at_all", "take_page_crash",
                                    "presentation_template_set_chart_defaultz"};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(find_command_row(names[i++ % std::size(names)]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowLookup);

// One chart operation from the native side to a page that answers at once, through the answering
// command's body: register, event, script, answer, wake (µs per round trip).
void BM_ChartOpRoundTrip(benchmark::State& state) {
  HubRuntime runtime;
  ScopedHubRuntime scoped(runtime);
  auto app_state = windows::app_state_new();
  auto app = platform::Builder().manage(app_state).build(platform::AppContext{});
  if (!app || !app->start()) {
    state.SkipWithError("no app");
    return;
  }
  const std::string label = "chart-0b8f4c1e-3f7a-4d8e-9c51-2a6b7d9e0f13";
  platform::WindowConfig config;
  config.label = label;
  if (!app->handle().create_window(std::move(config))) {
    state.SkipWithError("no window");
    return;
  }
  (**app_state->mcp_ready.lock())[label] = true;
  std::atomic<bool> stop{false};
  // Plays the page by polling the pending map and answering its first entry. The guard lives only
  // as long as the if statement, so the lock is released before the answer is reported. With
  // nothing pending the id stays empty and the thread yields.
  std::thread page([&] {
    while (!stop.load()) {
      std::string id;
      if (auto guard = app_state->pending_mcp_ops.lock(); guard && !(*guard)->empty()) id = (*guard)->begin()->first;
      if (id.empty()) {
        std::this_thread::yield();
        continue;
      }
      windows::WindowOpResult answer;
      answer.ok = true;
      (void)windows::report_mcp_op_result(app->handle(), *app_state, label, id, std::move(answer));
    }
  });
  for (auto _ : state) {
    // This thread blocks without pumping the shell, so the answer has to come from the page
    // thread.
    auto result = runtime.async().block_on(api::chart_window_op_send(app->handle(), label, "noop", base::json::Json::object()));
    if (!result || !result->ok) {
      state.SkipWithError("the operation was not answered");
      break;
    }
    app->pump();
  }
  // A failed operation breaks out of the loop instead of returning, so that it also reaches this
  // point: destroying a thread that is still joinable ends the program, and the page thread uses
  // app and app_state until it is joined.
  stop = true;
  page.join();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChartOpRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace command_dispatch_bench
