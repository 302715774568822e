#pragma once
// Layout warnings for a described slide, made from its JSON (frames in px, paragraph texts and
// sizes): shapes past the slide edge, text likely to overflow its frame, and shapes covering
// each other. Whether text fits is taken from the slide renderer's own text layout where the
// caller has the deck as the renderer reads it, and estimated from the JSON otherwise (a Google
// deck). Nothing is drawn.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/json.h"

namespace quarvelin::model {
struct Presentation;
}

namespace pelnor::slides {

// How one shape's text lies in its frame as the slide renderer lays it out, in px.
struct TextFit {
  // From the top of the frame or of the text, whichever is higher, to the bottom of either,
  // whichever is lower: the frame's height when the text stays inside it.
  double text_px = 0;
  double room_px = 0;     // the frame's height (its width for text turned a quarter)
  double largest_pt = 0;  // the largest size the text is drawn at, after shrinking to fit
};
// The measured fit of a shape of a slide (both as described), or none to estimate it.
using TextFitLookup =
    std::function<std::optional<TextFit>(const base::json::Json& slide, const base::json::Json& shape)>;

// Adds `layout_warnings` (strings, in the order found) to each slide object of the array that
// has any; other slides are left as they are. A slide size without numbers counts as 960 × 540.
// Does nothing when `slides` is not an array. Text is measured by `measured` where it answers.
void slide_layout_warnings(base::json::Json& slides, const base::json::Json& slide_size_px,
                           const TextFitLookup& measured = {});
// The entries whose `text` is a string that is not blank.
std::vector<const base::json::Json*> paragraphs_with_text(const base::json::Json& paragraphs);

// The renderer's measure of the deck's described shapes: a slide is found by its `slide_id`, a
// shape among the slide's top-level shapes by its `shape_id` and `name`. The presentation must
// outlive the lookup.
TextFitLookup deck_text_fits(const quarvelin::model::Presentation& deck);

// A read of what one slide needs: the presentation and the position of that slide in it.
struct SlideRead {
  std::shared_ptr<const quarvelin::model::Presentation> deck;
  std::uint64_t index = 0;
};
// The renderer's measure of the described shapes of the slides read, each from its own read (a
// slide found by its `slide_id`, a shape as above); other slides get no answer. The lookup holds
// the reads.
TextFitLookup slides_text_fits(std::vector<SlideRead> reads);

// The layout hints an inspection answer's slides get before they are returned.
inline void slide_shapes_report(base::json::Json& slides, const base::json::Json& slide_size_px,
                                const TextFitLookup& measured = {}) {
  slide_layout_warnings(slides, slide_size_px, measured);
}

}  // namespace pelnor::slides
