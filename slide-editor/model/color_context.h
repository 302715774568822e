#pragma once
// What colour resolution and style inheritance need for one slide, layout or
// master: the master whose theme applies, the layout in force and the colour
// map. A context borrows the presentation and must not outlive it.
#include <cstdint>
#include <optional>

#include "slide-editor/model/color.h"

namespace quarvelin::model {

struct Presentation;
struct SlideMaster;
struct SlideLayout;
struct Slide;

enum class ColorContextKind : std::uint8_t { kSlide, kLayout, kMaster };

struct ColorContext {
  ColorScheme scheme;  // the master theme's scheme with the map applied
  ColorMap color_map;  // the map in force
  const Presentation* presentation = nullptr;
  const SlideMaster* master = nullptr;
  const SlideLayout* layout = nullptr;  // none for a master, or a master without layouts
  ColorContextKind kind = ColorContextKind::kSlide;
};

// The packed colour of a colour drawn in this context. The placeholder colour
// stands for phClr; ordinary properties pass none.
Rgba color_resolve(const ColorContext& context, const Color& color,
                   std::optional<Rgba> placeholder = std::nullopt);

// None when the presentation has no slide master.
std::optional<ColorContext> color_context_for_slide(const Presentation& presentation,
                                                    const Slide& slide);
ColorContext color_context_for_layout(const Presentation& presentation, const SlideMaster& master,
                                      const SlideLayout& layout);
ColorContext color_context_for_master(const Presentation& presentation, const SlideMaster& master);

}  // namespace quarvelin::model
