// EMF+ playback: gradient fills (samples per second), a DrawString of 32,768 code units, the
// replay of a 10,000-item nested picture, the public bug54570 chart with its dual flag cleared
// (read from the shared corpus in place; skipped without it), and a 2000 x 2000 PNG image object.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/test/zip_file.h"
#include "base/zip.h"
#include "slide-editor/metafile/drawing.h"
#include "slide-editor/metafile/emfplus.h"
#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/tests/emfplus_writer.h"

namespace metafile_emfplus_bench {
namespace {

using namespace quarvelin::metafile;
using namespace quarvelin::metafile::testing;

// Builds one gradient brush object and 200 identical fills that refer to it, all in one comment
// record. Each iteration parses the whole file, so the brush object is read once per 200 fills.
void BM_GradientFills(benchmark::State& state) {
  const int fills = 200;
  Bytes records = plus_object(0, 1, linear_brush({0, 0, 256, 256}, argb(255, 0, 0, 0), argb(255, 255, 255, 255)));
  const Bytes fill = fill_rects(0, {{0, 0, 256, 256}});
  for (int i = 0; i < fills; ++i) records.insert(records.end(), fill.begin(), fill.end());
  const Bytes emf = emf_file({plus_comment({plus_header(), records})});
  for (auto _ : state) benchmark::DoNotOptimize(metafile_parse(emf));
  // The sample count is a fixed factor, not something the parser reports: 200 x 129 x 129 =
  // 3,328,200 per iteration. It has to be updated by hand if the number of samples per fill
  // changes.
  state.counters["samples/s"] = benchmark::Counter(double(state.iterations()) * fills * 129 * 129, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GradientFills)->Unit(benchmark::kMillisecond);

void BM_LongDrawString(benchmark::State& state) {
  std::u16string text;
  // Every seventh unit is a space, which gives words of six letters and many places where a line
  // can break.
  for (int i = 0; text.size() < 32'768; ++i) text += i % 7 == 6 ? u' ' : u'a';
  text.resize(32'768);
  const Bytes emf = plus_file({plus_object(0, 6, plus_font(10, 2, 0, u"Arial")), plus_object(1, 7, plus_string_format(0, 0, 0)),
                               draw_string(0, argb(255, 0, 0, 0), 1, {0, 0, 500, 1e6f}, text)});
  std::size_t items = 0;
  for (auto _ : state) {
    auto d = metafile_parse(emf);
    items = d ? d->items.size() : 0;
  }
  // Holds the item count of the last parse, or zero if that parse failed.
  state.counters["lines"] = double(items);
}
BENCHMARK(BM_LongDrawString)->Unit(benchmark::kMillisecond);

// Parses the inner picture once, then calls the image drawing routine directly, so the timed part
// is the replay without any parsing.
void BM_NestedPictureReplay(benchmark::State& state) {
  Bytes inner = EmfHeader{}.bytes();
  const Bytes rect = emr_rectangle(10, 10, 60, 60);
  for (int i = 0; i < 10'000; ++i) inner.insert(inner.end(), rect.begin(), rect.end());
  const Bytes eof = emf_eof();
  inner.insert(inner.end(), eof.begin(), eof.end());
  const auto picture = metafile_parse(inner);
  auto image = std::make_shared<const PlusImage>(*picture);
  const Bytes data = PlusRecord(0x401A).u32(0).u32(2).zeros(16).f32(0).f32(0).f32(100).f32(100).done();
  for (auto _ : state) {
    // A new state for each iteration keeps the recorded commands from piling up across iterations.
    PlayerState s;
    // The first 12 bytes are the EMF+ record header (type, flags, size, data size). The drawing
    // routine gets the 40 bytes behind it: 4 + 4 + 16 + 16.
    emfplus_draw_image(PlusDrawContext{}, s, image, std::span(data).subspan(12), {0, 0, 100, 100});
    benchmark::DoNotOptimize(s.commands.size());
  }
  state.counters["items/s"] = benchmark::Counter(double(state.iterations()) * 10'000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NestedPictureReplay)->Unit(benchmark::kMillisecond);

void BM_DualClearedChart(benchmark::State& state) {
  const std::filesystem::path deck = std::filesystem::path(METAFILE_BENCH_CORPUS) / "bug54570.pptx";
  auto zip = base::test::open_zip_file(deck);
  if (!zip) {
    state.SkipWithError("shared corpus deck bug54570.pptx is absent");
    return;
  }
  Bytes emf;
  for (std::uint64_t i = 0; i < zip->entry_count(); ++i) {
    if (zip->entry_name(i) == "ppt/media/image1.emf") {
      const auto data = zip->read(i);
      emf.assign(data->begin(), data->end());
    }
  }
  // Clear the dual flag of every EMF+ Header.
  const ByteReader r(emf);
  // Starts at the size stored in the first record, which steps over the EMF header. A record size
  // below 8 ends the walk; a size of zero would otherwise keep it on the same record forever.
  for (std::uint64_t off = r.u32(4); r.has(off, 8) && r.u32(off + 4) >= 8; off += r.u32(off + 4)) {
    if (r.u32(off) != 70 || r.u32(off + 12) != 0x2B464D45) continue;
    // The inner records start after four 4-byte fields: type, size, data size and identifier. A
    // size below their 12-byte header stops this loop, for the same reason as in the outer one.
    for (std::uint64_t p = off + 16; p + 12 <= off + r.u32(off + 4) && r.u32(p + 4) >= 12; p += r.u32(p + 4)) {
      // Clears bit 0 of the low flags byte. The type and size fields that both loops step by stay
      // as they are, so editing during the walk doesn't disturb it.
      if (r.u16(p) == 0x4001) emf[p + 2] &= 0xFE;
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(metafile_parse(emf));
  state.counters["MB/s"] = benchmark::Counter(double(state.iterations()) * double(emf.size()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DualClearedChart)->Unit(benchmark::kMillisecond);

void BM_PngImageObject(benchmark::State& state) {
  std::vector<std::uint8_t> px(2000 * 2000 * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 7 / 3);
  const Bytes object = compressed_image(*base::encode_png(2000, 2000, px));
  for (auto _ : state) {
    PictureTree tree;
    benchmark::DoNotOptimize(emfplus_read_image(object, tree));
  }
  // 2000 x 2000 pixels are 4 million, hence the factor 4.0.
  state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * 4.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PngImageObject)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace metafile_emfplus_bench
