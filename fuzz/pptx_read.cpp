// Fuzz target of the whole package reader: any bytes through pptx_read_presentation. A read
// ends with a presentation or an error; nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_target.h"
#include "base/log.h"
#include "base/test/log_capture.h"
#include "slide-editor/pptx/read_entry.h"

FUZZ_TARGET(pptx_read) {
  static base::LogCapture* quiet = new base::LogCapture();  // warnings are expected; keep them off stderr
  quiet->clear();
  auto result = quarvelin::pptx::pptx_read_presentation(std::span<const uint8_t>(data, size));
  if (result) {
    // Touch what a renderer would touch first.
    volatile size_t n = result->slides.size() + result->masters.size() + result->media.size();
    (void)n;
  }
  return 0;
}
