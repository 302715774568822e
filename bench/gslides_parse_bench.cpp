// Reading a whole Google Slides presentation into the deck model, as every commit and listing
// of a Google deck does: a 300-slide deck of about 10 MB, from JSON text and from a parsed value.
#include <benchmark/benchmark.h>

#include "base/json.h"
#include "google/deck/gslides_describe.h"
#include "google/gslides_deck.h"
#include "testing/gslides_deck_builder.h"

namespace gslides_parse_bench {
namespace {

using base::json::Json;

const Json& large_deck() {
  static const Json deck = pelnor::testing::gslides_large_deck(300);
  return deck;
}

const std::string& large_deck_text() {
  static const std::string text = base::json::write(large_deck());
  return text;
}

void BM_GslidesParseText(benchmark::State& state) {
  const std::string& text = large_deck_text();
  for (auto _ : state) {
    const Json value = base::json::parse(text).value();
    benchmark::DoNotOptimize(pelnor::google::gslides_parse_presentation(value));
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GslidesParseText)->Unit(benchmark::kMillisecond);

void BM_GslidesParseValue(benchmark::State& state) {
  const Json& value = large_deck();
  for (auto _ : state) benchmark::DoNotOptimize(pelnor::google::gslides_parse_presentation(value));
}
BENCHMARK(BM_GslidesParseValue)->Unit(benchmark::kMillisecond);

void BM_GslidesDescribeDeck(benchmark::State& state) {
  const pelnor::google::GslidesDeck deck = pelnor::google::gslides_parse_presentation(large_deck());
  for (auto _ : state) {
    Json all = Json::array();
    for (const auto& slide : deck.slides)
      for (const auto& element : slide.elements) all.push_back(pelnor::google::deck::gslides_element_json(element));
    benchmark::DoNotOptimize(all);
  }
}
BENCHMARK(BM_GslidesDescribeDeck)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gslides_parse_bench
