#pragma once
// Instants as text.
#include <cstdint>
#include <string>

namespace base {

// RFC 3339 in UTC with "+00:00": "2023-11-14T22:13:20+00:00", with 3, 6 or 9 fraction digits
// when `nanos` is not 0 (the fewest of those that hold it exactly).
std::string rfc3339_utc(std::int64_t unix_seconds, std::uint32_t nanos);

}  // namespace base
