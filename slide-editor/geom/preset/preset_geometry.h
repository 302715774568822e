#pragma once
// The one entry point for preset shape geometry.
#include <optional>
#include <span>
#include <string_view>

#include "slide-editor/geom/shape_geometry.h"

namespace quarvelin::geom {

// Paths, handles, connection sites and text rectangle of a preset shape on a
// width x height frame. Nothing when a size is NaN or infinite or the name is
// unknown (callers then draw "rect"); a negative size counts as 0. Adjust
// values are positional in the file's units; missing ones take the catalogue
// default, non-finite ones count as 0.
std::optional<ShapeGeometry> preset_geometry_build(std::string_view name, double width, double height,
                                                   std::span<const double> adjust_overrides);

}  // namespace quarvelin::geom
