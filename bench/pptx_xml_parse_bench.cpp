// Parse speed and memory of the reader's XML tree.
//   MB/s on a generated 20 MB slide part, peak bytes per element of a
//   4,000,000-element document, and peak bytes of a 96 MiB attribute-dense part.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "slide-editor/pptx/xml_tree.h"

#ifdef PPTX_BENCH_PUGIXML
#include <pugixml.hpp>
#endif

#include "heap_count.h"

namespace {

using quarvelin::pptx::pptx_xml_parse;

// The size is tested before a shape is appended, so the result passes `bytes` by up to one shape
// plus the closing tags. Ids count up from 2, so no two shapes share one.
std::string slide_part(size_t bytes) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>";
  int id = 2;
  while (s.size() < bytes) {
    s += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id++) +
         "\" name=\"TextBox 1\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>"
         "<a:off x=\"838200\" y=\"365125\"/><a:ext cx=\"10515600\" cy=\"1325563\"/></a:xfrm>"
         "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:schemeClr val=\"accent1\">"
         "<a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill></p:spPr><p:txBody><a:bodyPr wrap=\"square\" "
         "rtlCol=\"0\"><a:spAutoFit/></a:bodyPr><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\" sz=\"2400\" "
         "dirty=\"0\"/><a:t>Quarterly results &amp; outlook for the region</a:t></a:r></a:p></p:txBody></p:sp>\n";
  }
  s += "</p:spTree></p:cSld></p:sld>";
  return s;
}

std::string flat_document(size_t elements) {
  std::string s = "<r>";
  // Counting starts at 1 because the root is an element too: 4,000,000 asks for 3,999,999 `<a/>`
  // inside one `<r>`.
  for (size_t i = 1; i < elements; ++i) s += "<a/>";
  return s + "</r>";
}

// One element is 2 + 1000 * 6 + 2 = 6,004 bytes. Its attributes share a single name, which
// well-formed XML forbids, so this input needs a parser that accepts duplicates; peak_of reports
// an error if the parse fails.
std::string attribute_dense(size_t bytes) {
  std::string element = "<e";
  for (int i = 0; i < 1000; ++i) element += " a=\"1\"";
  element += "/>";
  // The 4 in the loop test reserves room for `</r>`, which keeps the result under the budget. For
  // 96 MiB (100,663,296 bytes) 16,766 elements fit, giving 100,663,071 bytes.
  std::string s = "<r>";
  while (s.size() + element.size() + 4 < bytes) s += element;
  return s + "</r>";
}

void BM_ParseSlidePart(benchmark::State& state) {
  const std::string xml = slide_part(20 * 1000 * 1000);
  for (auto _ : state) {
    // The tree is destroyed at the end of each pass, so the time includes freeing it as well as
    // building it.
    auto tree = pptx_xml_parse(xml);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseSlidePart)->Unit(benchmark::kMillisecond);

#ifdef PPTX_BENCH_PUGIXML
// The same bytes through a reference tree parser, for the side-by-side figure
// (its default parse: in-place from a copy of the input, entities decoded).
void BM_ParseSlidePartReference(benchmark::State& state) {
  const std::string xml = slide_part(20 * 1000 * 1000);
  for (auto _ : state) {
    pugi::xml_document doc;
    auto result = doc.load_buffer(xml.data(), xml.size());
    benchmark::DoNotOptimize(result);
    if (!result) state.SkipWithError("reference parse failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseSlidePartReference)->Unit(benchmark::kMillisecond);
#endif

// Peak heap of one parse, counted from the heap in use before it.
template <class Make>
void peak_of(benchmark::State& state, Make make, double per) {
  // Built before the loop and kept alive through it, so the input text is part of the base below
  // and not of the peak.
  const std::string xml = make();
  size_t peak = 0;
  for (auto _ : state) {
    const size_t base = g_live.load();
    // The peak has to restart from the current level; otherwise an earlier, higher mark, such as
    // one left by building the input, would be reported as this parse's.
    g_peak.store(base);
    {
      auto tree = pptx_xml_parse(xml);
      benchmark::DoNotOptimize(tree);
      if (!tree) state.SkipWithError("parse failed");
    }
    // Read after the tree is gone, which is fine for a high-water mark. With several passes the
    // last one's figure would stand; both callers run one.
    peak = g_peak.load() - base;
  }
  state.counters["input_bytes"] = static_cast<double>(xml.size());
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["peak_per_unit"] = static_cast<double>(peak) / per;
}

void BM_PeakFourMillionElements(benchmark::State& state) {
  peak_of(state, [] { return flat_document(4'000'000); }, 4'000'000.0);
}
BENCHMARK(BM_PeakFourMillionElements)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeakAttributeDense96MiB(benchmark::State& state) {
  const size_t bytes = 96u * 1024 * 1024;
  // The divisor is the requested size, so peak_per_unit reads as heap bytes per input byte.
  peak_of(state, [&] { return attribute_dense(bytes); }, static_cast<double>(bytes));
}
BENCHMARK(BM_PeakAttributeDense96MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
