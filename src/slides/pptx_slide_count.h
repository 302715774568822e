#pragma once
// The number of slide parts a .pptx holds, read from its zip directory alone: the end record in
// the last 65,557 bytes, then the central directory's headers, read in one read of at most 64 MiB.
// Names "ppt/slides/slide<digits>.xml" count. Nothing when the directory cannot be walked.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelnor::slides {

// Reads exactly `count` bytes at `offset` of the file, or nothing.
using ReadAt = std::function<std::optional<std::string>(std::uint64_t offset, std::size_t count)>;

std::optional<std::uint64_t> pptx_slide_count(std::uint64_t file_size, const ReadAt& read_at);
// The same over bytes in memory.
std::optional<std::uint64_t> pptx_slide_count(std::string_view bytes);

// Where the packed bytes of each entry of at least `min_packed` packed bytes (of
// `min_packed_other` for an entry that is not markup, named otherwise than .xml or .rels) lie in the bytes,
// in order of their offsets, from the directory and each such entry's local header (an entry
// whose sizes or offset the directory gives in an extra field is not listed). Nothing when the
// directory cannot be walked, a listed entry's local header is not one, or two spans overlap.
struct ByteSpan {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};
std::optional<std::vector<ByteSpan>> pptx_large_entry_data(std::string_view bytes, std::uint64_t min_packed,
                                                           std::uint64_t min_packed_other = UINT64_MAX);
// The same over a file of `size` bytes.
std::optional<std::vector<ByteSpan>> pptx_large_entry_data(std::uint64_t size, const ReadAt& read_at,
                                                           std::uint64_t min_packed,
                                                           std::uint64_t min_packed_other = UINT64_MAX);

}  // namespace pelnor::slides
