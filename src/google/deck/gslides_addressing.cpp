#include "google/deck/gslides_addressing.h"

#include <fmt/core.h>

#include "google/gslides_deck.h"

namespace pelnor::google::deck {

base::Result<std::size_t> gslides_find_slide(const std::vector<google::GslidesSlide>& slides,
                                             const GslidesSlideSelector& selector) {
  // An id beside a number wins: the number is not consulted even when the id names nothing.
  if (selector.slide_id) {
    for (std::size_t i = 0; i < slides.size(); ++i) {
      if (slides[i].object_id == *selector.slide_id) return i;
    }
    return base::fail(fmt::format("the presentation has no slide with id {}.", *selector.slide_id));
  }
  if (selector.slide) {
    const std::uint64_t n = *selector.slide;
    if (n >= 1 && n <= slides.size()) return static_cast<std::size_t>(n - 1);
    return base::fail(fmt::format("the presentation has {} slides; there is no slide {}.", slides.size(), n));
  }
  return base::fail("name the slide: slide (its number) or slide_id.");
}

}  // namespace pelnor::google::deck
