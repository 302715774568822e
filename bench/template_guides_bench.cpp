// The checksums of a 100 MB template upload (SHA-256 and MD5 over the whole file, MB/s) and the
// rendering of a guide's naming rule (ns per name).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "base/json.h"
#include "templates/guide_naming.h"
#include "templates/pptx_template_upload.h"
#include "templates/template_sync_client.h"

namespace template_guides_bench {
namespace {

void BM_TemplateUploadChecksums(benchmark::State& state) {
  std::string bytes(pelnor::templates::kMaxTemplateFileBytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<char>(i / 4096);
  for (auto _ : state) benchmark::DoNotOptimize(pelnor::templates::template_upload_checksums(bytes, 7));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_TemplateUploadChecksums)->Unit(benchmark::kMillisecond);

void BM_GuideNamingRender(benchmark::State& state) {
  using namespace std::chrono;
  const year_month_day date = 2025y / March / 7;
  for (auto _ : state)
    benchmark::DoNotOptimize(pelnor::templates::guide_naming_render("  Board pack {Month} {yyyy} ({q}, week {week}) {team} ", date));
}
BENCHMARK(BM_GuideNamingRender);

}  // namespace
}  // namespace template_guides_bench
