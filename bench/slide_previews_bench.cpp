// Slide previews: answers served from the picture cache, the load of the largest public deck
// split into its steps (read, digest, package, signatures, reader), and the first draw of each
// of its slides at 960 px.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "base/crypto.h"
#include "base/fs.h"
#include "pptx_file/package.h"
#include "slide-editor/pptx/read_entry.h"
#include "slides/hvslide_protocol.h"
#include "slides/slide_render.h"

namespace slide_previews_bench {
namespace {

namespace fs = std::filesystem;
namespace sl = pelnor::slides;

// The largest .pptx of ../shared/corpus/pptx-public, if the corpus is there.
std::optional<fs::path> largest_public_deck() {
  const fs::path corpus = fs::path(PELNOR_SOURCE_DIR) / ".." / "shared" / "corpus" / "pptx-public";
  std::error_code ec;
  std::optional<fs::path> best;
  std::uintmax_t best_size = 0;
  // With the error code passed, a missing corpus folder gives an empty range instead of an
  // exception, and the function returns nullopt.
  for (const auto& entry : fs::directory_iterator(corpus, ec)) {
    if (entry.path().extension() != ".pptx") continue;
    const auto size = entry.file_size(ec);
    // Files whose size cannot be read are passed over. As the comparison is strict and starts from
    // 0, an empty file is not chosen, and of two equally large decks the first one listed stays.
    if (!ec && size > best_size) best = entry.path(), best_size = size;
  }
  return best;
}

// Read once and kept for the rest of the program, so references and spans into it stay valid. An
// empty string stands for both a missing corpus and a failed read, which is what have_deck tests.
const std::string& deck_bytes() {
  static const std::string bytes = [] {
    const auto path = largest_public_deck();
    if (!path) return std::string();
    return pelnor::pptx_file::read_deck_file(*path).value_or("");
  }();
  return bytes;
}

// The first call also reads the deck, which keeps that read out of the timed loops. On false the
// bench is already marked as skipped and the caller must return.
bool have_deck(benchmark::State& state) {
  if (!deck_bytes().empty()) return true;
  state.SkipWithError("no public decks beside the checkout (../shared/corpus/pptx-public)");
  return false;
}

void BM_CacheHitAnswers(benchmark::State& state) {
  if (!have_deck(state)) return;
  sl::SlideStore store;
  const auto deck = store.load(deck_bytes());
  if (!deck) return state.SkipWithError(deck.error().c_str());
  pelnor::platform::SchemeRequest request;
  // The width belongs to the request being repeated: the same request object is used for the
  // untimed first answer and for the timed ones, so they ask for the same picture.
  request.url = "hvslide://localhost/" + (*deck)->summary.id + "/0.png?w=960";
  (void)sl::hvslide_answer(store, request);  // drawn once, then always a hit
  for (auto _ : state) benchmark::DoNotOptimize(sl::hvslide_answer(store, request));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CacheHitAnswers);

// Takes the path and not deck_bytes, whose kept copy would leave no file reading to measure.
void BM_DeckRead(benchmark::State& state) {
  const auto path = largest_public_deck();
  if (!path) return state.SkipWithError("no public decks");
  for (auto _ : state) benchmark::DoNotOptimize(pelnor::pptx_file::read_deck_file(*path));
}
BENCHMARK(BM_DeckRead)->Unit(benchmark::kMillisecond);

void BM_DeckDigest(benchmark::State& state) {
  if (!have_deck(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(sl::revision_id(deck_bytes()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * deck_bytes().size()));
}
BENCHMARK(BM_DeckDigest)->Unit(benchmark::kMillisecond);

void BM_DeckPackage(benchmark::State& state) {
  if (!have_deck(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(pelnor::pptx_file::pptx_package_open(deck_bytes()));
}
BENCHMARK(BM_DeckPackage)->Unit(benchmark::kMillisecond);

void BM_DeckSignatures(benchmark::State& state) {
  if (!have_deck(state)) return;
  // The package and the slide list are prepared before the loop, so opening the file is not
  // counted again here; BM_DeckPackage measures that.
  const auto package = pelnor::pptx_file::pptx_package_open(deck_bytes());
  if (!package) return state.SkipWithError(package.error().c_str());
  const auto slides = pelnor::pptx_file::pptx_slide_id_list(*package);
  if (!slides) return state.SkipWithError(slides.error().c_str());
  for (auto _ : state) {
    for (const auto& s : *slides) benchmark::DoNotOptimize(sl::slide_signature(*package, s.part));
  }
  // One iteration signs every slide, so divide the reported time by this counter for the cost of
  // one: 50 ms with 25 slides is 2 ms each.
  state.counters["slides"] = static_cast<double>(slides->size());
}
BENCHMARK(BM_DeckSignatures)->Unit(benchmark::kMillisecond);

void BM_DeckReader(benchmark::State& state) {
  if (!have_deck(state)) return;
  const auto& bytes = deck_bytes();
  // A view of the kept bytes, not a copy; it stays valid because deck_bytes returns a static
  // string.
  const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  for (auto _ : state) benchmark::DoNotOptimize(quarvelin::pptx::pptx_read_presentation(span));
}
BENCHMARK(BM_DeckReader)->Unit(benchmark::kMillisecond);

// The first draw of every slide: a fresh store each time, so nothing comes from the cache.
void BM_FirstDrawPerSlide(benchmark::State& state) {
  if (!have_deck(state)) return;
  double drawn_ms = 0;
  std::size_t drawn = 0;
  for (auto _ : state) {
    // Loading the deck is left out of the timing, since the other benches measure its steps.
    state.PauseTiming();
    sl::SlideStore store;
    const auto deck = store.load(deck_bytes());
    if (!deck) return state.SkipWithError(deck.error().c_str());
    state.ResumeTiming();
    // A separate clock around the drawing loop alone. The store is destroyed at the end of the
    // iteration, after timing has resumed, so its teardown counts in the reported time but not in
    // ms_per_slide.
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < (*deck)->summary.slides.size(); ++i)
      benchmark::DoNotOptimize(store.render((*deck)->summary.id, i, 960));
    drawn_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    drawn += (*deck)->summary.slides.size();
  }
  // An average over all slides drawn: 600 ms for 20 slides gives 30. A deck without slides reports
  // 0 instead of dividing by zero.
  state.counters["ms_per_slide"] = drawn == 0 ? 0.0 : drawn_ms / static_cast<double>(drawn);
}
// One pass already draws each slide of the deck once, so the figure rests on a single measurement
// per slide.
BENCHMARK(BM_FirstDrawPerSlide)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace slide_previews_bench
