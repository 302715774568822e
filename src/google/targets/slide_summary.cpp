#include "google/targets/slide_summary.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/json.h"
#include "google/targets/outline.h"

namespace pelnor::google::targets {

using base::json::Json;

Json gslides_slide_summary(const GslidesDeck& deck, const GslidesSlide& slide) {
  std::string layout;
  if (slide.layout_object_id) {
    auto it = std::ranges::find(deck.layouts, *slide.layout_object_id, &GslidesLayout::object_id);
    if (it != deck.layouts.end()) layout = it->display_name;
  }
  std::vector<GslidesTextBox> boxes;
  gslides_text_boxes(slide.elements, boxes);
  std::string title;
  auto titled = std::ranges::find_if(boxes, [](const GslidesTextBox& b) {
    return b.placeholder_type == "CENTERED_TITLE" || b.placeholder_type == "TITLE";
  });
  if (titled != boxes.end()) {
    title = titled->text;
  } else if (!boxes.empty()) {
    title = boxes.front().text;
  }
  Json entries = Json::array();
  for (std::size_t i = 0; i < boxes.size() && i < kSlideMapTextBoxes; ++i)
    entries.push_back(Json{{"name", boxes[i].name}, {"placeholder", boxes[i].placeholder_type}, {"text", boxes[i].text}});
  return Json{{"key", slide.object_id},
              {"number", slide.number},
              {"layout", std::move(layout)},
              {"title", std::move(title)},
              {"text_boxes", std::move(entries)},
              {"images_and_charts",
               gslides_count_kind(slide.elements, "picture") + gslides_count_kind(slide.elements, "sheets_chart")}};
}

}  // namespace pelnor::google::targets
