// Serving pages from the web asset table, and decompressing one large entry.
#include <benchmark/benchmark.h>
#include <brotli/encode.h>

#include <random>

#include "app/web_assets.h"

namespace web_assets_bench {
using namespace pelnor::app;

namespace {

void BM_ServeIndexPage(benchmark::State& state) {
  // Table and policy are obtained before the loop, so the time covers asset_serve alone.
  const auto& table = pelnor::app::builtin_asset_table();
  const std::string policy = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";
  for (auto _ : state) benchmark::DoNotOptimize(pelnor::app::asset_serve(table, "/index.html", policy));
}
BENCHMARK(BM_ServeIndexPage)->Unit(benchmark::kMicrosecond);

// A 9 MB entry shaped like compiled code: repeated words with random noise between them.
void BM_DecompressLargeEntry(benchmark::State& state) {
  // The fixed seed gives the same text on every run, which keeps timings and the packed size
  // comparable.
  std::mt19937 rng(7);
  std::string file;
  static constexpr const char* kWords[] = {"local.get ", "i32.add ", "call $f", "br_if 0 ", "end\n"};
  // Each round adds at most 11 characters, so the text ends between 9,000,000 and 9,000,010 bytes.
  while (file.size() < 9'000'000) {
    file += kWords[rng() % 5];
    file += static_cast<char>('a' + rng() % 26);
  }
  std::string packed(BrotliEncoderMaxCompressedSize(file.size()), '\0');
  // The encoder takes n as the room in the buffer and leaves the packed length in it; the resize
  // then cuts off the unused tail.
  size_t n = packed.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, file.size(),
                        reinterpret_cast<const uint8_t*>(file.data()), &n, reinterpret_cast<uint8_t*>(packed.data()));
  packed.resize(n);
  // The entry carries the packed bytes together with the length of the text before packing.
  pelnor::app::AssetTable table{{{"/editor_bg.wasm", packed, file.size(), {}}}, {}};
  for (auto _ : state) benchmark::DoNotOptimize(pelnor::app::asset_serve(table, "/editor_bg.wasm", ""));
  // Throughput counts unpacked bytes, so it reads as the rate of output.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
  state.counters["compressed_bytes"] = static_cast<double>(packed.size());
}
BENCHMARK(BM_DecompressLargeEntry)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace web_assets_bench
