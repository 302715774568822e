// A page command's way in: the permission check, then dispatch to its body and the answer.
#include <benchmark/benchmark.h>

#include "app/app_config.h"
#include "commands/table.h"
#include "app/web_assets.h"
#include "app/permissions.h"
#include "platform/shell/script.h"

using namespace pelnor::app;
using namespace pelnor::commands;

namespace {

using namespace pelnor;

void BM_Admission(benchmark::State& state) {
  const platform::PermissionTable& table = permission_table();
  const char* names[] = {"plugin:window|minimize", "plugin:window|set_size", "plugin:store|get", "take_page_crash"};
  const char* windows[] = {"main", "chart-0b8f4c1e-3f7a-4d8e-9c51-2a6b7d9e0f13", "popover-menu-1", "presenter"};
  std::size_t i = 0;
  for (auto _ : state) {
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
    r.responder = platform::Responder(r.name, [&answers](platform::Reply reply) { answers += reply.ok; });
    pages.invoke(std::move(r));
  }
  if (answers != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a call went unanswered");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AdmissionAndDispatch);

}  // namespace

BENCHMARK_MAIN();
