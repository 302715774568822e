/*
 * Translates markup names into enums and lock lists, and answers questions about shapes, ids,
 * media and ink strokes. Name lookups scan constant tables for an exact match and fall back to a
 * default value instead of failing. presentation_max_shape_id gathers ids through the two max
 * helpers and stores the result in the presentation, the only change made to a model object here.
 */
#include "slide-editor/model/vocabulary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace quarvelin::model {

namespace {

// Keep the array size equal to the number of entries: a spare slot would hold an empty name and
// match empty input.
constexpr std::array<std::pair<std::string_view, PlaceholderType>, 16> kPlaceholderNames{{
    {"title", PlaceholderType::kTitle},     {"ctrTitle", PlaceholderType::kCtrTitle},
    {"subTitle", PlaceholderType::kSubTitle}, {"body", PlaceholderType::kBody},
    {"obj", PlaceholderType::kObj},         {"chart", PlaceholderType::kChart},
    {"tbl", PlaceholderType::kTbl},         {"clipArt", PlaceholderType::kClipArt},
    {"dgm", PlaceholderType::kDgm},         {"media", PlaceholderType::kMedia},
    {"pic", PlaceholderType::kPic},         {"dt", PlaceholderType::kDt},
    {"ftr", PlaceholderType::kFtr},         {"sldNum", PlaceholderType::kSldNum},
    {"hdr", PlaceholderType::kHdr},         {"sldImg", PlaceholderType::kSldImg},
}};

// Some names share a type, as "tx" and "obj" do, so the name cannot be recovered from the enum
// value.
constexpr std::array<std::pair<std::string_view, LayoutType>, 13> kLayoutNames{{
    {"title", LayoutType::kTitle},
    {"tx", LayoutType::kObj},
    {"obj", LayoutType::kObj},
    {"secHead", LayoutType::kSecHead},
    {"twoObj", LayoutType::kTwoObj},
    {"twoColTx", LayoutType::kTwoObj},
    {"twoTxTwoObj", LayoutType::kTwoTxTwoObj},
    {"titleOnly", LayoutType::kTitleOnly},
    {"blank", LayoutType::kBlank},
    {"objTx", LayoutType::kObjTx},
    {"picTx", LayoutType::kPicTx},
    {"vertTx", LayoutType::kVertTx},
    {"vertTitleAndTx", LayoutType::kVertTitleAndTx},
}};

constexpr std::string_view kGraphicFrameLocks[] = {"noGrp", "noDrilldown", "noMove", "noResize"};
constexpr std::string_view kGroupLocks[] = {"noGrp", "noUngrp", "noRot", "noMove", "noResize"};
constexpr std::string_view kShapeLocks[] = {"noGrp",          "noRot",           "noMove",
                                            "noResize",       "noEditPoints",    "noAdjustHandles",
                                            "noChangeArrowheads", "noChangeShapeType"};

// Raises max in place and never lowers it, so calls can be chained over several shape lists.
void max_in_shapes(std::uint32_t& max, const std::vector<Shape>& shapes) {
  shapes_visit(std::span<const Shape>(shapes),
               [&max](const Shape& shape, std::uint32_t) { max = std::max(max, shape.id); });
}

// The caller decides whether layouts count; for notes and handout masters only the master's id and
// shapes do.
void max_in_master(std::uint32_t& max, const SlideMaster& master, bool with_layouts) {
  max = std::max(max, master.id);
  max_in_shapes(max, master.shapes);
  if (!with_layouts) return;
  for (const SlideLayout& layout : master.layouts) {
    max = std::max(max, layout.id);
    max_in_shapes(max, layout.shapes);
  }
}

}  // namespace

PlaceholderType placeholder_type_parse(std::string_view name) {
  for (const auto& [text, type] : kPlaceholderNames) {
    if (text == name) return type;
  }
  return PlaceholderType::kBody;
}

LayoutType layout_type_parse(std::string_view name) {
  for (const auto& [text, type] : kLayoutNames) {
    if (text == name) return type;
  }
  return LayoutType::kOther;
}

// An unrecognised element name gets the shape list. The spans refer to constant arrays, so they
// stay valid after the call.
std::span<const std::string_view> lock_attributes_for(std::string_view locks_element) {
  if (locks_element == "graphicFrameLocks") return kGraphicFrameLocks;
  if (locks_element == "grpSpLocks") return kGroupLocks;
  return kShapeLocks;
}

// A connector counts whatever its geometry; other shapes count only through a line-like preset.
bool shape_is_line_like(const Shape& shape) {
  if (std::holds_alternative<ConnectorShape>(shape.kind)) return true;
  const auto* preset = std::get_if<PresetGeometry>(&shape.geometry);
  return preset != nullptr && preset_is_line_like(preset->preset);
}

Shape shape_new_default() { return Shape{}; }

Geometry geometry_default_rect() { return PresetGeometry{}; }

ShowSettings show_settings_default() { return ShowSettings{}; }

std::uint32_t presentation_max_shape_id(Presentation& presentation) {
  // Starting from the stored value keeps the result from falling after deletions: with last_id 40
  // and a highest remaining id of 12, it stays 40.
  std::uint32_t max = presentation.last_id;
  for (const SlidePtr& slide : presentation.slides) {
    // Slide and master pointers may be null and are then skipped.
    if (!slide) continue;
    max = std::max(max, slide->id);
    max_in_shapes(max, slide->shapes);
  }
  for (const SlideMasterPtr& master : presentation.masters) {
    if (master) max_in_master(max, *master, true);
  }
  // Media items are counted in the same maximum as slides, masters, layouts and shapes.
  for (const MediaItem& item : presentation.media) max = std::max(max, item.id);
  if (presentation.notes_master) max_in_master(max, *presentation.notes_master, false);
  if (presentation.handout_master) max_in_master(max, *presentation.handout_master, false);
  presentation.last_id = max;
  return max;
}

// Returns the first match as a pointer into the presentation's own list, so it must not be kept
// past a change to that list.
const MediaItem* presentation_find_media(const Presentation& presentation, std::uint32_t id) {
  for (const MediaItem& item : presentation.media) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

double stroke_point_width(double width, float pressure, bool uniform) {
  // A negative width counts by its magnitude and a non-finite one as zero.
  const double w = std::isfinite(width) ? std::fabs(width) : 0.0;
  if (uniform || !std::isfinite(pressure)) return w;
  // The factor is computed in single precision, as the ink was recorded.
  const float factor = std::min(1.0f, std::max(0.08f, pressure));
  return w * static_cast<double>(factor);
}

bool stroke_pressure_uniform(std::span<const InkPoint> points) {
  // Needed because all_of is true for an empty range, which would make a stroke without points
  // uniform.
  if (points.empty()) return false;
  // Uniform means that every pressure lies within 0.001 of 0.5: 0.5005 passes, 0.51 does not.
  return std::ranges::all_of(points, [](const InkPoint& p) {
    // A NaN pressure fails the comparison and so makes the stroke not uniform.
    return std::fabs(p.pressure - 0.5f) <= 0.001f;
  });
}

}  // namespace quarvelin::model
