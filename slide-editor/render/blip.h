#pragma once
// Pictures on the canvas. Until pictures are decoded, every picture is drawn as the
// missing-picture box.
#include <optional>

#include "slide-editor/model/fill.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render {

// The grey box with both diagonals, under the canvas's current transform.
void draw_missing_picture(RenderCanvas& canvas, Box box);

void render_blip(RenderCanvas& canvas, const model::Presentation& presentation, const model::BlipFill& blip, Box box,
                 const Affine& transform, std::optional<double> time);

}  // namespace quarvelin::render
