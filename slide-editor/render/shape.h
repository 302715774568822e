#pragma once
// One shape drawn in its fixed order: effects, body (fill, picture, media), fill overlay,
// outline with line ends, text.
#include <cstdint>
#include <optional>

#include "slide-editor/model/color_context.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/compose.h"
#include "slide-editor/render/state.h"

namespace quarvelin::render {

void render_shape(RenderState& state, RenderCanvas& canvas, const FieldContext& fields,
                  const model::ColorContext& colors, const model::Shape& shape, const Affine& transform, double w,
                  double h, const ShapeAnimState& anim, std::uint32_t depth);

// Step 9: the outline of a shape with its line ends (only for a visible line fill).
void draw_shape_outline(RenderState& state, RenderCanvas& canvas, const model::ColorContext& colors,
                        const model::Shape& shape, const geom::ShapeGeometry& geometry, const Path& outline_path,
                        const model::LineProps& line, std::optional<model::Rgba> placeholder,
                        const model::EffectList* effects, const Affine& transform, double w, double h,
                        std::uint32_t depth);

// The length by which a line end shortens its line (0 for ends that do not).
double line_end_shortening(const model::LineEnd* end, double lw, bool square_cap);

// Removes `head` from the start of the first open subpath and `tail` from the end of the last.
Path path_shorten(const Path& path, double head, double tail);

}  // namespace quarvelin::render
