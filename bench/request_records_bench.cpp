// Reading request bodies of the local API into their records: an OpBody whose `args` is 1 MiB
// of chart data, and a FileCommitBody with 1,000 slide edits.
#include <benchmark/benchmark.h>

#include <string>

#include "api/request_records.h"
#include "base/json.h"

namespace request_records_bench {
namespace {

using base::json::Json;

// A chart-data-like value: series of numbers and labels, until its text reaches `bytes`.
std::string op_body(size_t bytes) {
  Json args = {{"op", "set_data"}, {"series", Json::array()}};
  std::string text;
  // The size test looks at text, which is refreshed only after every 16th series, because writing
  // the whole value after each one would make building quadratic. The body can therefore overshoot
  // the target by up to 16 series, and a non-zero target gives at least 16.
  for (int i = 0; text.size() < bytes; ++i) {
    Json series = {{"name", "Series " + std::to_string(i)}, {"values", Json::array()}, {"labels", Json::array()}};
    for (int j = 0; j < 64; ++j) {
      // Dividing by 7 gives mostly long fractions, such as 1 / 7 = 0.142857..., so the reader has
      // many digits to parse; multiples of 7 come out whole.
      series["values"].push_back(static_cast<double>(i * 64 + j) / 7.0);
      series["labels"].push_back("Q" + std::to_string(j % 4 + 1) + " " + std::to_string(2000 + j));
    }
    args["series"].push_back(std::move(series));
    if (i % 16 == 15) text = base::json::write(args);
  }
  // The args are joined in as JSON text without quotes, so they arrive as a nested object and not
  // as a string holding JSON.
  return R"({"window_label":"chart-0b6d","op":"set_data","args":)" + base::json::write(args) + R"(,"defer_place":false})";
}

std::string commit_body(int edits) {
  Json slide_edits = Json::array();
  for (int i = 0; i < edits; ++i) {
    // Slide numbers run from 1 to 40 and start again, so edit 40 is back on slide 1. With 1,000
    // edits each slide gets 25, and with two ops per edit the body holds 2,000 ops.
    slide_edits.push_back({{"slide", i % 40 + 1},
                           {"ops", Json::array({{{"op", "set_text"}, {"shape", "Title 1"}, {"text", "Revenue by quarter"}},
                                                {{"op", "move"}, {"shape", "Chart " + std::to_string(i)},
                                                 {"x", 120.5}, {"y", 96}, {"width", 640}, {"height", 360}}})}});
  }
  Json body = {{"file_path", "/home/user/decks/quarterly.pptx"},
               {"chart_refs", Json::array({"pptx:slide-3:shape-7", "pptx:slide-9:shape-2"})},
               {"slide_edits", std::move(slide_edits)},
               {"dry_run", false}};
  return base::json::write(body);
}

// The record name selects what the body is read as, so it must match the body built by the caller.
// The throughput counts the body's text size once per iteration, and the label rounds down to
// whole KiB.
void read_body(benchmark::State& state, const char* record, const std::string& body) {
  for (auto _ : state) {
    auto read = pelnor::api::read_request_record(record, body);
    if (!read) state.SkipWithError(read.error().text.c_str());
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.SetLabel(std::to_string(body.size() / 1024) + " KiB");
}

void BM_OpBodyWithOneMebibyteArgs(benchmark::State& state) {
  // Static because the library may call this function several times while it settles on an
  // iteration count; the body is built on the first call and reused.
  static const std::string body = op_body(1 << 20);
  read_body(state, "OpBody", body);
}
BENCHMARK(BM_OpBodyWithOneMebibyteArgs)->Unit(benchmark::kMicrosecond);

void BM_FileCommitBodyWithThousandSlideEdits(benchmark::State& state) {
  static const std::string body = commit_body(1000);
  read_body(state, "FileCommitBody", body);
}
BENCHMARK(BM_FileCommitBodyWithThousandSlideEdits)->Unit(benchmark::kMicrosecond);

// For comparison: the same bodies parsed as plain JSON values, as bare-value routes read them.
void BM_PlainParseOfTheSameBodies(benchmark::State& state) {
  // Both bodies are built on the first call, whichever argument is run. The argument indexes this
  // array directly, so the Arg values registered below must stay 0 and 1 unless entries are added.
  static const std::string bodies[] = {op_body(1 << 20), commit_body(1000)};
  const std::string& body = bodies[state.range(0)];
  for (auto _ : state) {
    auto value = base::json::parse(body);
    if (!value) state.SkipWithError(value.error().c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_PlainParseOfTheSameBodies)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace request_records_bench
