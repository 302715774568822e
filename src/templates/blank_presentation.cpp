/*
 * Places the bytes of a .pptx in the program's read-only data through the assembler and hands them
 * out as a view between two labels. The theme accents are parsed from that view on first use and
 * kept in a function-local static.
 */
#include "templates/blank_presentation.h"

#include "documents/builtin_docs.h"
#include "templates/pptx_theme_colors.h"

// Generated at build time; linked in as data.
asm(".pushsection .rodata\n"
    ".balign 16\n"
    "pelnor_blank_pptx_begin:\n"
    ".incbin \"" PELNOR_BLANK_PPTX "\"\n"
    "pelnor_blank_pptx_end:\n"
    ".byte 0\n"
    ".popsection\n");
extern "C" const char pelnor_blank_pptx_begin[] asm("pelnor_blank_pptx_begin");
extern "C" const char pelnor_blank_pptx_end[] asm("pelnor_blank_pptx_end");

namespace pelnor::templates {

// The end label stands before the trailing zero byte, so the length leaves that byte out.
std::string_view blank_presentation_bytes() {
  return {pelnor_blank_pptx_begin, static_cast<std::size_t>(pelnor_blank_pptx_end - pelnor_blank_pptx_begin)};
}

const std::vector<std::string>& blank_theme_accents() {
  static documents::FirstUse<std::vector<std::string>> value([] { return pptx_theme_colors(blank_presentation_bytes()); });
  return value.get();
}

}  // namespace pelnor::templates
