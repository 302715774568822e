// Prints the canonical dump of a .pptx as the reader sees it (a test and inspection tool).
//   pptx_dump <deck.pptx>
#include <cstdio>
#include <string>

#include "base/fs.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tools/presentation_dump.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pptx_dump <deck.pptx>\n");
    return 2;
  }
  const auto bytes = base::read_file(argv[1], 4ull << 30);
  if (!bytes) {
    std::fprintf(stderr, "pptx_dump: %s\n", bytes.error().c_str());
    return 1;
  }
  const auto p = quarvelin::pptx::pptx_read_presentation(
      std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  if (!p) {
    std::fprintf(stderr, "pptx_dump: %s\n", p.error().display().c_str());
    return 1;
  }
  std::fputs(quarvelin::pptx::pptx_dump(*p).c_str(), stdout);
  return 0;
}
