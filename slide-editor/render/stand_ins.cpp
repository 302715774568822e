#include "slide-editor/render/stand_ins.h"

namespace quarvelin::render {

void render_chart_frame(RenderCanvas&, const model::ColorContext&, const model::Chart&, const Affine&, double, double) {}


}  // namespace quarvelin::render
