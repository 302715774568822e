#pragma once
// The passes that run after every master, layout and slide is read: geometry for shapes
// that give none, text anchors from the master's theme, and the header-and-footer settings.
#include <memory>
#include <optional>
#include <vector>
#include <string_view>

#include "slide-editor/model/presentation.h"

namespace quarvelin::pptx {

// The anchor of the theme's shape defaults, found by text search in its kept XML.
std::optional<model::TextAnchor> theme_defaults_text_anchor(const model::Theme& theme);
// Changes a shape with text that is no placeholder, text box or table: its own anchor, else
// `anchor`; centre is stored as unset.
void shape_apply_theme_anchor(model::TextAnchor anchor, model::Shape& shape);
// The masters and slides of a read in progress, held changeable by the read that built
// them: the same objects, in the same order, as the presentation's masters and slides.
struct BuildingParts {
  std::vector<std::shared_ptr<model::SlideMaster>> masters;
  std::vector<std::shared_ptr<model::Slide>> slides;
};

// The three passes, in place, through `building`.
void pptx_finish_presentation(model::Presentation& presentation, const BuildingParts& building);

}  // namespace quarvelin::pptx
