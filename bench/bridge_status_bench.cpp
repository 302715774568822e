// The bridge status the pages receive every 2 s, built from 6 Chrome profiles with 60 Slides
// tabs and 10 add-in connections (detection answers kept from the first build), and an export
// upload of 2,000,000 bytes stored and handed to its waiting request.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/sync.h"
#include "bridge/bridge_ops.h"
#include "bridge/bridge_status.h"
#include "bridge/request_routing.h"
#include "windows/app_state.h"

namespace bridge_status_bench {
namespace {

using namespace pelnor;

// Writes the connections and tabs straight into the state's maps, with no sockets involved. Each
// insertion takes the map's lock for that one statement, so no two locks are held together.
void fill(windows::AppState& app) {
  windows::BridgeState& state = app.bridge;
  // One reading of the clock serves every tab and add-in, so all of them have the same last-seen
  // time.
  const std::uint64_t now = bridge::now_ms(state);
  for (int p = 0; p < 6; ++p) {
    windows::BrowserConnection c;
    c.bridge_id = "profile-" + std::to_string(p);
    c.label = std::string(1, static_cast<char>('A' + p));
    c.syncing = false;
    (**state.browser_connections.lock())[c.bridge_id] = c;
    for (int t = 0; t < 10; ++t) {
      windows::BridgeTab tab;
      tab.bridge_id = c.bridge_id;
      // Ids stay distinct across profiles because each has fewer than 100 tabs: profile 3, tab 7
      // gets 307 and the presentation deck-307.
      tab.tab_id = p * 100 + t;
      tab.presentation_id = "deck-" + std::to_string(tab.tab_id);
      tab.title = "Quarterly review " + std::to_string(t) + " - Google Slides";
      tab.url = "https://docs.example/presentation/d/" + tab.presentation_id + "/edit";
      // Only the first tab of each profile is active, six in all.
      tab.is_active = t == 0;
      tab.last_seen_ms = now;
      (**state.tabs.lock())[bridge::tab_key(tab.bridge_id, tab.tab_id)] = tab;
    }
  }
  for (int a = 0; a < 10; ++a) {
    windows::PptxConnection c;
    c.connection_id = "conn-" + std::to_string(a);
    // Ten connections share three bridge ids: addin-0 has connections 0, 3, 6 and 9, the other two
    // have three each.
    c.bridge_id = "addin-" + std::to_string(a % 3);
    // Integer division pairs neighbours, so conn-4 and conn-5 both show ppt-2 and there are five
    // presentations.
    c.presentation_id = "ppt-" + std::to_string(a / 2);
    c.presentation_title = "C:\\Decks\\Budget " + std::to_string(a) + ".pptx";
    c.last_seen_ms = now;
    (**state.pptx_connections.lock())[c.connection_id] = c;
  }
  // Runs last, so that the refresh sees every entry added above.
  bridge::bridge_flags_refresh(state);
}

void BM_BridgeStatusBuild(benchmark::State& st) {
  windows::AppState app;
  fill(app);
  (void)bridge::bridge_status_build(app, {});  // detection answers are kept from here on
  for (auto _ : st) benchmark::DoNotOptimize(bridge::bridge_status_build(app, {}));
}
BENCHMARK(BM_BridgeStatusBuild)->Unit(benchmark::kMicrosecond);

void BM_ExportUploadStored(benchmark::State& st) {
  windows::AppState app;
  // The 8-byte PNG signature plus filler comes to exactly 2,000,000 bytes. Only the signature is
  // real, so the data would not decode as an image.
  const std::string png = std::string("\x89PNG\r\n\x1a\n") + std::string(2'000'000 - 8, 'x');
  // The process id keeps runs going on at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("bridge-status-bench-" + std::to_string(::getpid()));
  int n = 0;
  for (auto _ : st) {
    // A fresh id for every upload gives each one its own waiter, registered before the upload is
    // handed in.
    const std::string id = "r" + std::to_string(n++);
    auto waiter = std::make_shared<base::ReplySlot<windows::BridgeRpcResult>>();
    (**app.bridge.rpc_waiters.lock())[id] = waiter;
    auto stored = bridge::mcp_export_file_path(app.bridge, folder, id, png, 1200, 700);
    // try_take does not wait, so this also checks that the result is already in the slot when the
    // upload call returns.
    if (!stored || !waiter->try_take()) st.SkipWithError("upload not stored");
  }
  // Clearing the folder comes after the loop, so deletion is not timed.
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ExportUploadStored)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bridge_status_bench
