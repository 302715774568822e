#pragma once
// The preset shapes known by name, with their display labels, default adjust
// values (in the file's units) and categories.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quarvelin::geom {

struct PresetAdjustDefaults {
  std::array<double, 8> values{};
  uint8_t count = 0;
  std::span<const double> span() const { return {values.data(), count}; }
};

struct PresetShapeInfo {
  std::string_view name;
  std::string_view label;
  PresetAdjustDefaults defaults;  // adjust order: adj (or adj1), adj2, ...
  uint8_t category = 0;           // 0 lines and connectors .. 8 action buttons
};

inline constexpr std::size_t kPresetCatalogueSize = 183;

// All rows, in catalogue order.
std::span<const PresetShapeInfo> preset_catalogue();
// Exact, case-sensitive lookup; nothing for an unknown name.
const PresetShapeInfo* preset_catalogue_find(std::string_view name);
// Whether the preset's outline is drawn with mitred corners when the line leaves the join unset.
bool preset_uses_miter_join(std::string_view name);

}  // namespace quarvelin::geom
