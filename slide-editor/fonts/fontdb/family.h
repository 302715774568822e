#pragma once
// Family loading and style matching: a family's font files are read on its first request,
// and the loaded face that best fits a style text is chosen.
#include <optional>
#include <string_view>

#include "slide-editor/fonts/fontdb/face.h"

namespace quarvelin::fonts {

struct FontDatabase;

// Loads the family's files on the first request of the name (any case), then selects.
std::optional<FaceHandle> font_query_family(FontDatabase& db, std::string_view family, std::string_view style);
// Chooses among loaded faces only; a style with "{" asks for a variation instance.
std::optional<FaceHandle> font_select_style(FontDatabase& db, std::string_view family, std::string_view style);
// Reads and registers the catalogue files of the family; the caller holds load_lock.
bool font_family_load(FontDatabase& db, std::string_view family);
// A loaded face has the family or legacy family (ASCII case ignored).
bool font_family_loaded(const FontDatabase& db, std::string_view family);
// Loaded, or named by a catalogue entry (runs the scan first).
bool font_family_known(FontDatabase& db, std::string_view family);

}  // namespace quarvelin::fonts
