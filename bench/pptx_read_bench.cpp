// The package reader from bytes to model:
//   open-to-model time of every public sample deck (ms per read, MB/s of the file),
//   and a generated deck of 2,000 slides of 50 shapes: time and peak heap of one read.
// The public decks are read from the shared corpus in place; without it only the
// generated deck runs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "base/zip.h"
#include "slide-editor/pptx/read_entry.h"

#include "heap_count.h"

namespace {

using quarvelin::pptx::pptx_read_presentation;

// Returns an empty vector when the file cannot be opened, so the caller sees no error here. The
// braces select the iterator-range constructor, since iterators cannot form a list of bytes.
std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Times the read and tracks how far the heap rises above its level at the start of each iteration.
// The input bytes are already allocated by then and so do not count: with 10 MB live at the start
// and a high mark of 45 MB, the peak is 35 MB.
void read_deck(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  size_t peak = 0;
  for (auto _ : state) {
    const size_t base = g_live.load();
    // The high mark must be reset before each read, or a larger deck measured earlier would hide
    // this one's peak.
    g_peak.store(base);
    {
      // The inner block frees the model before the next iteration takes its base; otherwise the
      // old model would count as live. Freeing it is therefore timed too.
      auto p = pptx_read_presentation(bytes);
      benchmark::DoNotOptimize(p);
      // A failed read does not stop the benchmark; it shows as -1 slides in the report.
      state.counters["slides"] = p ? static_cast<double>(p->slides.size()) : -1.0;
    }
    peak = std::max(peak, g_peak.load() - base);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}

// The leading space lets this be appended straight after a tag name such as "<p:sld".
constexpr const char* kNs =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Ids are given by position, starting at rId1, so the order of the list is a contract with the XML
// that refers to them. Targets are inserted without escaping.
std::string rels(const std::vector<std::pair<std::string, std::string>>& kind_target) {
  std::string out = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int n = 1;
  for (const auto& [kind, target] : kind_target) {
    out += "<Relationship Id=\"rId" + std::to_string(n++) + "\" Type=\"" + kRel + kind + "\" Target=\"" + target +
           "\"/>";
  }
  return out + "</Relationships>";
}

std::string tree(const std::string& shapes) {
  return "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
         "<p:grpSpPr/>" + shapes + "</p:spTree></p:cSld>";
}

// A deck of `slides` slides of `shapes` text boxes each, one master and one layout.
std::vector<uint8_t> generated_deck(int slides, int shapes) {
  std::vector<std::pair<std::string, std::string>> parts;
  std::string shape_xml;
  for (int i = 0; i < shapes; ++i) {
    // Shape ids start at 2 because tree() gives id 1 to the group root; 50 shapes take ids 2 to
    // 51.
    shape_xml += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(i + 2) +
                 "\" name=\"TextBox\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>"
                 "<a:off x=\"838200\" y=\"365125\"/><a:ext cx=\"10515600\" cy=\"1325563\"/></a:xfrm>"
                 "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:schemeClr val=\"accent1\">"
                 "<a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill></p:spPr><p:txBody><a:bodyPr wrap=\"square\">"
                 "<a:spAutoFit/></a:bodyPr><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\" sz=\"2400\"/>"
                 "<a:t>Quarterly results &amp; outlook</a:t></a:r></a:p></p:txBody></p:sp>";
  }
  // All slides share this one text and differ only in part name, so the reader still has a
  // separate part to read for each.
  const std::string slide = std::string("<p:sld") + kNs + ">" + tree(shape_xml) + "</p:sld>";
  const std::string slide_rels = rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}});
  std::string ids;
  // The master comes first to claim rId1, which the presentation's master list names. Slides
  // follow from rId2.
  std::vector<std::pair<std::string, std::string>> pres_rels = {{"slideMaster", "slideMasters/slideMaster1.xml"}};
  for (int i = 0; i < slides; ++i) {
    const std::string n = std::to_string(i + 1);
    // For i = 0 this writes id 256 and rId2, pointing to slide1.xml; for the last of 2,000 slides
    // it writes id 2255 and rId2001. The offset of 2 skips the master's relationship.
    ids += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(i + 2) + "\"/>";
    pres_rels.emplace_back("slide", "slides/slide" + n + ".xml");
    parts.emplace_back("ppt/slides/slide" + n + ".xml", slide);
    parts.emplace_back("ppt/slides/_rels/slide" + n + ".xml.rels", slide_rels);
  }
  parts.emplace_back("_rels/.rels", rels({{"officeDocument", "ppt/presentation.xml"}}));
  parts.emplace_back("ppt/presentation.xml",
                     std::string("<p:presentation") + kNs +
                         "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
                         "<p:sldIdLst>" + ids + "</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/>"
                         "</p:presentation>");
  parts.emplace_back("ppt/_rels/presentation.xml.rels", rels(pres_rels));
  parts.emplace_back("ppt/slideMasters/slideMaster1.xml",
                     std::string("<p:sldMaster") + kNs + ">" + tree("") +
                         "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
                         "</p:sldMaster>");
  // Master and layout refer to each other, each through its own rId1, since every relationships
  // part numbers its entries separately.
  parts.emplace_back("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                     rels({{"slideLayout", "../slideLayouts/slideLayout1.xml"}}));
  parts.emplace_back("ppt/slideLayouts/slideLayout1.xml",
                     std::string("<p:sldLayout") + kNs + " type=\"blank\">" + tree("") + "</p:sldLayout>");
  parts.emplace_back("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                     rels({{"slideMaster", "../slideMasters/slideMaster1.xml"}}));
  std::vector<base::ZipWriteEntry> entries;
  for (const auto& [name, text] : parts) entries.push_back({name, text});
  auto zip = base::zip_write_deterministic(entries);
  // The deck is built before any benchmark runs, so there is no benchmark state to report a
  // failure to.
  if (!zip) std::abort();
  return {zip->begin(), zip->end()};
}

}  // namespace

int main(int argc, char** argv) {
  static std::vector<std::pair<std::string, std::vector<uint8_t>>> decks;
  const std::filesystem::path corpus(PPTX_BENCH_CORPUS);
  if (std::filesystem::is_directory(corpus)) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
      if (entry.path().extension() == ".pptx") paths.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the benchmarks in the same order from run to
    // run.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) decks.emplace_back(path.filename().string(), file_bytes(path));
  } else {
    std::fprintf(stderr, "pptx_read_bench: no public decks at %s; only the generated deck runs\n", corpus.c_str());
  }
  for (const auto& [name, bytes] : decks) {
    // The lambda keeps a reference to the bytes inside decks, not a copy. So decks must be
    // completely filled before this loop and must not grow afterwards, since reallocation would
    // leave the references dangling.
    benchmark::RegisterBenchmark(("BM_ReadDeck/" + name).c_str(), [&bytes = bytes](benchmark::State& s) {
      read_deck(s, bytes);
    })->Unit(benchmark::kMillisecond);
  }
  // Generated on every start, even when a filter leaves its benchmark out. It makes 100,000
  // shapes, and the benchmark is held to a single iteration, so its time and peak come from one
  // read.
  static const std::vector<uint8_t> generated = generated_deck(2'000, 50);
  benchmark::RegisterBenchmark("BM_ReadGenerated2000Slides50Shapes", [](benchmark::State& s) {
    read_deck(s, generated);
  })->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
