#pragma once
// What a Chrome profile's account report may change: its address, its avatar initial and
// its colour, each checked before it is kept.
#include <optional>
#include <string>
#include <string_view>

namespace pelnor::bridge {

// White space trimmed, fully lower-cased; empty unless at most 254 bytes with an "@" and no
// space.
std::string profile_email_normalize(std::string_view email);

// The upper-cased first character of `text` that is a letter (Unicode Alphabetic) or a number
// (categories Nd, Nl, No); "ß" gives "SS". Nothing when there is none.
std::optional<std::string> profile_initial(std::string_view text);

// The colour trimmed when it is "#" and 3 or 6 hex digits, or "rgb(...)" of at most 39 ASCII
// bytes without ";", "{" or "}"; empty otherwise.
std::string profile_color_normalize(std::string_view color);

}  // namespace pelnor::bridge
