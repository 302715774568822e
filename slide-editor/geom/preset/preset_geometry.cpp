/*
 * Turns a preset name and a frame size into shape geometry with a binary search in one sorted
 * table, then a call through the entry's function pointer. The first call to reach the lookup
 * gathers the table from the family spans, and later calls share it. Sizes are checked and clamped
 * before a builder runs, so builders can rely on finite, non-negative w and h.
 */
#include "slide-editor/geom/preset/preset_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "slide-editor/geom/preset/catalogue.h"
#include "slide-editor/geom/preset/presets.h"

namespace quarvelin::geom {
namespace {

// The names built here, sorted for lookup; built once, read-only afterwards.
const std::vector<detail::PresetEntry>& dispatch_table() {
  static const std::vector<detail::PresetEntry> table = [] {
    std::vector<detail::PresetEntry> t;
    for (auto family : {detail::presets_lines_rects(), detail::presets_basic(), detail::presets_arrows(),
                        detail::presets_equation(), detail::presets_flowchart(), detail::presets_stars_banners(),
                        detail::presets_callouts(), detail::presets_action_buttons()})
      t.insert(t.end(), family.begin(), family.end());
    std::ranges::sort(t, {}, &detail::PresetEntry::name);
    return t;
  }();
  return table;
}

}  // namespace

std::optional<ShapeGeometry> preset_geometry_build(std::string_view name, double width, double height,
                                                   std::span<const double> adjust_overrides) {
  if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
  const double w = std::max(width, 0.0), h = std::max(height, 0.0);
  const PresetShapeInfo* row = preset_catalogue_find(name);
  const AdjustSource adj{adjust_overrides, row ? row->defaults.span() : std::span<const double>{}};
  const auto& table = dispatch_table();
  const auto it = std::ranges::lower_bound(table, name, {}, &detail::PresetEntry::name);
  // The search gives the first name not below the wanted one, so an unknown name lands on a
  // neighbour and needs this test.
  if (it != table.end() && it->name == name) return it->build(name, w, h, adj);
  return std::nullopt;
}

}  // namespace quarvelin::geom
