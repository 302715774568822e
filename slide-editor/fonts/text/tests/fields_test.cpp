/*
 * Pins the text that date, time and chart fields show. Most checks hand a fixed moment straight to
 * the formatter, so the result depends on the field type and language alone. The last test takes
 * the moment from a fake clock instead, and has to set the process time zone around that call
 * because the conversion is to local time.
 */
#include "slide-editor/fonts/text/fields.h"

#include <gtest/gtest.h>

#include "base/test/fake_clock.h"

namespace quarvelin::fonts {
namespace {

// An absent text means the field must give nothing, as for an unknown type, or for datetime2 in
// German.
struct FieldCase {
  const char* type;
  std::optional<const char*> language;
  std::optional<const char*> text;
};

TEST(DateFields, FifthOfMarch2025) {
  // One-digit day and month show which patterns pad with zeros, and hour 13 tells the 24-hour
  // forms (13:07) from the 12-hour ones (1:07 PM).
  const DateTimeParts when{2025, 3, 5, 13, 7, 9};
  const FieldCase cases[] = {
      {"datetime", "en-US", "3/5/2025"},
      {"datetime1", std::nullopt, "3/5/2025"},
      {"datetime1", "  ", "3/5/2025"},
      {"datetime1", "en-GB", "05/03/2025"},
      {"datetime1", "de-DE", "05.03.2025"},
      {"datetime1", "nl-NL", "5-3-2025"},
      {"datetime1", "ja-JP", "2025/3/5"},
      {"datetime1", "sv-SE", "2025-03-05"},
      {"datetime1", "fr-CA", "2025-03-05"},
      {"datetime1", "fr-FR", "05/03/2025"},
      {"datetime1", "fil-PH", "3/5/2025"},
      {"datetimeFigureOut", "EN-ZA", "2025-03-05"},
      {"datetime2", "en-US", "Wednesday, March 5, 2025"},
      {"datetime2", "de-DE", std::nullopt},
      {"datetime3", "en-GB", "5 March 2025"},
      {"datetime4", "en-US", "March 5, 2025"},
      {"datetime5", "en-US", "5-Mar-25"},
      {"datetime6", "en", "March 25"},
      {"datetime7", "en-AU", "Mar-25"},
      {"datetime8", "en-GB", "05/03/2025 1:07 PM"},
      {"datetime9", "en-US", "3/5/2025 1:07:09 PM"},
      {"datetime10", "de-DE", "13:07"},
      {"datetime11", "ko-KR", "13:07:09"},
      {"datetime12", "en-US", "1:07 PM"},
      {"datetime13", "en-US", "1:07:09 PM"},
      {"datetime12", "en_US", std::nullopt},
      {"datetime14", "en-US", std::nullopt},
      {"DateTime1", "en-US", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = date_time_field_text(c.type, c.language, when);
    if (c.text) {
      // The text is wrapped in std::string so that characters are compared, not pointers.
      EXPECT_EQ(got, std::optional<std::string>(*c.text)) << c.type << " " << c.language.value_or("-");
    } else {
      EXPECT_EQ(got, std::nullopt) << c.type << " " << c.language.value_or("-");
    }
  }
}

TEST(DateFields, ClockEdgesAndImpossibleDates) {
  // Hours 0 and 12 both print as 12; only the AM or PM differs.
  EXPECT_EQ(date_time_field_text("datetime12", "en-US", {2025, 1, 1, 0, 0, 0}), "12:00 AM");
  EXPECT_EQ(date_time_field_text("datetime12", "en-US", {2025, 1, 1, 12, 0, 0}), "12:00 PM");
  EXPECT_EQ(date_time_field_text("datetime7", "en-US", {2005, 7, 1, 0, 0, 0}), "Jul-05");
  // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 has one.
  EXPECT_EQ(date_time_field_text("datetime1", "en-US", {1900, 2, 29, 0, 0, 0}), std::nullopt);
  EXPECT_EQ(date_time_field_text("datetime1", "en-US", {2000, 2, 29, 0, 0, 0}), "2/29/2000");
  EXPECT_EQ(date_time_field_text("datetime2", "en-US", {2000, 2, 29, 0, 0, 0}), "Tuesday, February 29, 2000");
  EXPECT_EQ(date_time_field_text("datetime1", "en-US", {2025, 4, 31, 0, 0, 0}), std::nullopt);
  EXPECT_EQ(date_time_field_text("datetime1", "en-US", {2025, 13, 1, 0, 0, 0}), std::nullopt);
  EXPECT_EQ(date_time_field_text("datetime10", "en-US", {2025, 1, 1, 24, 0, 0}), std::nullopt);
  // Second 60 is accepted, as in a leap second, while hour 24 above is refused.
  EXPECT_EQ(date_time_field_text("datetime11", "en-US", {2025, 1, 1, 23, 59, 60}), "23:59:60");
  EXPECT_EQ(date_time_field_text("datetime1", "en-US", {0, 1, 1, 0, 0, 0}), std::nullopt);
}

TEST(DateFields, KindsAndSources) {
  EXPECT_TRUE(is_datetime_field("datetime"));
  EXPECT_TRUE(is_datetime_field("datetime13"));
  EXPECT_FALSE(is_datetime_field("datetim"));
  EXPECT_FALSE(is_datetime_field("slidenum"));
  EXPECT_EQ(chart_field_text("slidenum", "de-DE"), "1");
  EXPECT_EQ(chart_field_text("footer", std::nullopt), std::nullopt);
  EXPECT_EQ(chart_field_text("SlideNum", std::nullopt), std::nullopt);
}

TEST(DateFields, NowComesFromTheClock) {
  base::FakeClock clock;
  // 2024-02-29 12:30:45 UTC; the zone is pinned for the test run.
  clock.set_unix_ms(1'709'209'845'000);
  const char* saved = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer from getenv; later that pointer serves
  // only as a null test.
  const std::string old = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const DateTimeParts now = now_local_datetime(clock);
  // A zone that was unset before is unset again, since an empty TZ is not the same as none.
  if (saved) setenv("TZ", old.c_str(), 1); else unsetenv("TZ");
  tzset();
  EXPECT_EQ(now, (DateTimeParts{2024, 2, 29, 12, 30, 45}));
}

}  // namespace
}  // namespace quarvelin::fonts
