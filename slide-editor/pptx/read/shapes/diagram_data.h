#pragma once
// A SmartArt data part kept as a media item.
#include <cstdint>
#include <optional>
#include <string_view>

#include "slide-editor/pptx/read_entry.h"

namespace quarvelin::pptx {

// The data part's XML, without the extensions that point at its drawing part,
// written after an XML declaration and a line feed, as a new media item (the
// same part twice gives two items). None when the part is missing, does not
// parse or has no content type; the id is taken before the content type is
// looked up, so a failure there still uses one.
std::optional<uint32_t> media_intern_diagram_data(ReadContext& ctx, std::string_view part_name);

}  // namespace quarvelin::pptx
