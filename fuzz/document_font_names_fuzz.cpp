// Font names of a document from any bytes, as .docx, .odt and .rtf: at most 24 names, none
// empty, none starting with "+", no two equal without regard to ASCII case.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/text.h"
#include "slides/document_fonts.h"

FUZZ_TARGET(document_font_names_fuzz) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* path : {"/f/a.docx", "/f/a.odt", "/f/a.rtf"}) {
    const auto names = pelnor::slides::document_font_names(path, bytes);
    if (names.size() > pelnor::slides::kMaxFontNames) std::abort();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i].empty() || names[i].front() == '+') std::abort();
      for (std::size_t j = 0; j < i; ++j)
        if (base::equals_ignore_ascii_case(names[i], names[j])) std::abort();
    }
  }
  return 0;
}
