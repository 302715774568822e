// Chart parts from bytes to model:
//   a generated classic chart part of 100 series x 10,000 points (MB/s of the part, both with
//   number caches and with literals), and
//   the open-to-model time of the public sample decks that hold charts, read whole.
// The public decks are read from the shared corpus in place; without it only the generated
// part runs. Figures only; nothing here asserts a time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/log.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"
#include "slide-editor/pptx/read_entry.h"

namespace pptx_chart_bench {
namespace {

std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A line chart of `series` series of `points` points each: exactly the reader's point budget
// at 100 x 10,000 (no names, no categories).
std::string generated_chart(int series, int points, bool literals) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:plotArea><c:lineChart>"
      "<c:grouping val=\"standard\"/><c:varyColors val=\"0\"/>";
  for (int s = 0; s < series; ++s) {
    out += "<c:ser><c:idx val=\"" + std::to_string(s) + "\"/><c:order val=\"" + std::to_string(s) + "\"/>";
    out += literals ? "<c:val><c:numLit>" : "<c:val><c:numRef><c:f>Sheet1!$B$2:$B$10001</c:f><c:numCache>";
    out += "<c:formatCode>General</c:formatCode><c:ptCount val=\"" + std::to_string(points) + "\"/>";
    for (int p = 0; p < points; ++p) {
      out += "<c:pt idx=\"" + std::to_string(p) + "\"><c:v>" + std::to_string(s * 0.5 + p * 1.25) + "</c:v></c:pt>";
    }
    out += literals ? "</c:numLit></c:val>" : "</c:numCache></c:numRef></c:val>";
    out += "<c:smooth val=\"0\"/></c:ser>";
  }
  out += "<c:marker val=\"1\"/><c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart><c:catAx><c:axId val=\"1\"/>"
         "</c:catAx><c:valAx><c:axId val=\"2\"/><c:axPos val=\"l\"/></c:valAx></c:plotArea></c:chart></c:chartSpace>";
  return out;
}

void BM_ChartPart(benchmark::State& state) {
  const std::string xml = generated_chart(100, 10'000, state.range(0) != 0);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
  size_t points = 0;
  for (auto _ : state) {
    auto chart = quarvelin::pptx::chart_read_part_bytes(bytes);
    points = 0;
    if (chart) {
      for (const auto& s : chart->series) points += s.values.size();
    }
    benchmark::DoNotOptimize(chart);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
  state.counters["part_bytes"] = static_cast<double>(xml.size());
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ChartPart)->ArgName("literals")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void read_deck(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  for (auto _ : state) {
    auto p = quarvelin::pptx::pptx_read_presentation(bytes);
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// The readers' warnings are expected on every iteration; they are dropped.
class DropLines final : public base::LogSink {
 public:
  void accept(std::string) override {}
};

// The public decks with charts, each its own benchmark ("deck/<file name>").
const bool kDecksRegistered = [] {
  static DropLines quiet;
  base::set_log_sink(&quiet);
  const std::filesystem::path corpus = PPTX_BENCH_CORPUS;
  for (const char* name : {"bar-chart.pptx", "line-chart.pptx", "radar-chart.pptx", "chart-picture-bg.pptx",
                           "chart-slide-bg.pptx", "aascu.org_workarea_downloadasset.aspx_id=5864.pptx"}) {
    if (!std::filesystem::exists(corpus / name)) continue;
    auto bytes = std::make_shared<std::vector<uint8_t>>(file_bytes(corpus / name));
    benchmark::RegisterBenchmark((std::string("deck/") + name).c_str(),
                                 [bytes](benchmark::State& state) { read_deck(state, *bytes); })
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace pptx_chart_bench
