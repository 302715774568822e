#pragma once
// Registering pictures and other media of a package read as media items of the
// presentation. A package part becomes at most one item; an external link
// becomes at most one link-only item.
//
// External links are kept as text only: nothing here (or in the readers that
// call it) opens, fetches or resolves a link. A "file:///etc/passwd" or
// "\\host\share\a.png" target becomes a link item without bytes, and nothing
// outside the package is touched. Whoever shows or plays such media decides
// whether to follow the link.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/read_entry.h"

namespace quarvelin::pptx {

// The media id of a package part, registering it on first use (its bytes are
// shared, not copied again). None when the package has no such part; no id
// is taken then.
std::optional<uint32_t> media_intern(ReadContext& ctx, std::string_view part_name);

// The media id of an external link, registering a link-only item without bytes
// on first use; the same text (byte for byte) gives the same id.
uint32_t media_intern_link(ReadContext& ctx, std::string_view link);

}  // namespace quarvelin::pptx
