// Fuzzes the colour reader with any text.
// Checks: nothing crashes; a colour is six upper-case hex digits, else the message quotes the
// text as given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "mcp/arg_schema.h"

FUZZ_TARGET(arg_hex_color_fuzz) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto color = pelnor::mcp::arg_hex_color(text);
  if (color) {
    if (color->size() != 6) std::abort();
    for (char c : *color) {
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) std::abort();
    }
  } else if (color.error() != "color \"" + std::string(text) + "\" must be a hex color like #1B7A6E") {
    std::abort();
  }
  return 0;
}
