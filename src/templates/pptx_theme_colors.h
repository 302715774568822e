#pragma once
// The accent colours of a presentation's theme, for template records.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelnor::templates {

// Follows the presentation's first slide master to its theme and gives "accent1" to
// "accent6" of its colour scheme, each "#RRGGBB" in upper case (an sRGB value, or a system
// colour's last colour, else its value). An accent whose colour cannot be read is left out;
// a package that cannot be opened, or has no master or theme, gives an empty list.
std::vector<std::string> pptx_theme_colors(std::string_view pptx_bytes);

// The number of slides the presentation lists, or nothing when the bytes are no readable
// package with a presentation part.
std::optional<uint64_t> pptx_slide_count(std::string_view pptx_bytes);

}  // namespace pelnor::templates
