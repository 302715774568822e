#pragma once
// Style inheritance: what a shape takes from its layout and master
// placeholders, the master's text styles, the presentation's default text
// style and the theme's style lists, ending in built-in defaults. Pure
// functions over a read-only presentation; nothing is cached.
#include <cstdint>
#include <optional>

#include "slide-editor/model/color.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/fill.h"
#include "slide-editor/model/geometry.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/model/text.h"

namespace quarvelin::model {

// Results picked from a theme style carry the colour of the style reference
// that picked them; pass it to color_resolve as the placeholder colour.
struct EffectiveFill {
  std::optional<Fill> fill;
  std::optional<Rgba> style_color;
};
struct EffectiveLine {
  LineProps line;
  std::optional<Rgba> style_color;
};
struct EffectiveEffects {
  std::optional<EffectList> effects;
  std::optional<Rgba> style_color;
};
struct EffectiveBackground {
  Fill fill;
  std::optional<Rgba> style_color;
};

// The placeholders a shape inherits from; they point into the context's
// layout and master.
struct InheritedPlaceholders {
  const Shape* layout = nullptr;
  const Shape* master = nullptr;
};

// The master placeholder type a placeholder type is looked up as.
PlaceholderType master_placeholder_type(PlaceholderType type);

InheritedPlaceholders placeholder_find_inherited(const ColorContext& context, const Shape& shape);

// Everything the shape's chain says about paragraphs of a level (0..8),
// default run properties included.
ParagraphProps text_style_chain(const ColorContext& context, const Shape& shape, std::uint8_t level);
// The effective paragraph properties (default run properties left empty).
ParagraphProps text_resolve_paragraph_props(const ColorContext& context, const Shape& shape,
                                            const Paragraph& paragraph);
RunProps text_resolve_run_props(const ColorContext& context, const Shape& shape, const Paragraph& paragraph,
                                const TextRun& run);
BodyProps text_resolve_body_props(const ColorContext& context, const Shape& shape);

// The colour a run's glyphs are drawn in, from its effective properties.
Rgba text_run_color(const ColorContext& context, const RunProps& props);
// The typeface of the run's Latin text, theme references resolved.
std::string text_resolve_latin_font(const ColorContext& context, const RunProps& props);

EffectiveFill shape_effective_fill(const ColorContext& context, const Shape& shape);
EffectiveLine shape_effective_line(const ColorContext& context, const Shape& shape);
EffectiveEffects shape_effective_effects(const ColorContext& context, const Shape& shape);
Xfrm shape_effective_xfrm(const ColorContext& context, const Shape& shape);
EffectiveBackground slide_effective_background(const ColorContext& context, const Slide* slide);

}  // namespace quarvelin::model
