#pragma once
// How a shape's text lies in its frame as the slide is drawn: laid out exactly as
// render_shape_text lays it out (the geometry's text box, the insets, automatic fitting, field
// texts such as the slide number), without drawing it. Inspections use it to tell text that
// runs out of its frame from text that only looks long.
#include <cstdint>
#include <optional>

#include "slide-editor/model/color_context.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/render/compose.h"

namespace quarvelin::render {

// In the shape's own points, y down (for turned text, in the turned box).
struct ShapeTextFit {
  double box_top = 0, box_bottom = 0;    // the frame: text between these stays inside it
  double text_top = 0, text_bottom = 0;  // from the first line that holds text to the last
  double largest_size = 0;               // the largest size a run is drawn at, after fitting
};

// None when the shape has no text that would be drawn (no body, or only empty paragraphs).
// Text warped to a preset shape fills its box by design and counts as lying inside it.
std::optional<ShapeTextFit> shape_text_fit(const FieldContext& fields, const model::ColorContext& colors,
                                           const model::Shape& shape, double w, double h);

// The same for the top-level shape with this id on slide `index` (0-based) of the presentation,
// at its effective frame (its own, else its placeholder's); none when there is no such slide or
// shape, or it has no text.
std::optional<ShapeTextFit> slide_shape_text_fit(const model::Presentation& presentation, std::uint64_t index,
                                                 std::uint32_t shape_id);

}  // namespace quarvelin::render
