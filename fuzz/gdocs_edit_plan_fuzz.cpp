// Fuzzes Google Docs edit planning with any JSON edit list against a fixture document whose one
// image carries chart data, the chart renderer faked.
// Checks: one result per edit, numbered 1..n, each failed with an error or prepared with notes;
// no two retained range edits overlap and each lies inside the document; the batch holds the
// style requests first and the replace requests last, and its range edits run from the end of the
// document towards its start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/async.h"
#include "base/json.h"
#include "google/targets/docs_plan.h"
#include "tests/app/google/targets/docs_documents.h"

namespace fuzz_gdocs_edit_plan_fuzz {

using base::json::Json;
using namespace pelnor::google::targets;

base::Task<base::Result<DocsRenderResult>> fake_render(DocsRenderRequest request) {
  if (request.width_emu <= 0 || request.height_emu <= 0) std::abort();
  DocsRenderResult out;
  out.png = "png";
  for (std::size_t i = 0; i < request.operations.size(); ++i) {
    const Json& op = request.operations[i];
    if (!op.is_object() || !op.contains("op") || !op["op"].is_string()) co_return base::fail("ops[" + std::to_string(i) + "] has no op");
    out.notes.push_back(op["op"].get<std::string>() + ": applied");
  }
  co_return out;
}

bool overlap(const PlannedEdit& a, const PlannedEdit& b) {
  if (a.start == a.end && b.start == b.end) return false;
  if (a.start == a.end) return b.start <= a.start && a.start < b.end;
  if (b.start == b.end) return a.start <= b.start && b.start < a.end;
  return a.start < b.end && b.start < a.end;
}

}  // namespace fuzz_gdocs_edit_plan_fuzz

FUZZ_TARGET(gdocs_edit_plan_fuzz) {
  using namespace fuzz_gdocs_edit_plan_fuzz;
  static base::Runtime runtime(base::Runtime::Options{.worker_threads = 1, .blocking_threads = 1, .clock = nullptr});
  static const GDocsDocument document = gdocs_document_structure(
      "d1", pelnor::google::docs_test::letter_document("d1", "https://lh3.googleusercontent.com/chart"));
  static const std::map<std::string, Json> charts{{"kix.chart1", Json{{"title", "Revenue"}}}};

  const auto value = base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  std::vector<Json> edits;
  if (value->is_array()) {
    edits.assign(value->begin(), value->end());
  } else {
    edits.push_back(*value);
  }
  const DocsPlan plan = runtime.block_on(gdocs_plan_edits(document, charts, edits, fake_render));

  if (plan.results.size() != edits.size()) std::abort();
  for (std::size_t i = 0; i < plan.results.size(); ++i) {
    const Json& r = plan.results[i];
    if (r["edit"] != i + 1) std::abort();
    if (r["status"] == "failed" ? !r["error"].is_string() : (r["status"] != "prepared" || !r["ops"].is_array())) std::abort();
  }
  for (std::size_t i = 0; i < plan.planned.size(); ++i) {
    const PlannedEdit& a = plan.planned[i];
    if (a.start < 1 || a.end < a.start || a.end > document.end_index) std::abort();
    if (plan.results[a.position]["status"] != "prepared") std::abort();
    for (std::size_t j = 0; j < i; ++j)
      if (overlap(a, plan.planned[j])) std::abort();
  }
  const PictureUri<std::string> uri = [](const PlannedEdit&) -> base::Result<std::string> { return "https://x/p.png"; };
  const auto batch = gdocs_batch_requests(plan, uri);
  if (!batch) std::abort();
  if (batch->first_replace + plan.replace_requests.size() != batch->requests.size()) std::abort();
  for (std::size_t i = 0; i < plan.style_requests.size(); ++i)
    if (batch->requests[i] != plan.style_requests[i]) std::abort();
  std::int64_t previous = INT64_MAX;
  for (const PlannedEdit* edit : gdocs_batch_order(plan)) {
    if (edit->start > previous) std::abort();
    previous = edit->start;
  }
  return 0;
}
