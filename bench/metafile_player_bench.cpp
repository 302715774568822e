// Metafile playback core: recording commands, combining clip rectangles, decoding a large DIB.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "slide-editor/metafile/clip.h"
#include "slide-editor/metafile/dib.h"
#include "slide-editor/metafile/player.h"

namespace metafile_player_bench {
namespace mf = quarvelin::metafile;

namespace {

// 200,000 line commands under a 64-rectangle clip, as a LineTo-only picture records them.
void BM_RecordLines(benchmark::State& state) {
  std::vector<mf::ClipRect> rects;
  for (int i = 0; i < 64; ++i) rects.push_back({i * 2.0, 0, i * 2.0 + 1, 100});
  const std::vector<mf::PointD> to{{50, 50}};
  for (auto _ : state) {
    mf::PlayerState s;
    mf::select_clip_rects(s, rects, mf::kRgnCopy);
    for (std::size_t i = 0; i < mf::kMaxCommands; ++i) mf::polyline_to(s, to);
    benchmark::DoNotOptimize(s.commands.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mf::kMaxCommands));
}
BENCHMARK(BM_RecordLines)->Unit(benchmark::kMillisecond);

// Combining two 64-rectangle clips in every region mode.
void BM_CombineClips(benchmark::State& state) {
  std::vector<mf::ClipRect> a, b;
  for (int i = 0; i < 64; ++i) {
    a.push_back({i * 3.0, 0, i * 3.0 + 2, 200});
    b.push_back({0, i * 3.0, 200, i * 3.0 + 2});
  }
  const auto current = mf::ClipRegion::of(a);
  for (auto _ : state) {
    for (std::uint32_t mode = mf::kRgnAnd; mode <= mf::kRgnCopy; ++mode) {
      benchmark::DoNotOptimize(mf::clip_region_combine(current, b, mode, mf::ClipRect{0, 0, 200, 200}));
    }
  }
  state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_CombineClips);

// A 4000 x 3000 24-bit bottom-up DIB to RGBA; bytes are the stored bits.
void BM_DecodeDib24(benchmark::State& state) {
  constexpr std::int32_t w = 4000, h = 3000;
  std::vector<std::uint8_t> header(40, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&header[at], &v, 4); };
  put32(0, 40), put32(4, w), put32(8, h);
  header[12] = 1, header[14] = 24;
  std::vector<std::uint8_t> bits(std::size_t{(w * 24 + 31) / 32 * 4} * h);
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i * 31);
  for (auto _ : state) {
    auto b = mf::dib_decode(header, bits, false);
    benchmark::DoNotOptimize(b->pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bits.size()));
}
BENCHMARK(BM_DecodeDib24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace metafile_player_bench
