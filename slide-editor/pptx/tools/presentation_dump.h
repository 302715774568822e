#pragma once
// A canonical text dump of a read presentation, for golden tests and for looking at decks.
#include <string>

#include "slide-editor/model/presentation.h"

namespace quarvelin::pptx {

std::string pptx_dump(const model::Presentation& presentation);

}  // namespace quarvelin::pptx
