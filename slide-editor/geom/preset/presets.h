#pragma once
// The preset families of the main builder, each a table of names and builders.
#include <span>
#include <string_view>
#include <vector>

#include "slide-editor/geom/shape_geometry.h"

namespace quarvelin::geom::detail {

// w and h are finite and non-negative; adjust values come through the source.
using PresetBuildFn = ShapeGeometry (*)(std::string_view name, double w, double h, const AdjustSource& adj);

struct PresetEntry {
  std::string_view name;
  PresetBuildFn build;
};

std::span<const PresetEntry> presets_lines_rects();
std::span<const PresetEntry> presets_basic_shapes();
std::span<const PresetEntry> presets_arrows_flowchart();
std::span<const PresetEntry> presets_stars_callouts_buttons();

// The cylinder body and its top ellipse (can and the magnetic-disk flowchart shape).
std::vector<GeomPath> cylinder_paths(double w, double h, double ry, PathFillMode top);

}  // namespace quarvelin::geom::detail
