#include "slide-editor/render/stand_ins.h"

namespace quarvelin::render {

std::optional<Box> render_table(RenderState&, RenderCanvas&, const FieldContext&, const model::ColorContext&,
                                const model::Table&, const Affine&, double, double, bool) {
  return std::nullopt;
}

void render_chart_frame(RenderCanvas&, const model::ColorContext&, const model::Chart&, const Affine&, double, double) {}


}  // namespace quarvelin::render
