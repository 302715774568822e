/*
 * Draws the text of one shape: its own text, plain or warped, or the prompt of an empty
 * placeholder, followed by the placeholder's frame. The text path fixes the size and transform
 * first, takes the text rectangle at that size, lays the body out and then draws it, so rectangle,
 * layout and transform must come from the same scaling step. Line bounds of the shape's own text
 * are noted in the render state on the way. The frame is decided separately and uses the unscaled
 * transform.
 */
#include "slide-editor/render/text/shape_text.h"

#include <cmath>

#include "slide-editor/fonts/text/layout.h"
#include "slide-editor/geom/warp/text_warp.h"
#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/text.h"
#include "slide-editor/render/geometry_paths.h"
#include "slide-editor/render/text/fields.h"
#include "slide-editor/render/text/prompts.h"
#include "slide-editor/render/text/text_draw.h"
#include "slide-editor/render/text/warped_text.h"

namespace quarvelin::render {

namespace {

Box text_rect_of(const model::Shape& shape, double w, double h) {
  // The rectangle comes from the shape's geometry built at this size, so it has to be asked for
  // again when the size changes.
  const geom::TextRect r = shape_geometry_paths(shape, w, h).text_rect;
  return {r.left, r.top, r.right, r.bottom};
}

void note_line_bounds(RenderState& state, const fonts::TextLayout& layout, const Affine& m) {
  for (const auto& l : layout.lines) {
    // Lines with non-finite or empty boxes are left out, so they cannot spoil the noted bounds.
    if (!(std::isfinite(l.left) && std::isfinite(l.right) && std::isfinite(l.top) && std::isfinite(l.bottom))) continue;
    if (!(l.left < l.right && l.top < l.bottom)) continue;
    // Ink can reach past the line box, so 30 % of the height is added above and below: a line from
    // 10 to 30 is noted as 4 to 36.
    const double pad = 0.3 * (l.bottom - l.top);
    render_state_note_bounds(state, m, l.left, l.top - pad, l.right, l.bottom + pad);
  }
}

}  // namespace

void render_shape_text(RenderState& state, RenderCanvas& canvas, const FieldContext& fields,
                       const model::ColorContext& colors, const model::Shape& shape, const Affine& T, double w,
                       double h, const ShapeAnimState& anim, std::uint32_t depth) {
  const SlideRenderOptions& options = *fields.options;
  // Picture and media placeholders never count as empty here, whatever their text.
  const bool empty_placeholder =
      shape.placeholder && !std::holds_alternative<model::PictureShape>(shape.kind) &&
      !std::holds_alternative<model::MediaShape>(shape.kind) && (!shape.text || model::text_body_is_empty(*shape.text));

  if (shape.text && options.editing_text_shape != shape.id) {
    // Inside a group scaled unevenly, text keeps its point size: lay it out at the scaled
    // size and take the scale out of the transform.
    const auto [A, L] = stroke_transform_split(state, T, depth);
    // The lengths of the two columns of L are the scales along x and y.
    const double kx = std::hypot(L.a, L.b), ky = std::hypot(L.c, L.d);
    Affine Tp = T;
    double tw = w, th = h;
    // Outside a group, for a scale of 1, or where a scale is near zero or not finite, the original
    // size and transform stay.
    if (depth > 0 && std::isfinite(kx) && std::isfinite(ky) && kx > 1e-9 && ky > 1e-9 &&
        !(std::abs(kx - 1) <= 1e-9 && std::abs(ky - 1) <= 1e-9) && std::isfinite(w * kx) && std::isfinite(h * ky)) {
      tw = w * kx, th = h * ky;
      // Dividing each column by its scale keeps the corners in place. With kx = 2 and w = 100, the
      // text is laid out 200 wide and T.a is halved, so the right edge lands where it did, while
      // the glyphs are not stretched.
      Tp = Affine{T.a / kx, T.b / kx, T.c / ky, T.d / ky, T.e, T.f};
    }
    const Box rect = text_rect_of(shape, tw, th);
    const fonts::FieldProvider provider = field_provider(fields);
    const bool editing = options.show_prompts && options.editing_form_shape == shape.id;

    if (editing || !model::text_body_is_empty(*shape.text)) {
      const model::TextBody* body = &*shape.text;
      model::TextBody with_paragraph;
      // Layout needs a paragraph to make an empty run for, so one is added to a copy and the
      // shape's own body stays as it was. The copy is declared outside this block because `body`
      // points to it.
      if (editing && body->paragraphs.empty()) {
        with_paragraph = text_body_prepare(*body);
        with_paragraph.paragraphs.emplace_back();
        body = &with_paragraph;
      }
      fonts::TextLayoutOptions lo;
      lo.box = {rect.x0, rect.y0, rect.x1, rect.y1};
      lo.field_provider = provider;
      fonts::TextLayout layout = fonts::layout_text_body_autofit(colors, shape, *body, lo);
      if (editing) recolor_runs_grey(layout);
      // Uses the same rotation about the same rectangle as draw_text_layout, so the noted bounds
      // match what is drawn.
      note_line_bounds(state, layout, shape_transform_rotate(Tp, rect.x0, rect.y0, rect.x1, rect.y1, layout.rotation));
      const model::BodyProps props = model::text_resolve_body_props(colors, shape);
      std::optional<geom::PreparedTextWarp> warp;
      if (props.warp_preset) {
        warp = geom::text_warp_prepare(*props.warp_preset, props.warp_adjust, rect.x0, rect.y0, rect.x1, rect.y1);
      }
      // The warp is applied only to text with no rotation of its own; rotated text is drawn
      // unwarped.
      if (warp && layout.rotation == 0) {
        render_warped_text(canvas, layout, rect, Tp, anim.paragraphs, *warp);
      } else {
        draw_text_layout(canvas, layout, rect, Tp, anim.paragraphs);
      }
    } else if (shape.placeholder && options.show_prompts) {
      // Reached when the shape has a text body but nothing in it and is not the form being edited.
      const model::TextBody prompt = placeholder_prompt_body(colors, shape);
      if (!model::text_body_is_empty(prompt)) {
        fonts::TextLayoutOptions lo;
        lo.box = {rect.x0, rect.y0, rect.x1, rect.y1};
        lo.field_provider = provider;
        lo.color_override = kPromptTextColor;
        const fonts::TextLayout layout = fonts::layout_text_body_autofit(colors, shape, prompt, lo);
        // No animation states are passed, so a prompt ignores the paragraph animations of its
        // shape.
        draw_text_layout(canvas, layout, rect, Tp, {});
      }
    }
  }

  // The frame follows the shape itself, so it takes T, w and h and not the size the text was laid
  // out at. It is drawn even when the shape's text was skipped above.
  if (empty_placeholder && options.show_prompts) {
    draw_placeholder_frame(canvas, shape.placeholder->kind, T, w, h);
  }
}

}  // namespace quarvelin::render
