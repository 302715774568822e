#pragma once
// The small lists the chart readers lean on: which value axis each chart group
// is drawn against, the further levels of a string dimension, waterfall
// subtotals and the point texts of a multi-level cache level.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// A value axis while a chart part is read: its id (a view into the tree) and
// whether it stands at the left or right.
struct AxisRef {
  std::string_view id;
  bool vertical = false;
  bool operator==(const AxisRef&) const = default;
};

// The `val` of the axis's first `axId` (none without), vertical when the `val`
// of its first `axPos` is exactly "l" or "r".
std::optional<AxisRef> chart_read_axis_ref(const PptxXmlElement& axis);
// The `valAx` children of `plotArea` that have an axis id.
std::vector<AxisRef> chart_read_axes(std::span<const PptxXmlNode> plot_area_children);
// The value axes a chart group's `axId` children name, in the group's order.
std::vector<AxisRef> chart_read_ax_ids(std::span<const PptxXmlNode> group_children, std::span<const AxisRef> axes);
// The group's value-axis id: its first vertical one, else its first one.
std::optional<std::string> chart_first_ax_id(std::span<const AxisRef> axes,
                                             std::span<const PptxXmlNode> group_children);
// The value-axis id of every chart group (children whose local name ends in
// "Chart" and has at least five characters) that has one.
std::vector<std::string> chart_collect_axis_ids(std::span<const PptxXmlNode> plot_area_children,
                                                std::span<const AxisRef> axes);

// Reads the point texts of one `lvl`: `ptCount` empty texts (at most 100,000),
// then each `pt` (at most 100,000 visited) placed at its `idx` (indexes above
// 99,999 skipped), the list lengthened as needed; a later point replaces an
// earlier one.
using StrPointsReader = std::function<std::vector<std::string>(const PptxXmlElement&)>;
std::vector<std::string> chart_read_str_points(const PptxXmlElement& lvl);
// The `lvl` children of a `strDim` after the first; at most 16.
std::vector<std::vector<std::string>> chartex_read_extra_levels(std::span<const PptxXmlNode> str_dim_children,
                                                                const StrPointsReader& read = chart_read_str_points);
// The `val` of each `idx` child of `subtotals`, clamped to u32; unreadable
// ones dropped; at most 100,000.
std::vector<uint32_t> chartex_read_subtotals(std::span<const PptxXmlNode> subtotals_children);
// The text of the first `v` of each `pt` child (empty without), in document
// order; at most `limit` (capped at 100,000).
std::vector<std::string> xml_collect_text_children(std::span<const PptxXmlNode> lvl_children, size_t limit);

}  // namespace quarvelin::pptx
