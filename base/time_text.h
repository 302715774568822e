#pragma once
// Instants as text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// RFC 3339 in UTC with "+00:00": "2023-11-14T22:13:20+00:00", with 3, 6 or 9 fraction digits
// when `nanos` is not 0 (the fewest of those that hold it exactly).
std::string rfc3339_utc(std::int64_t unix_seconds, std::uint32_t nanos);

// Whole seconds since 1970-01-01 UTC of an RFC 3339 date and time ("T" or "t", "Z", "z" or
// "+hh:mm"/"-hh:mm", any fraction of a second dropped); nothing for any other text.
std::optional<std::int64_t> rfc3339_seconds(std::string_view text);

}  // namespace base
