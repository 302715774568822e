// The theme scanner of PowerPoint templates: any theme text, and any package bytes, give colour
// lists of well-formed colours (at most one per wanted slot) and a clean font or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "templates/pptx_theme_colors.h"

using namespace pelnor::templates;

namespace fuzz_theme_scan_fuzz {

void check_colours(const std::vector<std::string>& colours, std::size_t slots) {
  if (colours.size() > slots) std::abort();
  for (const auto& c : colours) {
    if (c.size() != 7 || c[0] != '#') std::abort();
    for (std::size_t i = 1; i < 7; ++i) {
      const char d = c[i];
      if (!((d >= '0' && d <= '9') || (d >= 'A' && d <= 'F'))) std::abort();
    }
  }
}

}  // namespace fuzz_theme_scan_fuzz

FUZZ_TARGET(theme_scan_fuzz) {
  using namespace fuzz_theme_scan_fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_colours(pptx_theme_read(bytes, {"accent1", "accent2", "dk1"}), 3);
  if (auto font = pptx_theme_font_read(bytes); font && (font->empty() || font->size() > 80)) std::abort();
  check_colours(pptx_theme_colors(bytes), 6);
  check_colours(pptx_theme_scheme(bytes), 12);
  (void)pptx_theme_fonts(bytes);
  return 0;
}
