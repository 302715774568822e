#pragma once
// Shape effects around a shape's body: outer shadow, glow and reflection before it, the soft
// edge as a layer around body and outline, the inner shadow after the outline. Every blur is
// the canvas's blur filter on a layer.
#include <cstdint>
#include <optional>

#include "slide-editor/geom/shape_geometry.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/state.h"

namespace quarvelin::render {

// What shape drawing prepares for the effects of one shape.
struct ShapeEffectInputs {
  const model::ColorContext* colors = nullptr;
  const model::Presentation* presentation = nullptr;
  const model::EffectList* effects = nullptr;
  std::optional<model::Rgba> effect_placeholder;  // the effect list's placeholder colour
  const geom::ShapeGeometry* geometry = nullptr;
  Affine transform;  // shape points to device pixels
  double w = 0, h = 0;
  Path silhouette;  // segments of the filled sub-paths (all sub-paths when none is filled)
  Path outline;     // segments of all sub-paths
  // The fill: absent for an unset or none fill; its opacity otherwise.
  const model::Fill* fill = nullptr;
  std::optional<model::Rgba> fill_placeholder;
  double fill_opacity = 1;
  // The outline: absent when the shape draws none.
  const model::LineProps* line = nullptr;
  std::optional<model::Rgba> line_placeholder;
  double line_opacity = 1;
  double line_width = 0.75;  // the width the outline silhouette is drawn with
  // The picture whose alpha shapes the shadow, with its colours resolved; none otherwise.
  const model::BlipFill* shadow_source = nullptr;
  std::uint32_t depth = 0;
};

// sigma = value x factor x device scale, clamped to 0..500 (negative and NaN give 0).
double effect_blur_sigma(double value, double factor, double scale);

// The outer shadow's transform: the shape's transform with the offset and the shadow's own
// scale and skew; with rotate-with-shape off the offset keeps its direction on the slide.
Affine outer_shadow_transform(const model::Shadow& shadow, const Affine& transform, double w, double h);

void draw_outer_shadow(RenderState& state, RenderCanvas& canvas, const ShapeEffectInputs& in,
                       const model::Shadow& shadow);
void draw_glow(RenderCanvas& canvas, const ShapeEffectInputs& in, const model::Glow& glow);
void draw_reflection(RenderCanvas& canvas, const ShapeEffectInputs& in, const model::Reflection& reflection);
// Opens the layer everything up to the outline is drawn into, when the soft edge has a radius
// above 0; gives whether it did.
bool open_soft_edge(RenderCanvas& canvas, const ShapeEffectInputs& in);
void close_soft_edge(RenderCanvas& canvas, const ShapeEffectInputs& in, double radius);
void draw_inner_shadow(RenderCanvas& canvas, const ShapeEffectInputs& in, const model::Shadow& shadow);

}  // namespace quarvelin::render
