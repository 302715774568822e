/*
 * Reads the short lists a chart part carries and links each chart group to the value axis it is
 * drawn against. The axis work has a fixed order: chart_read_axes first turns the plot area's
 * valAx children into AxisRef entries, and the group functions then look up axId values in that
 * list. The other readers stand alone and turn points, levels and subtotals into vectors. An
 * AxisRef only views its id inside the XML tree, so the tree must outlive it, while
 * chart_first_ax_id hands out copies.
 */
#include "slide-editor/pptx/chart_lists.h"

#include <algorithm>

#include "slide-editor/pptx/list_walk.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {

std::optional<AxisRef> chart_read_axis_ref(const PptxXmlElement& axis) {
  const PptxXmlElement* ax_id = pptx_xml_child(axis, "axId");
  if (!ax_id) return std::nullopt;
  const auto val = pptx_xml_attr(*ax_id, "val");
  if (!val) return std::nullopt;
  const auto pos = xml_child_val(axis, "axPos");
  // An axis without axPos is still kept; it just does not count as vertical.
  return AxisRef{*val, pos && (*pos == "l" || *pos == "r")};
}

std::vector<AxisRef> chart_read_axes(std::span<const PptxXmlNode> plot_area_children) {
  return xml_read_list<AxisRef>(plot_area_children, {.name = "valAx"}, chart_read_axis_ref);
}

std::vector<AxisRef> chart_read_ax_ids(std::span<const PptxXmlNode> group_children, std::span<const AxisRef> axes) {
  return xml_read_list<AxisRef>(group_children, {.name = "axId"},
                                [&](const PptxXmlElement& e) -> std::optional<AxisRef> {
                                  const auto val = pptx_xml_attr(e, "val");
                                  if (!val) return std::nullopt;
                                  // Ids that match no collected value axis are dropped. With axes
                                  // holding only "222", a group naming 111 and 222 yields the
                                  // single entry 222.
                                  const auto it = std::find_if(axes.begin(), axes.end(),
                                                               [&](const AxisRef& a) { return a.id == *val; });
                                  if (it == axes.end()) return std::nullopt;
                                  return *it;
                                });
}

std::optional<std::string> chart_first_ax_id(std::span<const AxisRef> axes,
                                             std::span<const PptxXmlNode> group_children) {
  const std::vector<AxisRef> named = chart_read_ax_ids(group_children, axes);
  if (named.empty()) return std::nullopt;
  // A scatter group may name two value axes, say "b" then "l"; the second wins as the vertical
  // one. If the only value axis is at "b", as in a horizontal bar chart, front() supplies it.
  const auto vertical = std::find_if(named.begin(), named.end(), [](const AxisRef& a) { return a.vertical; });
  return std::string(vertical != named.end() ? vertical->id : named.front().id);
}

std::vector<std::string> chart_collect_axis_ids(std::span<const PptxXmlNode> plot_area_children,
                                                std::span<const AxisRef> axes) {
  std::vector<std::string> out;
  for (const PptxXmlNode& n : plot_area_children) {
    const PptxXmlElement* e = n.element();
    if (!e) continue;
    const std::string_view local = pptx_xml_local_name(*e);
    if (local.size() < 5 || !local.ends_with("Chart")) continue;
    // A group without a value axis adds nothing and a shared axis is added once per group, so
    // result positions do not match group positions.
    if (auto id = chart_first_ax_id(axes, e->children)) out.push_back(std::move(*id));
  }
  return out;
}

std::vector<std::string> chart_read_str_points(const PptxXmlElement& lvl) {
  constexpr size_t kMaxPoints = 100'000;
  std::vector<std::string> out;
  if (const auto count = pptx_xml_attr_i64(lvl, "ptCount")) {
    // The count comes from the document, so it is clamped before it sizes the list; a negative
    // count gives an empty one.
    out.assign(static_cast<size_t>(std::clamp<int64_t>(*count, 0, kMaxPoints)), std::string());
  }
  size_t visited = 0;
  for (const PptxXmlNode& n : lvl.children) {
    const PptxXmlElement* pt = n.element();
    if (!pt || !pptx_xml_is_named(*pt, "pt")) continue;
    if (visited++ == kMaxPoints) break;
    // A missing or negative idx lands on 0.
    const int64_t index = std::max<int64_t>(pptx_xml_attr_i64(*pt, "idx").value_or(0), 0);
    if (index >= static_cast<int64_t>(kMaxPoints)) continue;
    const auto at = static_cast<size_t>(index);
    // With ptCount 3 and a point at idx 4, the list grows to 5 and slot 3 stays empty.
    if (at >= out.size()) out.resize(at + 1);
    out[at].clear();
    pptx_xml_collect_text(*pt, out[at]);
  }
  return out;
}

std::vector<std::vector<std::string>> chartex_read_extra_levels(std::span<const PptxXmlNode> str_dim_children,
                                                                const StrPointsReader& read) {
  bool first = true;
  return xml_read_list<std::vector<std::string>>(
      str_dim_children, {.name = "lvl", .limit = 16, .counts = ListLimit::Records},
      [&](const PptxXmlElement& e) -> std::optional<std::vector<std::string>> {
        // The flag is captured by reference, so it stays cleared for the rest of the walk and only
        // the first level is skipped.
        if (first) {
          first = false;
          return std::nullopt;
        }
        return read(e);
      });
}

std::vector<uint32_t> chartex_read_subtotals(std::span<const PptxXmlNode> subtotals_children) {
  return xml_read_list<uint32_t>(subtotals_children, {.name = "idx", .limit = 100'000, .counts = ListLimit::Records},
                                 [](const PptxXmlElement& e) -> std::optional<uint32_t> {
                                   const auto v = pptx_xml_attr_i64(e, "val");
                                   if (!v) return std::nullopt;
                                   return clamp_u32(*v);
                                 });
}

std::vector<std::string> xml_collect_text_children(std::span<const PptxXmlNode> lvl_children, size_t limit) {
  return xml_read_list<std::string>(lvl_children, {.name = "pt", .limit = std::min<size_t>(limit, 100'000)},
                                    [](const PptxXmlElement& e) -> std::optional<std::string> {
                                      const PptxXmlElement* v = pptx_xml_child(e, "v");
                                      return v ? pptx_xml_text(*v) : std::string();
                                    });
}

}  // namespace quarvelin::pptx
