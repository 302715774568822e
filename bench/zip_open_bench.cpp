// Opening archives of many entries: the central directory read, every name checked against the
// others (as the part names they spell) and every local header against its directory record.
// 50,000 entries is the most an archive may hold by default.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/zip.h"

namespace zip_open_bench {
namespace {

// An archive of `n` small stored entries named as a deck's parts are.
const std::string& archive_of(std::size_t n) {
  static std::string bytes;
  static std::size_t made = 0;
  if (made != n) {
    std::vector<std::string> names;
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) names.push_back("ppt/slides/_rels/slide" + std::to_string(i + 1) + ".xml.rels");
    std::vector<base::ZipWriteEntry> entries;
    for (const auto& name : names) entries.push_back({name, "x", true});
    bytes = base::zip_write_deterministic(entries).value();
    made = n;
  }
  return bytes;
}

void BM_OpenManyEntries(benchmark::State& state) {
  const std::string& bytes = archive_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(base::ZipArchive::open_bytes(bytes).value().entry_count());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenManyEntries)->Arg(50'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zip_open_bench
