#include "base/time_text.h"

#include <ctime>

#include <fmt/format.h>

namespace base {

std::string rfc3339_utc(std::int64_t unix_seconds, std::uint32_t nanos) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::string out = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", tm.tm_year + 1900, tm.tm_mon + 1,
                                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (nanos != 0) {
    std::string digits = fmt::format("{:09d}", nanos);
    if (nanos % 1'000'000 == 0)
      digits.resize(3);
    else if (nanos % 1'000 == 0)
      digits.resize(6);
    out += "." + digits;
  }
  return out + "+00:00";
}

}  // namespace base
