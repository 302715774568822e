#pragma once
// The passes that run after every master, layout and slide is read: geometry for shapes
// that give none, text anchors from the master's theme, and the header-and-footer settings.
#include <optional>
#include <string_view>

#include "slide-editor/model/presentation.h"

namespace quarvelin::pptx {

// The anchor of the theme's shape defaults, found by text search in its kept XML.
std::optional<model::TextAnchor> theme_defaults_text_anchor(const model::Theme& theme);
// Changes a shape with text that is no placeholder, text box or table: its own anchor, else
// `anchor`; centre is stored as unset.
void shape_apply_theme_anchor(model::TextAnchor anchor, model::Shape& shape);
// The three passes, in place. Masters and slides must have no other owner.
void pptx_finish_presentation(model::Presentation& presentation);

}  // namespace quarvelin::pptx
