#pragma once
// The accent colours of a presentation's theme, for template records.
#include <string>
#include <string_view>
#include <vector>

namespace pelnor {

// Follows the presentation's first slide master to its theme and gives "accent1" to
// "accent6" of its colour scheme, each "#RRGGBB" in upper case (an sRGB value, or a system
// colour's last colour, else its value). An accent whose colour cannot be read is left out;
// a package that cannot be opened, or has no master or theme, gives an empty list.
std::vector<std::string> pptx_theme_colors(std::string_view pptx_bytes);

}  // namespace pelnor
