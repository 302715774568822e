// Fuzz target of the package reader: any bytes through pptx_read_presentation, then through the
// reads of a deck kept open (a slide at a time from one opening, and the text of some slides
// alone). Each read ends with a presentation or an error; nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "fuzz/fuzz_target.h"
#include "base/log.h"
#include "base/test/log_capture.h"
#include "base/zip.h"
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
  const auto source =
      base::ZipSource::of_bytes(std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size));
  if (auto reads = quarvelin::pptx::PptxSlideReads::open(source)) {
    // The second read of slide 0 meets the parts the earlier reads kept and let go.
    for (const std::uint64_t index : {0, 1, 2, 0}) (void)reads->read(index);
  }
  static const std::string kSomeSlides[] = {"ppt/slides/slide1.xml", "ppt/slides/slide3.xml"};
  (void)quarvelin::pptx::pptx_read_presentation_slides_text(source, kSomeSlides);
  quiet->clear();
  return 0;
}
