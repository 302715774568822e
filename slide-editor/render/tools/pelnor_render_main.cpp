#include <malloc.h>
#include <stdlib.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "slide-editor/render/tools/render_deck.h"

int main(int argc, char** argv) {
  // Every slide takes canvas-sized buffers (the canvas, its layers, the encoder's rows) and
  // gives them back. Kept in the heap, the next slide reuses them; handed back to the system
  // after each slide, every page would be faulted in and cleared again.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // Opening a deck turns every archive entry's DOS time into local time. With TZ unset, the C
  // library looks at /etc/localtime again on each conversion (a system call per entry); named
  // once, the same zone is kept.
  setenv("TZ", ":/etc/localtime", 0);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return quarvelin::render::render_deck_main(args, std::cout, std::cerr);
}
