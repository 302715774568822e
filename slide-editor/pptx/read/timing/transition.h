#pragma once
// A slide's transition element as the model's Transition.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "slide-editor/model/transition.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// One row of the transition catalogue.
struct TransitionKind {
  std::string_view kind;
  std::string_view label;
  std::string_view category;  // "Subtle", "Exciting" or "Dynamic Content"
  uint32_t default_ms;
  std::span<const std::string_view> options;
};

inline constexpr uint32_t kMaxTransitionMs = 86'400'000;  // one day

// The 49 transition kinds, in catalogue order.
std::span<const TransitionKind> transition_catalogue();
const TransitionKind* transition_catalogue_find(std::string_view kind);

// The catalogue kind and option an effect element stands for; none when it is not recognised.
std::optional<std::pair<std::string, std::string>> transition_kind_parse(const PptxXmlElement& effect);
// The `dir` attribute as written, else `fallback`.
std::string transition_dir_attr(const PptxXmlElement& e, std::string_view fallback);

// None when the slide has no transition: kind none, advancing on click only, no sounds.
std::optional<model::Transition> pptx_read_transition(ReadContext& ctx, const PartContext& part,
                                                      const PptxXmlElement& transition);

}  // namespace quarvelin::pptx
