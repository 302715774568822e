#pragma once
// One slide of a Google deck as the slide maps list it: its layout, title, first text boxes and
// picture count. Pure: no state, no failure.
#include <cstddef>

#include "base/json_fwd.h"
#include "google/gslides_deck.h"

namespace pelnor::google::targets {

// Text boxes a slide summary lists.
inline constexpr std::size_t kSlideMapTextBoxes = 12;

// {"images_and_charts", "key", "layout", "number", "text_boxes", "title"}.
base::json::Json gslides_slide_summary(const GslidesDeck& deck, const GslidesSlide& slide);

}  // namespace pelnor::google::targets
