// Diagrams: a generated data model of 8,000 points (one document point, 7,999 text points in a
// tree four wide) read into its outline, parsed and unparsed (MB/s of the part's XML), and the
// open-to-model time of the public decks that hold diagrams. The decks are read from the shared
// corpus in place; without it only the generated model runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "slide-editor/pptx/read/smartart/smartart.h"
#include "slide-editor/pptx/read_entry.h"

namespace pptx_smartart_bench {
namespace {

using namespace quarvelin::pptx;

std::string generated_data_model(size_t points) {
  std::string pts = "<dgm:pt modelId=\"0\" type=\"doc\"><dgm:prSet loTypeId=\"urn:x/hierarchy1\"/></dgm:pt>";
  std::string cxns;
  for (size_t i = 1; i < points; ++i) {
    const std::string id = std::to_string(i);
    pts += "<dgm:pt modelId=\"" + id + "\"><dgm:t><a:bodyPr/><a:p><a:r><a:t>Node " + id +
           "</a:t></a:r></a:p></dgm:t></dgm:pt>";
    const size_t parent = (i - 1) / 4;  // 0 is the document point
    cxns += "<dgm:cxn modelId=\"c" + id + "\" srcId=\"" + std::to_string(parent) + "\" destId=\"" + id +
            "\" srcOrd=\"" + std::to_string((i - 1) % 4) + "\"/>";
  }
  return "<dgm:dataModel xmlns:dgm=\"urn:dgm\" xmlns:a=\"urn:a\"><dgm:ptLst>" + pts + "</dgm:ptLst><dgm:cxnLst>" + cxns +
         "</dgm:cxnLst></dgm:dataModel>";
}

const std::string& data_model_text() {
  static const std::string text = generated_data_model(kMaxDiagramPoints);
  return text;
}

void BM_SmartArtOutlineFromBytes(benchmark::State& state) {
  const std::string& text = data_model_text();
  for (auto _ : state) {
    auto root = pptx_xml_parse(text);
    auto points = smartart_read_points(*root);
    benchmark::DoNotOptimize(points);
    state.counters["nodes"] = static_cast<double>(points.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["part_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SmartArtOutlineFromBytes)->Unit(benchmark::kMillisecond);

void BM_SmartArtOutlineFromTree(benchmark::State& state) {
  const std::string& text = data_model_text();
  const auto root = pptx_xml_parse(text);
  for (auto _ : state) {
    auto points = smartart_read_points(*root);
    auto pictures = smartart_picture_refs(*root);
    benchmark::DoNotOptimize(points);
    benchmark::DoNotOptimize(pictures);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SmartArtOutlineFromTree)->Unit(benchmark::kMillisecond);

// The public decks with diagrams, each its own benchmark ("BM_DeckWithDiagrams/<file name>").
const bool kDiagramDecksRegistered = [] {
  const std::filesystem::path corpus = PPTX_BENCH_CORPUS;
  for (const char* name : {"SmartArt.pptx", "smartart-simple.pptx"}) {
    const auto path = corpus / name;
    if (!std::filesystem::exists(path)) continue;
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    benchmark::RegisterBenchmark((std::string("BM_DeckWithDiagrams/") + name).c_str(),
                                 [bytes](benchmark::State& state) {
                                   for (auto _ : state) {
                                     auto p = pptx_read_presentation(*bytes);
                                     benchmark::DoNotOptimize(p);
                                   }
                                   state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes->size()));
                                 })
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace pptx_smartart_bench
