// The slide count of a preview and the places of a deck's large entries, read from the zip
// directory alone: any bytes give a count no larger than the directory's entries, or nothing,
// and places inside the file that do not overlap, alike from memory and through reads; every
// read stays inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "slides/pptx_slide_count.h"

FUZZ_TARGET(pptx_slide_count_fuzz) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const pelnor::slides::ReadAt read_at = [&](std::uint64_t offset, std::size_t count) -> std::optional<std::string> {
    if (offset > size || size - offset < count) std::abort();  // the walk checks before it reads
    return std::string(bytes.substr(static_cast<std::size_t>(offset), count));
  };
  const auto in_memory = pelnor::slides::pptx_slide_count(bytes);
  if (in_memory != pelnor::slides::pptx_slide_count(size, read_at)) std::abort();
  if (in_memory && *in_memory > 65535) std::abort();

  const std::uint64_t min_packed = size > 0 ? data[0] : 1;
  const auto spans = pelnor::slides::pptx_large_entry_data(bytes, min_packed);
  const auto read_spans = pelnor::slides::pptx_large_entry_data(size, read_at, min_packed);
  if (spans.has_value() != read_spans.has_value()) std::abort();
  if (spans) {
    if (spans->size() != read_spans->size()) std::abort();
    std::uint64_t end = 0;
    for (std::size_t i = 0; i < spans->size(); ++i) {
      const auto& span = (*spans)[i];
      if (span.offset != (*read_spans)[i].offset || span.size != (*read_spans)[i].size) std::abort();
      if (span.offset < end || span.size < min_packed || span.offset > size || size - span.offset < span.size) std::abort();
      end = span.offset + span.size;
    }
  }
  return 0;
}
