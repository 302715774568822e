// Our JSON reader and writer against nlohmann's own parser and dump on the same ~5 MB document
// (pretty-printed, as the stores are). Ours should parse no slower than 1.5x nlohmann's parse.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "base/json.h"

namespace json_bench {
namespace {

using base::json::Json;

// A store-like document: records with ids, names (some escaped or non-ASCII), numbers,
// flags, nested lists and objects.
const std::string& document() {
  // The static is filled on the first call and then shared, so the document is built outside the
  // timed loops and all four benchmarks start from identical text.
  static const std::string text = [] {
    // The fixed seed gives the same values on every run, which keeps timings of separate runs
    // comparable.
    std::mt19937_64 rng(7);
    Json records = Json::array();
    std::string out;
    // `out` only gauges the compact size and changes once per thousand records, at i = 999, 1999
    // and so on, so the loop stops on a multiple of 1000 records. Dumping after every record would
    // make the build quadratic.
    for (int i = 0; out.size() < 3'150'000; ++i) {
      Json r = {
          {"id", "rec-" + std::to_string(i) + "-" + std::to_string(rng() % 100000)},
          {"name", i % 7 == 0 ? "Quarterly \"results\"\tré­sumé – draft " + std::to_string(i) : "Chart " + std::to_string(i)},
          {"updated_at_ms", 1700000000000 + static_cast<int64_t>(rng() % 1000000000)},
          {"ratio", static_cast<double>(rng() % 1000000) / 997.0},
          {"enabled", i % 2 == 0},
          {"tags", Json::array({"a", "bb", "ccc"})},
          {"series", Json::array({1.5, -2.25, static_cast<double>(i), 1e-7 * i, 3})},
          {"space", {{"type", "team"}, {"id", "t" + std::to_string(i % 13)}, {"name", nullptr}}},
      };
      records.push_back(std::move(r));
      if (i % 1000 == 999) out = records.dump();
    }
    // Indentation makes this text larger than the 3,150,000 compact bytes that end the loop.
    return records.dump(2);
  }();
  return text;
}

void BM_ParseOurs(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    // `v` is destroyed within the iteration, so the time covers freeing the parsed tree as well as
    // building it; the nlohmann loop below does the same.
    auto v = base::json::parse(text);
    if (!v) state.SkipWithError(v.error().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetLabel(std::to_string(text.size() / 1024) + " KiB");
}

void BM_ParseNlohmann(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto v = Json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_WriteOurs(benchmark::State& state) {
  const Json value = *base::json::parse(document());
  size_t size = 0;
  for (auto _ : state) {
    auto text = base::json::write(value);
    size = text.size();
    benchmark::DoNotOptimize(text);
  }
  // Throughput counts the bytes written, taken from the last output, not the size of the indented
  // document that was parsed beforehand.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_WriteNlohmann(benchmark::State& state) {
  const Json value = Json::parse(document());
  size_t size = 0;
  for (auto _ : state) {
    // Without an indent argument dump() writes compact text, so its size is smaller than
    // document()'s.
    auto text = value.dump();
    size = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteNlohmann)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace json_bench
