#pragma once
// The designs of the second-half presets, grouped by file.
#include <string_view>

#include "slide-editor/geom/shape_geometry.h"

namespace quarvelin::geom::detail {

ShapeGeometry extra_curved_arrow(std::string_view name, double w, double h, const AdjustSource& adj);
ShapeGeometry extra_swoosh_arrow(std::string_view name, double w, double h, const AdjustSource& adj);
ShapeGeometry extra_arrow_callout(std::string_view name, double w, double h, const AdjustSource& adj);
ShapeGeometry extra_circular_arrow(std::string_view name, double w, double h, const AdjustSource& adj);
ShapeGeometry extra_ellipse_ribbon(std::string_view name, double w, double h, const AdjustSource& adj);
ShapeGeometry extra_left_right_ribbon(std::string_view name, double w, double h, const AdjustSource& adj);

}  // namespace quarvelin::geom::detail
