#pragma once
// A shape's text, WordArt or placeholder prompt, and the frame and icon of an empty
// placeholder in the editing view.
#include <cstdint>

#include "slide-editor/model/color_context.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/compose.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/state.h"

namespace quarvelin::render {

void render_shape_text(RenderState& state, RenderCanvas& canvas, const FieldContext& fields,
                       const model::ColorContext& colors, const model::Shape& shape, const Affine& transform, double w,
                       double h, const ShapeAnimState& anim, std::uint32_t depth);

}  // namespace quarvelin::render
