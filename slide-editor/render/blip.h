#pragma once
// Pictures on the canvas: a picture fill's picture decoded at the size it is drawn, stretched
// with its insets and crop, or tiled; a missing or undecodable picture as a grey box.
#include <optional>

#include "slide-editor/model/fill.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render {

// The grey box with both diagonals, under the canvas's current transform.
void draw_missing_picture(RenderCanvas& canvas, Box box);

// The rectangle the whole (uncropped) picture covers in stretch mode: the fill rectangle's
// insets and the source rectangle's crop applied, so the kept part lands on the inset box.
Box blip_stretch_rect(const model::RelativeRect& fill_rect, const model::RelativeRect& source_rect, Box box);

// Draws the picture into `box` (caller's user space) under `transform`, which the caller has
// also set on the canvas. Not clipped here: callers push their clip first. `time` is given only
// for a picture shape showing an animated GIF at that moment.
void render_blip(RenderCanvas& canvas, const model::Presentation& presentation, const model::BlipFill& blip, Box box,
                 const Affine& transform, std::optional<double> time);

}  // namespace quarvelin::render
