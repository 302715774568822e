#pragma once
// The blank presentation built into the program and the accent colours of its theme.
#include <string>
#include <string_view>
#include <vector>

namespace pelnor::templates {

// The .pptx bytes (16:9, one slide with notes, a master with 11 layouts, a notes master,
// two themes).
std::string_view blank_presentation_bytes();

// The accents of the blank presentation's theme ("#4285F4", …), read once on first use.
const std::vector<std::string>& blank_theme_accents();

}  // namespace pelnor::templates
