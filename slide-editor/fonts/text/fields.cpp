/*
 * Turns a calendar date and time into the text of a date field, and supplies the field text of
 * charts. A clock reading becomes DateTimeParts through the local time zone; the formatter then
 * rejects impossible values, normalises the language tag, picks a numeric date order by language
 * and chooses the pattern by field type. Forms that spell out names or use AM and PM exist just
 * for English. No state is kept between calls.
 */
#include "slide-editor/fonts/text/fields.h"

#include <fmt/format.h>

#include <ctime>

#include "base/text.h"

namespace quarvelin::fonts {
namespace {

constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

bool leap(std::int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::uint32_t month_length(std::int32_t y, std::uint32_t m) {
  // The table holds February's common-year length, so the leap case is decided before the lookup.
  // The index is m - 1, so m must already be known to lie in 1 to 12.
  static constexpr std::uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// 0 = Sunday (Sakamoto's method; proleptic Gregorian).
int weekday(std::int32_t y, std::uint32_t m, std::uint32_t d) {
  static constexpr int kT[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, which puts the leap day at the end of the
  // counted year. For 1 January 2023, y becomes 2022 and the sum 2022 + 505 - 20 + 5 + 0 + 1 =
  // 2513 is 0 modulo 7, a Sunday.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + kT[m - 1] + static_cast<int>(d)) % 7;
}

// Whole regional tags are tested before the primary language, because en-gb or fr-ca would
// otherwise take their language's general order. The tag must already be lower case. 5 March 2024
// gives 05/03/2024 for en-gb, 2024-03-05 for sv and 3/5/2024 for an unlisted language.
std::string short_date(const std::string& tag, std::string_view primary, const DateTimeParts& t) {
  const auto dmy = [&](char sep) { return fmt::format("{:02}{}{:02}{}{}", t.day, sep, t.month, sep, t.year); };
  const auto ymd = [&] { return fmt::format("{}-{:02}-{:02}", t.year, t.month, t.day); };
  if (tag == "en-gb" || tag == "en-au" || tag == "en-nz" || tag == "en-ie" || tag == "en-in") return dmy('/');
  if (tag == "en-ca" || tag == "fr-ca" || tag == "en-za") return ymd();
  const auto in = [&](std::initializer_list<std::string_view> list) {
    for (auto p : list) {
      if (primary == p) return true;
    }
    return false;
  };
  if (in({"fr", "es", "it", "pt", "el", "ca", "vi"})) return dmy('/');
  if (in({"de", "ru", "pl", "cs", "sk", "tr", "fi", "nb", "nn", "no", "da", "uk", "ro"})) return dmy('.');
  if (primary == "nl") return fmt::format("{}-{}-{}", t.day, t.month, t.year);
  if (in({"ja", "zh"})) return fmt::format("{}/{}/{}", t.year, t.month, t.day);
  if (in({"ko", "sv", "lt"})) return ymd();
  return fmt::format("{}/{}/{}", t.month, t.day, t.year);
}

}  // namespace

bool is_datetime_field(std::string_view type) { return type.size() >= 8 && type.starts_with("datetime"); }

std::optional<std::string> date_time_field_text(std::string_view type, std::optional<std::string_view> language,
                                                const DateTimeParts& t) {
  // The month has to pass first: month_length, kMonths and weekday all index their tables with it.
  if (t.month < 1 || t.month > 12 || t.year < 1 || t.year > 9999) return std::nullopt;
  if (t.day < 1 || t.day > month_length(t.year, t.month)) return std::nullopt;
  // A second of 60 is accepted as a leap second, in line with the cap in now_local_datetime.
  if (t.hour >= 24 || t.minute >= 60 || t.second >= 61) return std::nullopt;

  std::string_view trimmed = language ? base::trim(*language) : std::string_view();
  const std::string tag = base::ascii_lower(trimmed.empty() ? std::string_view("en-US") : trimmed);
  const bool english = tag == "en" || tag.starts_with("en-");
  const std::string_view primary = std::string_view(tag).substr(0, tag.find_first_of("-_"));

  const std::string_view month_name = kMonths[t.month - 1];
  const std::string_view mon3 = month_name.substr(0, 3);
  const std::string_view day_name = kWeekdays[weekday(t.year, t.month, t.day)];
  // Hours 0 and 12 both show as 12, so midnight is 12 AM and noon 12 PM, while 13 becomes 1 PM.
  const std::uint32_t hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  const std::string_view ampm = t.hour < 12 ? "AM" : "PM";
  const int yy = t.year % 100;
  const std::string date = short_date(tag, primary, t);

  if (type == "datetime" || type == "datetime1" || type == "datetimeFigureOut") return date;
  if (type == "datetime10") return fmt::format("{}:{:02}", t.hour, t.minute);
  if (type == "datetime11") return fmt::format("{}:{:02}:{:02}", t.hour, t.minute, t.second);
  if (!english) return std::nullopt;
  if (type == "datetime2") return fmt::format("{}, {} {}, {}", day_name, month_name, t.day, t.year);
  if (type == "datetime3") return fmt::format("{} {} {}", t.day, month_name, t.year);
  if (type == "datetime4") return fmt::format("{} {}, {}", month_name, t.day, t.year);
  if (type == "datetime5") return fmt::format("{}-{}-{:02}", t.day, mon3, yy);
  if (type == "datetime6") return fmt::format("{} {:02}", month_name, yy);
  if (type == "datetime7") return fmt::format("{}-{:02}", mon3, yy);
  if (type == "datetime8") return fmt::format("{} {}:{:02} {}", date, hour12, t.minute, ampm);
  if (type == "datetime9") return fmt::format("{} {}:{:02}:{:02} {}", date, hour12, t.minute, t.second, ampm);
  if (type == "datetime12") return fmt::format("{}:{:02} {}", hour12, t.minute, ampm);
  if (type == "datetime13") return fmt::format("{}:{:02}:{:02} {}", hour12, t.minute, t.second, ampm);
  return std::nullopt;
}

DateTimeParts now_local_datetime(const base::Clock& clock) {
  const std::int64_t ms = clock.unix_ms();
  std::int64_t secs = ms / 1000;
  // Integer division rounds toward zero, so times before 1970 need a step down: -1 ms gives 0,
  // corrected to second -1.
  if (ms % 1000 < 0) secs -= 1;
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm parts{};
  if (localtime_r(&t, &parts) == nullptr && gmtime_r(&t, &parts) == nullptr) return DateTimeParts{};
  return DateTimeParts{parts.tm_year + 1900,
                       static_cast<std::uint32_t>(parts.tm_mon + 1),
                       static_cast<std::uint32_t>(parts.tm_mday),
                       static_cast<std::uint32_t>(parts.tm_hour),
                       static_cast<std::uint32_t>(parts.tm_min),
                       static_cast<std::uint32_t>(std::min(parts.tm_sec, 60))};
}

std::optional<std::string> chart_field_text(std::string_view type, std::optional<std::string_view>) {
  if (type == "slidenum") return std::string("1");
  return std::nullopt;
}

}  // namespace quarvelin::fonts
