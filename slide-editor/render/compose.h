#pragma once
// One slide composed: canvas, background, the master's and layout's own shapes, then the
// slide's shape tree (groups with their fills and shadows, animation layers, ink).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/clock.h"
#include "slide-editor/fonts/text/fields.h"

#include "slide-editor/model/color_context.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/state.h"

namespace quarvelin::render {

// What the drawing of one slide render shares: the presentation and options it draws with,
// and what text fields need (see render/text/fields.h).
struct FieldContext {
  const model::Presentation* presentation = nullptr;
  const SlideRenderOptions* options = nullptr;
  std::uint64_t slide_index = 0;
  std::string footer_text;
  std::optional<std::string> date_text;
  std::optional<fonts::DateTimeParts> date_time;
  std::uint32_t slide_number = 0;
};
// Made once at the start of a slide render; the date and time are the options' fixed one or
// the clock's local time now.
FieldContext field_context_new(const model::Presentation& presentation, const SlideRenderOptions& options,
                               std::uint64_t slide_index, const base::Clock& clock = base::real_clock());

CanvasPixels render_slide_canvas(RenderState& state, const model::Presentation& presentation,
                                 const model::Slide& slide, std::uint64_t index, const SlideRenderOptions& options);

// Draws `shape` and its subtree under the parent transform; depth 0 for top-level shapes.
void render_shape_tree(RenderState& state, RenderCanvas& canvas, const FieldContext& fields,
                       const model::ColorContext& colors, const model::Shape& shape, const Affine& parent,
                       std::uint32_t depth);

// The shadow's scale and skew about its alignment anchor in the w x h box.
Affine shadow_skew_transform(const model::Shadow& shadow, double w, double h);

// (canvas transform, path transform): inside groups paths are mapped into slide space so that
// stroke widths stay in slide points.
std::pair<Affine, Affine> stroke_transform_split(const RenderState& state, const Affine& transform,
                                                 std::uint32_t depth);

}  // namespace quarvelin::render
