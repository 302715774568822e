#pragma once
// What a read presentation holds in memory, estimated from its model: the slides, layouts and
// masters with their shape trees, text, tables and charts, and the media and part bytes they
// share (each buffer counted once). It is what the slide store charges a loaded revision
// against its budget: a deck's model is many times the size of its file.
#include <cstdint>

#include "slide-editor/model/presentation.h"

namespace pelnor::slides {

std::uint64_t presentation_held_bytes(const quarvelin::model::Presentation& presentation);

}  // namespace pelnor::slides
