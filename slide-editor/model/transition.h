#pragma once
// A slide's transition and its animation timing flattened into one record per effect.
#include <cstdint>
#include <optional>
#include <string>

#include "slide-editor/model/color.h"

namespace quarvelin::model {

struct Transition {
  std::string kind = "none";  // catalogue kind, or the element's local name when unknown
  std::string option;         // direction, orientation ...; empty when none
  std::optional<std::string> source_xml;  // an unknown transition element as XML text
  std::optional<std::uint32_t> advance_after_ms;
  std::optional<std::uint32_t> sound;  // media id of the start sound
  std::uint32_t duration_ms = 1000;
  bool advance_on_click = true;
  bool sound_loop = false;
  bool end_sound = false;
  bool operator==(const Transition&) const = default;
};

// Preset classes.
inline constexpr std::uint8_t kEffectEntrance = 0;
inline constexpr std::uint8_t kEffectEmphasis = 1;
inline constexpr std::uint8_t kEffectExit = 2;
inline constexpr std::uint8_t kEffectPath = 3;
inline constexpr std::uint8_t kEffectMediaCall = 4;

// Node types: when the effect starts.
inline constexpr std::uint8_t kNodeOnClick = 0;
inline constexpr std::uint8_t kNodeWithPrevious = 1;
inline constexpr std::uint8_t kNodeAfterPrevious = 2;

inline constexpr std::uint32_t kRepeatIndefinite = 0xFFFFFFFFu;

struct AnimationEffect {
  std::uint8_t preset_class = kEffectEntrance;
  std::optional<std::uint32_t> preset_id;
  std::optional<std::uint32_t> preset_subtype;
  std::string preset = "fade";
  std::string direction;
  std::optional<std::string> motion_path;
  std::optional<Color> color;
  std::optional<double> amount;  // degrees of a rotation or a scale factor
  std::optional<std::uint32_t> paragraph;
  bool by_paragraph = false;
  std::uint32_t duration_ms = 500;
  std::uint32_t delay_ms = 0;
  std::uint32_t repeat_count = 1;  // kRepeatIndefinite for "indefinite"
  double accel = 0;
  double decel = 0;
  double bounce_end = 0;
  bool auto_reverse = false;
  bool fill_remove = false;
  std::uint8_t node_type = kNodeOnClick;
  std::uint32_t shape_id = 0;
  std::optional<std::uint32_t> trigger_shape_id;
  bool operator==(const AnimationEffect&) const = default;
};

Transition transition_default();
AnimationEffect animation_effect_default();

}  // namespace quarvelin::model
