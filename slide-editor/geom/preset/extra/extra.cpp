#include "slide-editor/geom/preset/extra/extra.h"

namespace quarvelin::geom {

std::optional<ShapeGeometry> preset_geometry_build_extra(std::string_view, double, double, const AdjustSource&) {
  return std::nullopt;
}

}  // namespace quarvelin::geom
