// Fuzz target of the chart part readers: any bytes through the classic and the extended
// reader, then the chart's closure inside a small package built around the same bytes.
// Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "base/test/log_capture.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"

namespace fuzz_pptx_chart {

// The bytes split at the first NUL: the chart part, then the text of its .rels part.
void closure_of(std::span<const uint8_t> bytes) {
  using quarvelin::pptx::OpcPackage;
  size_t cut = 0;
  while (cut < bytes.size() && bytes[cut] != 0) ++cut;
  OpcPackage package;
  package.add("ppt/charts/chart1.xml", std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
  if (cut < bytes.size()) {
    package.add("ppt/charts/_rels/chart1.xml.rels", std::vector<uint8_t>(bytes.begin() + cut + 1, bytes.end()));
    package.add("ppt/embeddings/book.xlsx", std::vector<uint8_t>{'P', 'K'});
    package.add("ppt/drawings/_rels/drawing1.xml.rels", std::vector<uint8_t>(bytes.begin() + cut + 1, bytes.end()));
    package.add("ppt/drawings/drawing1.xml", std::vector<uint8_t>{'<', 'a', '/', '>'});
  }
  const auto closure = quarvelin::pptx::chart_build_part_closure(package, "ppt/charts/chart1.xml");
  volatile size_t n = closure.parts.size() + closure.relationships.size();
  (void)n;
}

}  // namespace fuzz_pptx_chart

FUZZ_TARGET(pptx_chart) {
  using namespace fuzz_pptx_chart;
  static base::LogCapture* quiet = new base::LogCapture();  // closure warnings are expected
  quiet->clear();
  const std::span<const uint8_t> bytes(data, size);
  for (const auto& chart : {quarvelin::pptx::chart_read_part_bytes(bytes), quarvelin::pptx::chartex_read_part_bytes(bytes)}) {
    if (!chart) continue;
    volatile size_t n = chart->series.size() + chart->categories.size() + chart->source_xml->size();
    for (const auto& s : chart->series) n = n + s.values.size() + s.x_values.size();
    (void)n;
  }
  closure_of(bytes);
  return 0;
}
