/*
 * Turns Unix seconds into RFC 3339 text in UTC and reads such text back into Unix seconds. The
 * reader checks digits and separators at fixed columns first, then walks an optional fraction and
 * the zone, and refuses text left over after the zone.
 */
#include "base/time_text.h"

#include <chrono>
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
    // Trailing zero groups are cut: 120'000'000 gives "120", 5'000 gives "000005", and 1'500 keeps
    // all nine digits.
    if (nanos % 1'000'000 == 0)
      digits.resize(3);
    else if (nanos % 1'000 == 0)
      digits.resize(6);
    out += "." + digits;
  }
  return out + "+00:00";
}

namespace {

// `count` decimal digits at `pos`, or -1.
int digits_at(std::string_view text, std::size_t pos, std::size_t count) {
  if (pos + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> rfc3339_seconds(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS[.frac](Z|+hh:mm|-hh:mm)
  const int y = digits_at(text, 0, 4), mo = digits_at(text, 5, 2), d = digits_at(text, 8, 2);
  const int h = digits_at(text, 11, 2), mi = digits_at(text, 14, 2), s = digits_at(text, 17, 2);
  // The 19 fixed characters need at least one more for the zone, so text[19] below can be read.
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0 || text.size() < 20) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                         std::chrono::day{static_cast<unsigned>(d)}};
  // Second 60 is accepted for a leap second and counts as the first second of the next minute.
  if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
  std::size_t pos = 19;
  if (text[pos] == '.') {
    const std::size_t start = ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
  }
  std::int64_t offset = 0;
  if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const int oh = digits_at(text, pos + 1, 2), om = digits_at(text, pos + 4, 2);
    // A successful read at pos + 4 proves that pos + 3 is inside the text, so the digit checks
    // must come before the ':' check.
    if (oh < 0 || om < 0 || text[pos + 3] != ':' || oh > 23 || om > 59) return std::nullopt;
    offset = (text[pos] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  const std::int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
  // Local time minus its offset is UTC: 1970-01-01T01:00:00+01:00 gives 3600 - 3600 = 0.
  return days * 86400 + h * 3600 + mi * 60 + s - offset;
}

}  // namespace base
