#pragma once
// Shortening a text for a report line. Kept apart from base/text.h, which nearly every file
// includes; defined in base/text.cpp beside take_scalars.
#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// A text of at most n scalar values as it is; a longer one as its first n followed by "…"
// (U+2026), n + 1 scalar values in all.
std::string text_truncate_ellipsis(std::string_view s, std::size_t n);

}  // namespace base
