#pragma once
// One shape op of a slide edit compiled into Slides requests: the op's procedure is chosen by
// its kind; the slide (the deck model's copy) follows every request, so later ops see the
// shapes that earlier ops created, moved, renamed, reordered or deleted.
#include <cstdint>

#include "base/json.h"
#include "base/result.h"
#include "slides/slide_ops.h"

namespace pelnor::google {
struct GslidesSlide;
struct DeckBrand;
}  // namespace pelnor::google

namespace pelnor::google::deck {

struct GslidesCompileOutput;

// The op's result value (a sentence, or an object for ops that add an element) or its error
// text. The caller appends the value to `output.results`.
base::Result<base::json::Json> gslides_compile_shape_op(google::GslidesSlide& slide, std::int64_t page_width_emu,
                                                        std::int64_t page_height_emu, const google::DeckBrand& brand,
                                                        const slides::ShapeOp& op, GslidesCompileOutput& output);

}  // namespace pelnor::google::deck
