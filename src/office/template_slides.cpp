/*
 * Turns a slide id given as text into a picture by finding the slide's place in deck order first;
 * the slide list comes straight from the slide map reader.
 */
#include "office/template_slides.h"

#include <algorithm>

#include <fmt/format.h>

#include "office/slide_map.h"
#include "pptx_file/package.h"
#include "slides/slide_render.h"

namespace pelnor::office {

base::Result<nlohmann::json> pptx_template_slide_list(std::string_view bytes, std::string_view title) {
  return slide_map_read(bytes, title);
}

base::Result<std::string> pptx_template_slide_png(std::string_view bytes, std::string_view key, std::uint32_t width_px) {
  const auto id = pptx_file::parse_u32(key);
  if (!id) return base::fail(fmt::format("\"{}\" is not a slide id.", key));
  // One slide of the deck: only what it needs is read.
  std::uint64_t index = 0;
  {
    // Only the index leaves this block, so the opened package is released before drawing starts.
    const pptx_file::PptxPackage package = BASE_TRY(pptx_file::pptx_package_open(bytes));
    const auto listed = BASE_TRY(pptx_file::pptx_slide_id_list(package));
    const auto slide = std::ranges::find(listed, *id, &pptx_file::SlideEntry::id);
    if (slide == listed.end()) return base::fail(fmt::format("The deck has no slide {}.", key));
    // The renderer gets a 0-based place, not the id: with ids 256, 300, 257 in deck order, key
    // "257" gives 2.
    index = static_cast<std::uint64_t>(slide - listed.begin());
  }
  const slides::SlidePicture picture = BASE_TRY(slides::slide_store().render_one(bytes, index, width_px));
  return *picture.png;
}

}  // namespace pelnor::office
