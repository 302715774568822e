// Metafile playback: parse (bytes to drawing) and cropped playback of the public sample
// metafiles, loose and inside decks (MB/s, items/s), a 200,000-command EMF and a 4000 x 3000
// 24-bit StretchDIBits. The samples are read from the shared corpus in place; without it only
// the generated pictures run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/test/zip_file.h"
#include "base/zip.h"
#include "slide-editor/metafile/drawing.h"
#include "slide-editor/metafile/tests/record_writer.h"

namespace metafile_bench {
namespace {

using namespace quarvelin::metafile;
using quarvelin::metafile::testing::Bytes;
namespace fs = std::filesystem;
namespace t = quarvelin::metafile::testing;

// Takes the name by value so it can be lowercased in place: "IMAGE1.WMF" passes as "image1.wmf".
// The lambda's unsigned char parameter matters, because std::tolower is undefined for negative
// values, which a non-ASCII byte can be where char is signed.
bool metafile_name(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.ends_with(".emf") || name.ends_with(".wmf");
}

// Loads the samples on the first call and hands out the same vector afterwards. Both corpus
// benchmarks call it before their timed loop, so directory walking and unzipping never count
// towards a result.
const std::vector<Bytes>& corpus() {
  static const std::vector<Bytes> samples = [] {
    std::vector<Bytes> out;
    const fs::path dir = METAFILE_BENCH_CORPUS;
    // A missing folder yields an empty list, which the callers turn into a skipped benchmark, not
    // a failure.
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (metafile_name(e.path().filename().string())) {
        std::ifstream in(e.path(), std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      } else if (e.path().extension() == ".pptx") {
        auto zip = base::test::open_zip_file(e.path());
        if (!zip) continue;
        for (std::uint64_t i = 0; i < zip->entry_count(); ++i) {
          const auto name = zip->entry_name(i);
          // Entries whose name or data can't be read are passed over one by one, so one bad entry
          // doesn't lose the rest of the deck.
          if (!name || !metafile_name(*name)) continue;
          if (const auto data = zip->read(i)) out.emplace_back(data->begin(), data->end());
        }
      }
    }
    return out;
  }();
  return samples;
}

// Even records go to (100, 100) and odd ones back to (0, 0), so consecutive records never repeat
// the same end point.
Bytes lines_emf(int count) {
  Bytes b = t::EmfHeader{}.bytes();
  const Bytes there = t::emr_two(54, 100, 100), back = t::emr_two(54, 0, 0);
  for (int i = 0; i < count; ++i) {
    const Bytes& r = i % 2 ? back : there;
    b.insert(b.end(), r.begin(), r.end());
  }
  const Bytes e = t::emf_eof();
  b.insert(b.end(), e.begin(), e.end());
  return b;
}

Bytes big_bitmap_emf() {
  t::DibBuilder dib;
  dib.width = 4000, dib.height = 3000, dib.bit_count = 24;
  // A row is 4000 x 3 = 12,000 bytes, already a multiple of four, so it needs no padding. The
  // 3,000 rows make 36 MB of pixel data.
  dib.rows.assign(3000, Bytes(12000, 0x7F));
  return t::emf_file({t::emr_stretch_dibits(dib, 0, 0, 100, 75)});
}

void parse_all(benchmark::State& state, const std::vector<Bytes>& pictures) {
  std::uint64_t bytes = 0, items = 0;
  for (auto _ : state) {
    for (const auto& p : pictures) {
      auto d = metafile_parse(p);
      bytes += p.size();
      // A picture that fails to parse still adds its size to the bytes but nothing to the items.
      // Both totals run over all iterations, and kIsRate divides them by the elapsed time.
      if (d) items += d->items.size();
      benchmark::DoNotOptimize(d);
    }
  }
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["items/s"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsRate);
}

// Parses everything before the timed loop and drops what fails, so only playback is measured.
void play_all(benchmark::State& state, const std::vector<Bytes>& pictures) {
  std::vector<MetafileDrawing> drawings;
  for (const auto& p : pictures) {
    if (auto d = metafile_parse(p)) drawings.push_back(std::move(*d));
  }
  std::uint64_t items = 0;
  for (auto _ : state) {
    for (const auto& d : drawings) {
      auto commands = metafile_play_cropped(d, {0, 0, 1280, 720}, {0.05f, 0.05f, 0.05f, 0.05f});
      // Counts the items of the drawing that is played, not the commands that come back.
      items += d.items.size();
      benchmark::DoNotOptimize(commands);
    }
  }
  state.counters["items/s"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsRate);
}

void BM_CorpusParse(benchmark::State& state) {
  // Returning here keeps the skipped run from reaching the timed loop.
  if (corpus().empty()) return state.SkipWithError("shared corpus absent");
  state.SetLabel(std::to_string(corpus().size()) + " metafiles");
  parse_all(state, corpus());
}
BENCHMARK(BM_CorpusParse)->Unit(benchmark::kMillisecond);

void BM_CorpusPlayback(benchmark::State& state) {
  if (corpus().empty()) return state.SkipWithError("shared corpus absent");
  play_all(state, corpus());
}
BENCHMARK(BM_CorpusPlayback)->Unit(benchmark::kMillisecond);

void BM_Parse200kCommands(benchmark::State& state) { parse_all(state, {lines_emf(200'000)}); }
BENCHMARK(BM_Parse200kCommands)->Unit(benchmark::kMillisecond);

void BM_Playback200kCommands(benchmark::State& state) { play_all(state, {lines_emf(200'000)}); }
BENCHMARK(BM_Playback200kCommands)->Unit(benchmark::kMillisecond);

void BM_ParseStretchDibits4000x3000(benchmark::State& state) { parse_all(state, {big_bitmap_emf()}); }
BENCHMARK(BM_ParseStretchDibits4000x3000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace metafile_bench
