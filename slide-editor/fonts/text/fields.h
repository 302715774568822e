#pragma once
// Text fields: date and time field texts, the clock source of date fields, and the field
// provider of chart text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace quarvelin::fonts {

struct DateTimeParts {
  std::int32_t year = 1970;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  bool operator==(const DateTimeParts&) const = default;
};

// Nothing for an impossible date or time, an unknown type, or a named form in a language
// that is not English.
std::optional<std::string> date_time_field_text(std::string_view type, std::optional<std::string_view> language,
                                                const DateTimeParts& when);
bool is_datetime_field(std::string_view type);
// The clock's wall time in the local time zone (UTC when it cannot be converted).
DateTimeParts now_local_datetime(const base::Clock& clock = base::real_clock());
// Chart text: "1" for "slidenum", nothing for the rest.
std::optional<std::string> chart_field_text(std::string_view type, std::optional<std::string_view> language);

}  // namespace quarvelin::fonts
