// The slide count of a preview, read from the zip directory alone: any bytes give a count no
// larger than the directory's entries, or nothing; every read stays inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "slides/pptx_slide_count.h"

FUZZ_TARGET(pptx_slide_count_fuzz) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto in_memory = pelnor::slides::pptx_slide_count(bytes);
  const auto through_reads = pelnor::slides::pptx_slide_count(
      size, [&](std::uint64_t offset, std::size_t count) -> std::optional<std::string> {
        if (offset > size || size - offset < count) std::abort();  // the walk checks before it reads
        return std::string(bytes.substr(static_cast<std::size_t>(offset), count));
      });
  if (in_memory != through_reads) std::abort();
  if (in_memory && *in_memory > 65535) std::abort();
  return 0;
}
