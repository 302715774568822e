#include "slide-editor/render/blip.h"

namespace quarvelin::render {

void draw_missing_picture(RenderCanvas& canvas, Box box) {
  using geom::PathSegment;
  canvas_set_solid_paint(canvas, {230 / 255.0f, 230 / 255.0f, 230 / 255.0f, 1});
  canvas_fill_rect(canvas, box.x0, box.y0, box.x1, box.y1);
  canvas_set_solid_paint(canvas, {160 / 255.0f, 160 / 255.0f, 160 / 255.0f, 1});
  canvas_set_stroke(canvas, {.width = 1,
                             .join = LineJoin::round,
                             .miter_limit = 4,
                             .start_cap = LineCap::round,
                             .end_cap = LineCap::round});
  canvas_stroke_path(canvas, {PathSegment::move_to({box.x0, box.y0}), PathSegment::line_to({box.x1, box.y1}),
                              PathSegment::move_to({box.x1, box.y0}), PathSegment::line_to({box.x0, box.y1})});
}

void render_blip(RenderCanvas& canvas, const model::Presentation&, const model::BlipFill&, Box box,
                 const Affine& transform, std::optional<double>) {
  // Picture decoding is not built yet: every picture shows as missing.
  canvas_set_transform(canvas, transform);
  draw_missing_picture(canvas, box);
}

}  // namespace quarvelin::render
