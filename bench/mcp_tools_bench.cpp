// The shared text layer of the MCP tools: the duration stamp on a 5 MB JSON result text, and the
// inspection report over a 300-slide reply (bytes of the reply's JSON text per second).
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "mcp/tools/slide_report.h"
#include "mcp/tools/tool_result.h"

namespace mcp_tools_bench {
namespace {

using base::json::Json;

const std::string& big_result_text() {
  static const std::string text = [] {
    Json rows = Json::array();
    // The size is measured once per thousand rows, not after every row.
    for (int i = 0; i % 1000 != 0 || base::json::write(rows).size() < 5'000'000; ++i) {
      // At i = 0 the size check runs on an empty array and passes; from 1 to 999 the remainder
      // alone keeps the loop going, and the next check comes at i = 1000. The row count is thus a
      // multiple of 1000, and the text can overshoot 5,000,000 bytes by up to one batch.
      rows.push_back({{"label", "Category " + std::to_string(i)}, {"value", i * 1.25}, {"flags", {true, false}}});
    }
    return base::json::write(Json{{"status", "ok"}, {"rows", rows}});
  }();
  return text;
}

void BM_ResultTextAddDuration(benchmark::State& state) {
  const std::string& text = big_result_text();
  for (auto _ : state) {
    // The shared input is const, so each iteration stamps the same unstamped text and durations do
    // not pile up.
    std::string out = pelnor::mcp::tools::result_text_add_duration(text, 42);
    benchmark::DoNotOptimize(out);
  }
  // The rate counts input bytes, without what the stamp adds.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ResultTextAddDuration)->Unit(benchmark::kMillisecond);

Json slide(int n) {
  Json shapes = Json::array();
  for (int s = 0; s < 8; ++s) {
    Json paragraphs = Json::array();
    for (int p = 0; p < 4; ++p) {
      paragraphs.push_back({{"level", p % 3}, {"bullet", p % 2 ? "arabicPeriod" : "\u2022"},
                            {"text", "Point " + std::to_string(p) + " of a slide that says something worth reading"}});
    }
    // Ids run from 2 to 9, clear of the 20 and 21 used below. Frames do not overlap: the first
    // ends at 20 + 54.5 = 74.5 and the next starts at 80.
    shapes.push_back({{"shape_id", s + 2}, {"name", "Shape " + std::to_string(s)}, {"kind", "text"},
                      {"frame_px", {{"x", 40}, {"y", 20 + s * 60}, {"width", 880}, {"height", 54.5}}},
                      {"paragraphs", paragraphs}});
  }
  shapes.push_back({{"shape_id", 20}, {"name", "Chart"}, {"kind", "chart"},
                    {"chart", {{"chart_ref", "pptx-file:f/" + std::to_string(n) + "/20"}, {"title", "Revenue"},
                               {"summary", "bar, 2 series"}, {"values", {{"Q1", {{"a", 1}, {"b", 2}}}, {"Q2", "3"}}}}}});
  // The rows need a length other than two: nlohmann's initializer lists turn a list made up of
  // pairs that start with a string into an object, not an array of rows.
  shapes.push_back({{"shape_id", 21}, {"name", "Table"}, {"kind", "table"},
                    {"table", {{"rows", 3}, {"columns", 3}, {"cells", {{"a", "b", "c"}, {"d", nullptr, "f"}, {"g", "h", "i"}}}}}});
  return {{"slide", n}, {"slide_id", "s" + std::to_string(n)}, {"layout", "Title and Content"},
          {"thumbnail_png", "/tmp/t/" + std::to_string(n) + ".png"}, {"shapes", shapes},
          {"notes", std::string(600, 'n') + "\nend"}};
}

void BM_PptxSlideReport300(benchmark::State& state) {
  Json slides = Json::array();
  for (int n = 1; n <= 300; ++n) slides.push_back(slide(n));
  // Measured once on the whole array of slides before timing starts, as the basis for the byte
  // rate.
  const std::size_t bytes = base::json::write(slides).size();
  for (auto _ : state) {
    std::size_t lines = 0;
    // One iteration reports on all 300 slides. Summing the sizes makes every report feed the value
    // handed to DoNotOptimize; the sum itself is not published.
    for (const Json& s : slides) lines += pelnor::mcp::tools::pptx_slide_report(s).size();
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PptxSlideReport300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mcp_tools_bench
