#pragma once
// The number of slide parts a .pptx holds, read from its zip directory alone: the end record in
// the last 65,557 bytes, then the central directory's headers. Names "ppt/slides/slide<digits>.xml"
// count. Nothing when the directory cannot be walked.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelnor::slides {

// Reads exactly `count` bytes at `offset` of the file, or nothing.
using ReadAt = std::function<std::optional<std::string>(std::uint64_t offset, std::size_t count)>;

std::optional<std::uint64_t> pptx_slide_count(std::uint64_t file_size, const ReadAt& read_at);
// The same over bytes in memory.
std::optional<std::uint64_t> pptx_slide_count(std::string_view bytes);

}  // namespace pelnor::slides
