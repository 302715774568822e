#pragma once
// Family loading and style matching: a family's font files are read on its first request,
// and the loaded face that best fits a style text is chosen.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "slide-editor/fonts/fontdb/face.h"

namespace quarvelin::fonts {

struct FontDatabase;

// Loads the family's files on the first request of the name (any case), then selects.
std::optional<FaceHandle> font_query_family(FontDatabase& db, std::string_view family, std::string_view style);
// Chooses among loaded faces only; a style with "{" asks for a variation instance.
std::optional<FaceHandle> font_select_style(FontDatabase& db, std::string_view family, std::string_view style);
// Reads and registers the catalogue files of the family that no earlier load or fallback scan
// registered, once per family name (ASCII case ignored); true when a face of the family is
// loaded afterwards. The caller holds load_lock.
bool font_family_load(FontDatabase& db, std::string_view family);
// The same, where one file of the family has been read already (by a fallback scan): its bytes
// are registered in the file's place in path order, not read again, and taken from `read_bytes`.
bool font_family_load(FontDatabase& db, std::string_view family, const std::filesystem::path& read_path,
                      std::optional<std::string>& read_bytes);
// A loaded face has the family or legacy family (ASCII case ignored). Some of its files may
// still be unread: see font_family_whole.
bool font_family_loaded(const FontDatabase& db, std::string_view family);
// Every catalogue file of the family has been offered for registration (font_family_load ran
// for the name), so its faces are those a fresh database would load for it.
bool font_family_whole(const FontDatabase& db, std::string_view family);
// Notes that the faces of a catalogue file read whole have been offered for registration.
void font_note_file_registered(FontDatabase& db, const std::filesystem::path& path);
// Loaded, or named by a catalogue entry (runs the scan first).
bool font_family_known(FontDatabase& db, std::string_view family);

}  // namespace quarvelin::fonts
