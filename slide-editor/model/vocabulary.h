#pragma once
// The vocabulary around the records: placeholder and layout kinds by name, the
// line-like test, default records, the shape-tree walk with the queries built
// on it, and the ink stroke helpers.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "slide-editor/model/geometry.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/model/shape.h"

namespace quarvelin::model {

// Exact, case-sensitive; every unknown name is body.
PlaceholderType placeholder_type_parse(std::string_view name);
// Exact, case-sensitive; every unknown name is kOther.
LayoutType layout_type_parse(std::string_view name);

// The lock attributes that must all be true for a shape to count as locked,
// by the name of its locks element (graphicFrameLocks, grpSpLocks, or any
// other: spLocks, picLocks, cxnSpLocks ...).
std::span<const std::string_view> lock_attributes_for(std::string_view locks_element);

// Connectors and line-like presets; never a custom geometry.
bool shape_is_line_like(const Shape& shape);

Shape shape_new_default();
Geometry geometry_default_rect();
ShowSettings show_settings_default();

// Groups nested deeper than this below the starting list are not walked.
inline constexpr std::uint32_t kShapesVisitMaxDepth = 64;

// Depth-first, pre-order: visit(shape, depth) for every shape of the list
// (depth 0) and of nested groups, down to depth 64.
template <typename Visitor>
void shapes_visit(std::span<const Shape> shapes, Visitor&& visit, std::uint32_t depth = 0) {
  if (depth > kShapesVisitMaxDepth) return;
  for (const Shape& shape : shapes) {
    visit(shape, depth);
    if (const GroupShape* group = shape_group(shape)) {
      shapes_visit(std::span<const Shape>(group->children), visit, depth + 1);
    }
  }
}

// The largest id in use (never below last_id); stored into last_id.
std::uint32_t presentation_max_shape_id(Presentation& presentation);

// The first media item with this id, or null.
const MediaItem* presentation_find_media(const Presentation& presentation, std::uint32_t id);

// Drawn width of an ink stroke at one point.
double stroke_point_width(double width, float pressure, bool uniform);
// True when every point's pressure is 0.5 within 0.001 (no real pressure data).
bool stroke_pressure_uniform(std::span<const InkPoint> points);

}  // namespace quarvelin::model
