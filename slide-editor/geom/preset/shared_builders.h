#pragma once
// Builders of designs that several presets share: block and double arrows,
// stars, regular polygons, equation shapes, wedge callouts, clouds, ribbons,
// scrolls and the pages of the multidocument flowchart shape. Frame sizes are
// finite and non-negative; adjust values are finite (non-finite ones arrive as 0).
#include <optional>
#include <string_view>
#include <vector>

#include "slide-editor/geom/shape_geometry.h"

namespace quarvelin::geom {

// orientation 0 right, 1 left, 2 up, 3 down.
ShapeGeometry preset_block_arrow(int orientation, double w, double h, double adj1, double adj2);
// orientation 0 leftRightArrow, 1 upDownArrow.
ShapeGeometry preset_double_arrow(int orientation, double w, double h, double adj1, double adj2);

std::vector<Point> preset_star_points(int n, double w, double h, double ratio);
std::optional<TextRect> preset_star_text_rect(int n, double w, double h, double ratio);
ShapeGeometry preset_star(int n, double w, double h, double adj1);

// n vertices from `start_deg`, stretched onto the whole frame.
std::vector<Point> preset_regular_polygon_points(int n, double start_deg, double w, double h);

// mathPlus, mathMinus, mathEqual, mathDivide, mathMultiply, mathNotEqual; nothing for other names.
std::optional<ShapeGeometry> preset_math_shape(std::string_view name, double w, double h, double adj1,
                                               double adj2, double adj3);

// wedgeRectCallout (corner 0) and wedgeRoundRectCallout.
ShapeGeometry preset_wedge_callout(double w, double h, double adj1, double adj2, double corner);
// cloud and cloudCallout.
ShapeGeometry preset_cloud(std::string_view name, double w, double h, double adj1, double adj2);
// design 0 ribbon, 1 ribbon2.
ShapeGeometry preset_ribbon(int design, double w, double h, double adj1, double adj2);
// design 0 horizontalScroll, 1 verticalScroll.
ShapeGeometry preset_scroll(int design, double w, double h, double adj1);

std::vector<PathSegment> multidoc_front_page(double w, double h);
std::vector<PathSegment> multidoc_middle_page(double w, double h);
std::vector<PathSegment> multidoc_back_page(double w, double h);

}  // namespace quarvelin::geom
