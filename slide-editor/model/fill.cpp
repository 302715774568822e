/*
 * Turns a dash setting into a list of lengths and completes one outline from another, field by
 * field.
 */
#include "slide-editor/model/fill.h"

#include <string_view>

namespace quarvelin::model {
namespace {

struct DashPreset {
  std::string_view name;
  std::vector<double> pattern;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<DashPreset>& dash_presets() {
  static const std::vector<DashPreset> presets = {
      {"dot", {1, 3}},
      {"dash", {4, 3}},
      {"lgDash", {8, 3}},
      {"sysDot", {1, 1}},
      {"sysDash", {3, 1}},
      {"dashDot", {4, 3, 1, 3}},
      {"lgDashDot", {8, 3, 1, 3}},
      {"sysDashDot", {3, 1, 1, 1}},
      {"lgDashDotDot", {8, 3, 1, 3, 1, 3}},
      {"sysDashDotDot", {3, 1, 1, 1, 1, 1}},
  };
  return presets;
}

// A set value blocks the source: an explicit NoFill stays, although it paints nothing.
template <class T>
void fill_unset(std::optional<T>& target, const std::optional<T>& source) {
  if (!target) target = source;
}

// Needs its own marker because 0 is a real code, such as the flat cap.
void fill_unset_code(std::uint8_t& target, std::uint8_t source) {
  if (target == kCodeUnset) target = source;
}

}  // namespace

std::vector<double> dash_pattern(const LineDash& dash) {
  if (const auto* custom = std::get_if<CustomDash>(&dash)) {
    std::vector<double> out;
    out.reserve(custom->stops.size() * 2);
    // A stop with dash 4 and space 3 adds 4, 3, so the list length is even.
    for (const DashStop& stop : custom->stops) {
      out.push_back(stop.dash);
      out.push_back(stop.space);
    }
    return out;
  }
  const std::string& name = std::get<PresetDash>(dash).name;
  for (const DashPreset& preset : dash_presets()) {
    if (preset.name == name) return preset.pattern;
  }
  // "solid" and unknown names both end here and draw a solid line.
  return {};
}

// Merge the nearest outline's sources first, since earlier values win.
void line_props_merge(LineProps& target, const LineProps& source) {
  fill_unset(target.fill, source.fill);
  fill_unset(target.width, source.width);
  fill_unset(target.dash, source.dash);
  fill_unset_code(target.cap, source.cap);
  fill_unset_code(target.join, source.join);
  fill_unset_code(target.compound, source.compound);
  fill_unset(target.head_end, source.head_end);
  fill_unset(target.tail_end, source.tail_end);
}

}  // namespace quarvelin::model
