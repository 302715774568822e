#pragma once
// The markup of new shapes (picture, text box, preset shape) and of the parts they share
// (frame, preset geometry, style reference, fill from a colour), built element by element in
// schema order, and the pixel size of a picture read from its file header.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json_fwd.h"
#include "base/result.h"
#include "office/slide_context.h"
#include "office/xml_tree.h"

namespace pelnor::office {

// The preset geometries add_shape offers, in the order its refusal lists them.
inline constexpr std::array<std::string_view, 35> kPresetGeometries = {
    "rect",         "roundRect",      "ellipse",           "triangle",        "rtTriangle",
    "diamond",      "parallelogram",  "trapezoid",         "pentagon",        "hexagon",
    "octagon",      "chevron",        "homePlate",         "rightArrow",      "leftArrow",
    "upArrow",      "downArrow",      "leftRightArrow",    "star5",           "plus",
    "donut",        "flowChartProcess", "flowChartDecision", "wedgeRectCallout", "wedgeRoundRectCallout",
    "snip1Rect",    "round1Rect",     "round2SameRect",    "line",            "arc",
    "blockArc",     "can",            "cube",              "heart",           "cloud"};

// The listed name matching ASCII case-insensitively. Error: `geometry "<v>" is not one of
// rect, roundRect, ….`.
base::Result<std::string_view> preset_geometry_name(std::string_view requested);

EditorXmlElement pptx_new_xfrm(const NsPrefixes& prefixes, const ShapeFrame& frame);
EditorXmlElement pptx_new_prst_geom(const NsPrefixes& prefixes, std::string_view preset);
EditorXmlElement pptx_new_style_ref(const NsPrefixes& prefixes, std::string_view local_name, std::string_view idx,
                                    std::string_view scheme_color);
// `descr` only when the description is not empty.
EditorXmlElement pptx_new_picture_xml(const NsPrefixes& prefixes, std::uint32_t id, std::string_view name,
                                      std::string_view description, std::string_view rel_id, const ShapeFrame& frame);
EditorXmlElement pptx_new_text_box_xml(const NsPrefixes& prefixes, std::uint32_t id, std::string_view name,
                                       const ShapeFrame& frame);
EditorXmlElement pptx_new_shape_xml(const NsPrefixes& prefixes, std::uint32_t id, std::string_view name,
                                    std::string_view preset, const ShapeFrame& frame);

// "none" (exactly) gives a:noFill, a hex colour a:solidFill. Errors: `<argument> must be a hex
// color like "#1B7A6E" or "none".` for a value that is no string, the hex colour message.
base::Result<EditorXmlElement> pptx_fill_from_color(const base::json::Json& value, std::string_view a_prefix,
                                                    std::string_view argument);

// Width and height in pixels from a PNG, GIF or JPEG header; none for anything else or a
// header cut short.
std::optional<std::pair<std::uint32_t, std::uint32_t>> image_pixel_size(std::string_view bytes);

// A 1 × 1 PNG whose one RGBA pixel is all zero: the stand-in a chart is rendered into later.
std::string_view png_one_pixel();

}  // namespace pelnor::office
