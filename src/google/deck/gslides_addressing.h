#pragma once
// How a slide edit names its slide: by object id ("slide_id", a text or a number's decimal
// text) before its 1-based number ("slide").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace pelnor::google {
struct GslidesSlide;
}

namespace pelnor::google::deck {

struct GslidesSlideSelector {
  std::optional<std::string> slide_id;
  std::optional<std::uint64_t> slide;
};

// The index of the slide. Errors: "the presentation has no slide with id {}.", "the
// presentation has {} slides; there is no slide {}.", "name the slide: slide (its number) or
// slide_id.".
base::Result<std::size_t> gslides_find_slide(const std::vector<google::GslidesSlide>& slides,
                                             const GslidesSlideSelector& selector);

}  // namespace pelnor::google::deck
