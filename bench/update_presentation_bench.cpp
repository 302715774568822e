// update_presentation with 50 slide edits and 10 chart edits on a .pptx file, against a fake Hub
// that answers every request at once: what one call costs on the client side (checks, the
// chart edits' requests one after another, the commit and the report), loopback included.
#include <benchmark/benchmark.h>

#include "mcp/hub_client.h"
#include "mcp/tools/chart_dispatch.h"
#include "testing/fake_hub.h"
#include "testing/temp_home.h"

namespace update_presentation_bench {
namespace {

using base::json::Json;
constexpr int kSlideEdits = 50;
constexpr int kChartEdits = 10;

void BM_UpdatePresentation50Slides10Charts(benchmark::State& state) {
  pelnor::testing::TempHome home;
  home.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
  pelnor::testing::FakeHub hub;
  hub.publish(home.home());
  hub.answer("/mcp/file/charts", 200, R"({"charts":[]})");
  hub.answer("/mcp/chart_defaults/for_target", 200, R"({"chart_defaults_id":"cd-1"})");
  hub.answer("/mcp/file/sessions", 200, R"({"sessions":[],"google_slides":{"sessions":[]}})");
  hub.answer("/mcp/op", 200, R"({"ok":true,"details":{"ready":true,"ok":true}})");
  Json edits = Json::array();
  Json entries = Json::array();
  for (int i = 0; i < kSlideEdits; ++i) {
    edits.push_back(Json{{"slide", i + 1},
                         {"ops", Json::array({Json{{"op", "set_text"}, {"shape_id", "t1"}, {"text", "Slide " + std::to_string(i)}}})}});
    entries.push_back(Json{{"edit", i + 1}, {"slide", i + 1}, {"slide_id", "p" + std::to_string(i)}, {"status", "ok"}});
  }
  for (int i = 0; i < kChartEdits; ++i) {
    edits.push_back(Json{{"chart_ref", "pptx-file:f1/s" + std::to_string(i) + "/c1"},
                         {"ops", Json::array({Json{{"tool", "edit_chart"}, {"args", Json{{"title", "Chart " + std::to_string(i)}}}}})}});
  }
  hub.answer("/mcp/file/commit", 200, Json{{"file_path", "/decks/q3.pptx"}, {"written", true}, {"slide_edits", entries}}.dump());
  base::Runtime runtime;
  auto client = pelnor::mcp::hub_client_new(runtime);
  const Json arguments{{"file_path", "/decks/q3.pptx"}, {"edits", edits}};
  for (auto _ : state) {
    auto out = runtime.block_on(pelnor::mcp::tools::mcp_dispatch_chart_tool(*client, "update_presentation", arguments));
    if (out.is_error) {
      state.SkipWithError(out.text.c_str());
      break;
    }
    benchmark::DoNotOptimize(out);
  }
}
// One iteration is one call: the real time per iteration is the client-side time per call.
BENCHMARK(BM_UpdatePresentation50Slides10Charts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace update_presentation_bench
