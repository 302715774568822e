/*
 * Answers whether a geometry is left to inheritance and whether a preset is an open line.
 */
#include "slide-editor/model/geometry.h"

namespace quarvelin::model {

bool geometry_is_inherited(const Geometry& geometry) {
  // A preset gives null here, so even the default "rect" counts as own geometry.
  const auto* custom = std::get_if<CustomGeometry>(&geometry);
  return custom != nullptr && custom->paths.empty();
}

bool preset_is_line_like(std::string_view preset) {
  return preset == "arc" || preset == "line" || preset == "straightConnector1" ||
         preset.starts_with("bentConnector") || preset.starts_with("curvedConnector");
}

}  // namespace quarvelin::model
