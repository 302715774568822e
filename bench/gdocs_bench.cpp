// Google Docs: the structure and the inspect reply of a 2,000-paragraph document, and planning
// 1,000 range edits against it (each new range is checked against every one kept so far).
#include <benchmark/benchmark.h>

#include <string>

#include "base/async.h"
#include "base/json.h"
#include "google/targets/docs_outline.h"
#include "google/targets/docs_plan.h"
#include "google/targets/docs_read.h"

namespace gdocs_bench {
namespace {

using base::json::Json;
using namespace pelnor::google::targets;

// 2,000 paragraphs of 40 characters (every tenth in a one-cell table, every fiftieth a bullet).
Json long_document() {
  Json content = Json::array({Json{{"endIndex", 1}, {"sectionBreak", Json::object()}}});
  // Index 0 belongs to the section break, which ends at 1, so the first paragraph starts at 1.
  std::int64_t at = 1;
  for (int i = 0; i < 2000; ++i) {
    // The dots make up for the digits: 10 characters of prefix, 29 of number and dots, and the
    // newline give 40. For i = 7 that is one digit and 28 dots. The index arithmetic below depends
    // on this fixed length.
    const std::string text = "Paragraph " + std::to_string(i) + std::string(29 - std::to_string(i).size(), '.') + "\n";
    Json paragraph{{"startIndex", at},
                   {"endIndex", at + 40},
                   {"paragraph", Json{{"elements", Json::array({Json{{"startIndex", at}, {"textRun", {{"content", text}}}}})},
                                      {"paragraphStyle", {{"namedStyleType", i % 100 == 0 ? "HEADING_1" : "NORMAL_TEXT"}}}}}};
    // Must come before the paragraph is placed in the content. Every multiple of 50 is also a
    // multiple of 10, so each bullet ends up inside a table cell.
    if (i % 50 == 0) paragraph["paragraph"]["bullet"] = Json{{"listId", "l"}};
    if (i % 10 == 0) {
      // The table takes the start and end of its paragraph, so `at` advances by 40 in both
      // branches.
      content.push_back(Json{{"startIndex", at},
                             {"endIndex", at + 40},
                             {"table", {{"tableRows", Json::array({Json{{"tableCells", Json::array({Json{
                                                                       {"content", Json::array({paragraph})}}})}}})}}}});
    } else {
      content.push_back(std::move(paragraph));
    }
    at += 40;
  }
  return Json{{"title", "Long"}, {"revisionId", "r"}, {"body", {{"content", std::move(content)}}}};
}

void BM_GdocsStructure2000(benchmark::State& state) {
  const Json source = long_document();
  for (auto _ : state) benchmark::DoNotOptimize(gdocs_document_structure("d", source));
}
BENCHMARK(BM_GdocsStructure2000)->Unit(benchmark::kMillisecond);

void BM_GdocsInspectReply2000(benchmark::State& state) {
  // Built once outside the loop; the timing covers making the reply and writing it as JSON text.
  const GDocsDocument doc = gdocs_document_structure("d", long_document());
  for (auto _ : state) benchmark::DoNotOptimize(base::json::write(gdocs_inspect_reply(doc, {})));
}
BENCHMARK(BM_GdocsInspectReply2000)->Unit(benchmark::kMillisecond);

// Fills the renderer parameter of the planner. The edits below only delete ranges and replace
// text.
base::Task<base::Result<DocsRenderResult>> no_render(DocsRenderRequest) { co_return base::fail("no charts here"); }

void BM_GdocsPlan1000Edits(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the worker threads are then started only once.
  static base::Runtime runtime(base::Runtime::Options{.worker_threads = 1, .blocking_threads = 1, .clock = nullptr});
  const GDocsDocument doc = gdocs_document_structure("d", long_document());
  std::vector<Json> edits;
  for (int i = 0; i < 1000; ++i) {
    // Lands on the second character of every other paragraph: i = 1 gives 82, and paragraph 2
    // starts at 81. Ranges are at most 10 long and 80 apart, so none overlap, and the last ends at
    // 79932, inside the document's end of 80001.
    const std::int64_t start = 2 + 80 * static_cast<std::int64_t>(i);
    if (i % 2 == 0) {
      edits.push_back(Json{{"op", "delete_range"}, {"start_index", start}, {"end_index", start + 10}});
    } else {
      edits.push_back(Json{{"op", "replace_range"}, {"start_index", start}, {"end_index", start + 5}, {"text", "new"}});
    }
  }
  // Assigned in each iteration, not summed, so the counter reports the requests of one plan.
  std::size_t requests = 0;
  for (auto _ : state) {
    const DocsPlan plan = runtime.block_on(gdocs_plan_edits(doc, {}, edits, no_render));
    const PictureUri<std::string> uri = [](const PlannedEdit&) -> base::Result<std::string> { return ""; };
    requests = gdocs_batch_requests(plan, uri)->requests.size();
  }
  state.counters["requests"] = static_cast<double>(requests);
}
BENCHMARK(BM_GdocsPlan1000Edits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gdocs_bench
