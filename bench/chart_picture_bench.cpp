// Chart pictures: reading the chart document out of a large picture, and saving a large picture
// from a chart window (base64 decoding, the chart check and the atomic file write).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "base/encode.h"
#include "documents/chart_png.h"
#include "platform/shell/app.h"
#include "testing/png_chunks.h"
#include "windows/app_state.h"
#include "windows/chart_save.h"

namespace chart_picture_bench {
namespace {

using pelnor::testing::png_chunk;

std::string codec1(std::string_view json) { return "\x01" + pelnor::testing::zlib_deflate(json); }

// A picture of about `total` bytes whose chart payload (codec 1) is about `payload` bytes, with
// the chunk right after IHDR as pages write it and filler pixel data after it.
std::string picture(std::size_t total, std::size_t payload) {
  std::mt19937_64 random(7);
  std::string json = "[";
  std::string data;
  while (true) {
    for (int i = 0; i < 20000; ++i) json += std::to_string(random() % 1000000007) + ",";
    data = codec1(json + "0]");
    if (data.size() >= payload) break;
  }
  std::string png("\x89PNG\r\n\x1a\n", 8);
  png += png_chunk("IHDR", std::string("\0\0\x04\0\0\0\x04\0\x08\x06\0\0\0", 13));
  png += png_chunk("prIv", data);
  std::string filler(total > png.size() + 24 ? total - png.size() - 24 : 0, '\0');
  for (std::size_t i = 0; i < filler.size(); i += 8) filler[i] = static_cast<char>(random());
  png += png_chunk("IDAT", filler);
  png += png_chunk("IEND", "");
  return png;
}

void BM_PngChartData(benchmark::State& state) {
  const std::string png = picture(20'000'000, 4'000'000);
  for (auto _ : state) {
    auto chart = pelnor::documents::png_chart_data(png);
    if (!chart || !*chart) state.SkipWithError("no chart");
    benchmark::DoNotOptimize(chart);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(png.size()));
  state.counters["picture_bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_PngChartData)->Unit(benchmark::kMillisecond);

void BM_SaveChart(benchmark::State& state) {
  const std::string png = picture(10'000'000, 1'000);
  const std::string text = "data:image/png;base64," + base::base64_encode(png);
  auto built = pelnor::platform::Builder().build(pelnor::platform::AppContext{});
  if (!built) {
    state.SkipWithError("no shell");
    return;
  }
  const auto dir = std::filesystem::temp_directory_path() / ("chart-save-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  pelnor::windows::AppState windows;
  const std::string target = (dir / "report.png").string();
  for (auto _ : state) {
    auto saved = pelnor::windows::save_chart(built->handle(), windows, "chart-bench", text, target, nullptr);
    if (!saved || !*saved) state.SkipWithError("not saved");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(png.size()));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveChart)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace chart_picture_bench
