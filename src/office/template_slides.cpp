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
  slides::SlideStore& store = slides::slide_store();
  const slides::DeckRevisionPtr revision = BASE_TRY(store.load(bytes));
  const auto& list = revision->summary.slides;
  const auto slide = std::ranges::find(list, *id, &documents::SlideRevision::Slide::id);
  if (slide == list.end()) return base::fail(fmt::format("The deck has no slide {}.", key));
  const slides::SlidePicture picture =
      BASE_TRY(store.render(revision->summary.id, static_cast<std::uint64_t>(slide - list.begin()), width_px));
  return *picture.png;
}

}  // namespace pelnor::office
