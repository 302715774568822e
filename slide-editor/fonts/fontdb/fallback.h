#pragma once
// Fallback faces for characters that the faces of a run lack: the run's own faces first, then
// faces chosen from the installed fonts alone (fixed fallback families, then catalogue files in
// path order, each family loaded whole), so that what earlier text loaded never decides. Emoji
// go to colour fonts, text presentation away from them, and answers and misses are remembered.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "slide-editor/fonts/fontdb/face.h"

namespace quarvelin::fonts {

struct FontDatabase;

// Never fails; `current` holds the run's own face first.
FaceHandle font_fallback_for_text(FontDatabase& db, std::span<const char32_t> cluster,
                                  std::span<const FaceHandle> current, std::string_view style);

// Characters that never need a glyph (white space, controls, joiners, selectors...).
bool is_ignorable(char32_t c);
bool cluster_covered_by(const FontFace& face, std::span<const char32_t> cluster);
bool cluster_wants_emoji(std::span<const char32_t> cluster);
// Sort key, smaller first: (rank, italic, weight distance).
std::tuple<std::uint32_t, bool, std::int64_t> font_fallback_rank(const FontFace& face);
const std::vector<std::string_view>& font_fallback_families();

// Loads faces that map the character (fallback families, then single catalogue files);
// true when one is loaded.
bool font_load_for_char(FontDatabase& db, char32_t c);
// A face without colour glyphs that covers the cluster, c its first character.
std::optional<FaceHandle> font_fallback_mono(FontDatabase& db, char32_t c, std::span<const char32_t> cluster);

// The first current face, or the defaults' face for "Inter" when there is none.
FaceHandle font_first_or_default(std::span<const FaceHandle> current, FontDatabase& db, std::string_view style);

// Searches over the faces loaded so far, whatever loaded them.
std::optional<FaceHandle> font_find_loaded_covering(const FontDatabase& db, std::span<const char32_t> cluster);
std::optional<FaceHandle> font_find_loaded_color(const FontDatabase& db, std::span<const char32_t> cluster);
std::optional<FaceHandle> font_find_loaded_mono(const FontDatabase& db, std::span<const char32_t> cluster);
std::optional<FaceHandle> font_find_loaded_with_char(const FontDatabase& db, char32_t c, std::uint32_t excluded_id);

}  // namespace quarvelin::fonts
