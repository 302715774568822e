#pragma once
// Adding faces after the database is made: whole font files, and variation instances asked
// for by a style text with braces ("Bold{wdth:75}").
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/fonts/fontdb/face.h"

namespace quarvelin::fonts {

struct FontDatabase;

// Registers every face of the buffers whose (family, style) is not loaded yet (ASCII case
// ignored); gives how many faces were added.
std::size_t font_register_data(FontDatabase& db, std::vector<std::string> buffers);

// The face of `family` at the coordinates in braces of `style`, made from the best matching
// loaded face; the same style text finds it again. Nothing for a malformed style.
std::optional<FaceHandle> font_variation_face(FontDatabase& db, std::string_view family, std::string_view style);

// The coordinates of a style's brace text applied over `base`; nothing when a piece lacks ":",
// its value is not a finite number or its tag is not 4 bytes.
std::optional<Coordinates> parse_variation_coords(std::string_view text, Coordinates base);

}  // namespace quarvelin::fonts
