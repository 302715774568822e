#include "slide-editor/render/stand_ins.h"

namespace quarvelin::render {

std::optional<Box> render_table(RenderState&, RenderCanvas&, const FieldContext&, const model::ColorContext&,
                                const model::Table&, const Affine&, double, double, bool) {
  return std::nullopt;
}

void render_chart_frame(RenderCanvas&, const model::ColorContext&, const model::Chart&, const Affine&, double, double) {}

std::optional<base::Image> render_metafile_picture(std::span<const std::uint8_t>, std::uint32_t) {
  return std::nullopt;
}

}  // namespace quarvelin::render
