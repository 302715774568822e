#pragma once
// The preset families, each a table of names and builders.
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

// One family per category of the catalogue (lines and rectangles share one).
std::span<const PresetEntry> presets_lines_rects();
std::span<const PresetEntry> presets_basic();
std::span<const PresetEntry> presets_arrows();
std::span<const PresetEntry> presets_equation();
std::span<const PresetEntry> presets_flowchart();
std::span<const PresetEntry> presets_stars_banners();
std::span<const PresetEntry> presets_callouts();
std::span<const PresetEntry> presets_action_buttons();

// circularArrow, leftCircularArrow and leftRightCircularArrow (arrows_circular.cpp).
ShapeGeometry circular_arrow(std::string_view name, double w, double h, const AdjustSource& adj);

// The cylinder body and its top ellipse (can and the magnetic-disk flowchart shape).
std::vector<GeomPath> cylinder_paths(double w, double h, double ry, PathFillMode top);

}  // namespace quarvelin::geom::detail
