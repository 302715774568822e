#pragma once
// Text layout: the text body of a shape, a table cell or a chart label becomes a TextLayout
// (glyph runs on lines, decorations, carets, height, rotation and overflow), with automatic
// fitting. Nothing here fails: degenerate input gives less output.
#include <array>

#include "slide-editor/fonts/text/types.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/model/text.h"

namespace quarvelin::fonts {

// The body laid out in options.box, shrunk while it overflows when it asks for normal
// automatic fitting (at most 14 layouts).
TextLayout layout_text_body_autofit(const model::ColorContext& context, const model::Shape& shape,
                                    const model::TextBody& body, const TextLayoutOptions& options);
// One complete layout at a font scale and line-spacing reduction.
TextLayout layout_paragraphs(const model::ColorContext& context, const model::Shape& shape,
                             std::span<const model::Paragraph> paragraphs, const model::BodyProps& props,
                             const TextLayoutOptions& options, double scale, double reduction);
// The natural height of the body in the box's width, insets included (table rows).
double text_body_height(const model::ColorContext& context, const model::Shape& shape, const model::TextBody& body,
                        const std::array<double, 4>& box, const FieldProvider& fields);

}  // namespace quarvelin::fonts
