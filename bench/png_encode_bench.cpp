// The PNG writer alone: a slide-like picture made here, and any real slide pictures (PNGs
// written by pelnor-render, say) found in the folder PELNOR_PNG_BENCH_DIR, each decoded once
// and then encoded over and over, handed over premultiplied as the slide renderer does. The counters give the PNG's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/image.h"

namespace png_encode_bench {
namespace {

// 1280 x 720: a flat background, a vertical gradient band, lines of "text" (short strokes with
// soft edges) and a noisy photo in one corner.
base::Image slide_like_picture() {
  constexpr std::uint32_t w = 1280, h = 720;
  base::Image image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  std::uint32_t noise = 1;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &image.rgba[(std::size_t{y} * w + x) * 4];
      std::uint8_t r = 250, g = 248, b = 240;
      if (y < 120) r = g = static_cast<std::uint8_t>(40 + y), b = 200;
      if (y > 200 && y < 500 && x > 80 && x < 700 && (y / 40) % 2 == 0 && (x / 9) % 3 != 0) {
        const auto ink = static_cast<std::uint8_t>(((x * 37 + y * 11) % 5) * 40);
        r = g = b = ink;
      }
      if (x >= 800 && y >= 250 && y < 650) {
        noise = noise * 1103515245u + 12345u;
        r = static_cast<std::uint8_t>(x / 4 + (noise >> 28));
        g = static_cast<std::uint8_t>(y / 3 + (noise >> 27 & 7));
        b = static_cast<std::uint8_t>((x + y) / 8 + (noise >> 29));
      }
      p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
  }
  return image;
}

void run(benchmark::State& state, const base::Image& image, base::PngAlpha alpha = base::PngAlpha::straight) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto png = base::encode_png(image.width, image.height, image.rgba, alpha);
    bytes = png ? png->size() : 0;
    benchmark::DoNotOptimize(png);
  }
  state.counters["png_kb"] = static_cast<double>(bytes) / 1024;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.rgba.size()));
}

const bool registered = [] {
  static const base::Image made = slide_like_picture();
  benchmark::RegisterBenchmark("BM_EncodePng/slide_like_1280x720",
                               [](benchmark::State& s) { run(s, made); })->Unit(benchmark::kMillisecond);
  // The same picture handed over premultiplied, as the slide renderer does: opaque rows are read
  // in place, so this costs what the straight form does.
  benchmark::RegisterBenchmark("BM_EncodePng/slide_like_1280x720_premultiplied",
                               [](benchmark::State& s) { run(s, made, base::PngAlpha::premultiplied); })
      ->Unit(benchmark::kMillisecond);
  const char* dir = std::getenv("PELNOR_PNG_BENCH_DIR");
  if (dir == nullptr) return true;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().extension() == ".png") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto decoded = base::decode_png(bytes);
    if (!decoded) continue;
    const auto* image = new base::Image(std::move(*decoded));  // lives as long as the benchmark
    benchmark::RegisterBenchmark(("BM_EncodePng/" + file.stem().string()).c_str(),
                                 [image](benchmark::State& s) { run(s, *image, base::PngAlpha::premultiplied); })
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace png_encode_bench
