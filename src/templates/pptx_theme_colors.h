#pragma once
// The theme of a presentation package held in memory: its accent colours, its twelve-slot colour
// scheme and its theme font, read from the theme of the first slide master (or, failing that,
// the presentation's own theme). Nothing here reports an error: a package that cannot be
// opened, a missing theme or malformed XML gives the empty result.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pptx_file/package.h"

namespace pelnor::templates {

// "accent1" .. "accent6", each "#RRGGBB" in upper case; unreadable slots left out.
std::vector<std::string> pptx_theme_colors(std::string_view pptx_bytes);
// dk1, lt1, dk2, lt2, accent1 .. accent6, hlink, folHlink; unreadable slots left out.
std::vector<std::string> pptx_theme_scheme(std::string_view pptx_bytes);
// The minor font's Latin typeface, else the major font's, each cleaned by `font_name_clean`.
std::optional<std::string> pptx_theme_fonts(std::string_view pptx_bytes);

// The text of the theme part, or none.
std::optional<std::string> pptx_theme_part_text(const pptx_file::PptxPackage& package);
// One colour per wanted element name that has one, in the order of the names. The first
// colour element inside a wanted element fills its slot; an XML error gives the empty list.
std::vector<std::string> pptx_theme_read(std::string_view theme_xml, const std::vector<std::string_view>& wanted);
// The font scan of a theme part's text.
std::optional<std::string> pptx_theme_font_read(std::string_view theme_xml);
// "#RRGGBB" from an srgbClr's "val" or a sysClr's "lastClr" (else "val"); leading "#" allowed.
std::optional<std::string> theme_color_hex(const base::xml::Token& element, std::string_view local_name);
// Trimmed; none when empty, longer than 80 bytes, a theme reference ("+mn-lt"), or holding a
// control character, "<" or ">".
std::optional<std::string> font_name_clean(std::string_view name);

// The number of slides the presentation lists, or nothing when the bytes are no readable
// presentation package.
std::optional<uint64_t> pptx_slide_count(std::string_view pptx_bytes);

}  // namespace pelnor::templates
