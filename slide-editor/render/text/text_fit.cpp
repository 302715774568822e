#include "slide-editor/render/text/text_fit.h"

#include <algorithm>
#include <cmath>

#include "slide-editor/fonts/text/layout.h"
#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/text.h"
#include "slide-editor/render/geometry_paths.h"
#include "slide-editor/render/text/fields.h"

namespace quarvelin::render {

std::optional<ShapeTextFit> shape_text_fit(const FieldContext& fields, const model::ColorContext& colors,
                                           const model::Shape& shape, double w, double h) {
  if (!shape.text || model::text_body_is_empty(*shape.text)) return std::nullopt;
  const geom::TextRect rect = shape_geometry_paths(shape, w, h).text_rect;
  fonts::TextLayoutOptions options;
  options.box = {rect.left, rect.top, rect.right, rect.bottom};
  options.field_provider = field_provider(fields);
  const fonts::TextLayout layout = fonts::layout_text_body_autofit(colors, shape, *shape.text, options);
  ShapeTextFit fit;
  // The text is laid out in the geometry's text box, but what shows is whether it leaves the
  // frame (a circle's text box is well inside it). Turned a quarter, the text runs across the
  // frame's width, about the text box's centre (as layout_paragraphs turns the box).
  fit.box_top = 0;
  fit.box_bottom = h;
  if (std::fabs(layout.rotation - 90) <= 1e-6 || std::fabs(layout.rotation - 270) <= 1e-6) {
    const double centre = (rect.top + rect.bottom) * 0.5;
    fit.box_top = centre - w * 0.5;
    fit.box_bottom = centre + w * 0.5;
  }
  bool inked = false;
  for (const fonts::TextLine& line : layout.lines) {
    if (!(line.end > line.start) || !std::isfinite(line.top) || !std::isfinite(line.bottom)) continue;
    fit.text_top = inked ? std::min(fit.text_top, line.top) : line.top;
    fit.text_bottom = inked ? std::max(fit.text_bottom, line.bottom) : line.bottom;
    inked = true;
  }
  if (!inked) return std::nullopt;
  for (const fonts::GlyphRun& run : layout.runs) {
    if (std::isfinite(run.size)) fit.largest_size = std::max(fit.largest_size, run.size);
  }
  // A warp bends the lines into the box whatever their height (render_shape_text draws it so
  // whenever the text is not turned).
  if (layout.rotation == 0 && model::text_resolve_body_props(colors, shape).warp_preset) {
    fit.text_top = std::max(fit.text_top, fit.box_top);
    fit.text_bottom = std::min(fit.text_bottom, fit.box_bottom);
  }
  return fit;
}

std::optional<ShapeTextFit> slide_shape_text_fit(const model::Presentation& presentation, std::uint64_t index,
                                                 std::uint32_t shape_id) {
  const model::Shape* shape = model::presentation_slide_shape(presentation, index, shape_id);
  if (shape == nullptr) return std::nullopt;
  const model::Slide& slide = *presentation.slides[index];
  const auto colors = model::color_context_for_slide(presentation, slide);
  if (!colors) return std::nullopt;
  // Only the fields' texts are read from the options; a date field reads today's date, as
  // a drawing of the slide does.
  const SlideRenderOptions options;
  const FieldContext fields = field_context_new(presentation, options, index);
  const model::Xfrm frame = model::shape_effective_xfrm(*colors, *shape);
  if (!(std::isfinite(frame.cx) && std::isfinite(frame.cy))) return std::nullopt;
  return shape_text_fit(fields, *colors, *shape, frame.cx, frame.cy);
}

}  // namespace quarvelin::render
