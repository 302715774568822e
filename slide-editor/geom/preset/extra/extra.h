#pragma once
// The second half of the preset builder: chart markers, corner tabs, gears,
// funnel, line callouts, curved, circular and arrow-callout arrows, curved and
// folded ribbons and a few more.
#include <optional>
#include <string_view>

#include "slide-editor/geom/shape_geometry.h"

namespace quarvelin::geom {

// w and h finite and at least 0. Nothing for a name that is not one of its presets.
std::optional<ShapeGeometry> preset_geometry_build_extra(std::string_view name, double w, double h,
                                                         const AdjustSource& adj);

}  // namespace quarvelin::geom
