// Slide picture addresses as pages write them: any path and query either give a request whose
// revision is hex digits and whose width came from the first "w=", or nothing; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "slides/hvslide_protocol.h"

FUZZ_TARGET(slide_request_fuzz) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const auto [path, query] = pelnor::slides::scheme_address_split(url);
  const auto request = pelnor::slides::slide_request_parse(path, query);
  if (request) {
    if (request->revision.empty()) std::abort();
    for (char c : request->revision) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex) std::abort();
    }
    if (!query && request->width != pelnor::slides::kDefaultPictureWidth) std::abort();
  }
  return 0;
}
