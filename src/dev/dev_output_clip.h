#pragma once
// Long tool output is shortened before an assistant sees it: the start and the end survive.
#include <string>
#include <string_view>

namespace pelnor::dev {

// Up to 24,000 characters (scalar values): the text. Longer: its first 8,000 characters, "\n…
// <n> characters cut …\n" (n = the count minus 24,000) and its last 16,000 characters.
std::string clip_long_text(std::string_view text);

}  // namespace pelnor::dev
