// Fuzzes the document-link parser (WHATWG URL parsing and serialisation).
// Checks: nothing crashes; a serialisation is printable ASCII (a space can stay only in an
// opaque path, as the standard keeps it); serialising is stable: an http or https serialisation
// parses back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/web_url.h"

FUZZ_TARGET(web_url_fuzz) {
  if (size > 4096) return 0;  // links are checked against 2,048 bytes before parsing
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto url = base::web_url_parse(input);
  if (!url) return 0;
  const std::string href = url->href();
  for (const char c : href)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) std::abort();
  if (url->scheme == "http" || url->scheme == "https") {
    const auto again = base::web_url_parse(href);
    if (!again || again->href() != href) std::abort();
  }
  return 0;
}
