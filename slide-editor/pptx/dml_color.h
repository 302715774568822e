#pragma once
// DrawingML colours: one colour element with its transforms into a model
// Color. Colours stay as written (scheme slots, preset names, transforms);
// the model resolves them later. Never fails, never logs.
#include <optional>

#include "slide-editor/model/color.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// srgbClr, scrgbClr, hslClr, sysClr, schemeClr or prstClr (by exact local
// name) with the recognised transforms among its first 32 children.
std::optional<model::Color> dml_read_color(const PptxXmlElement& e);
// The first child element that reads as a colour.
std::optional<model::Color> dml_read_first_color(const PptxXmlElement& e);

}  // namespace quarvelin::pptx
