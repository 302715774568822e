#pragma once
// A slide's timing tree flattened into the model's animation effects, aimed at the ids the
// shape reader gave the shapes.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "slide-editor/model/transition.h"
#include "slide-editor/pptx/read/shapes/shape_tree.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// The time-node search stops this deep, and descends no further once more effect nodes
// than this are collected.
inline constexpr unsigned kMaxTimingDepth = 64;
inline constexpr size_t kMaxEffectNodes = 10'000;
inline constexpr uint32_t kMaxAnimationMs = 86'400'000;  // one day
inline constexpr uint32_t kMaxRepeatCount = 10'000;

// One row of the effect catalogue: preset class, preset id, effect name.
struct AnimationPreset {
  uint8_t preset_class;
  uint32_t preset_id;
  std::string_view name;
};
// One (preset subtype, direction) pair of an effect's direction row.
struct AnimationDirection {
  uint32_t subtype;
  std::string_view direction;
};
struct AnimationDirectionRow {
  std::string_view name;
  std::span<const AnimationDirection> pairs;
};

// The 107 named effects, by class, in catalogue order.
std::span<const AnimationPreset> animation_catalogue();
// The 34 direction rows, in table order.
std::span<const AnimationDirectionRow> animation_directions();
// The first row's name for (class, preset id); none without one.
std::optional<std::string_view> animation_preset_name(uint8_t preset_class, uint32_t preset_id);
// The direction of the first pair of the name's row with that subtype; empty without one.
std::string_view animation_direction(std::string_view name, uint32_t subtype);

// A time node carrying a preset class, with the file's spid of the shape whose click starts
// its interactive sequence (none outside one).
struct EffectNode {
  std::optional<int64_t> trigger_spid;
  const PptxXmlElement* node = nullptr;
};

// Appends the preset time nodes below `e` in document order; nothing below a preset node
// is searched.
void timing_collect_effect_nodes(const PptxXmlElement& e, std::optional<int64_t> trigger,
                                 std::vector<EffectNode>& out, unsigned depth);
// The longest behaviour duration below `e` (2 ms or more counts), in milliseconds.
std::optional<uint32_t> timing_longest_duration(const PptxXmlElement& e, unsigned depth);

// The effects of a slide's `timing` element, in the order of the timing tree; empty without
// a `tnLst`. Only the state's id map is used. Never fails.
std::vector<model::AnimationEffect> pptx_read_timing(const PptxXmlElement& timing, const ShapeTreeState& state);

}  // namespace quarvelin::pptx
